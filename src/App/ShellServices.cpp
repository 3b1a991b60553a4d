#include "App/ShellServices.h"

// The interfaces have signals: this source gives their meta-objects a home.
