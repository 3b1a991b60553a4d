#include "Platform/SoftwareUpdater.h"

// The updater interface has signals; this file gives its meta-object a home.
