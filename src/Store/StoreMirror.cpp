#include "Store/StoreMirror.h"
