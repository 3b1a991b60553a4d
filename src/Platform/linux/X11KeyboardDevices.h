#pragma once

#include "Platform/linux/KeyboardMasters.h"

// Include after Qt's headers: X's define Status and Bool.
#include <X11/extensions/XInput2.h>

namespace quillmark {

// The master of a keyboard that may be held or watched: an enabled slave keyboard, or one a grab
// of ours floats (its master in `grabbed`), but never the core XTEST keyboard our own keys come
// through. 0 for any other device.
int holdableKeyboardMaster(const XIDeviceInfo& device, const KeyboardMasters& grabbed, int coreXTestKeyboard);

// A master's XTEST keyboard ("<name> XTEST keyboard" beside "<name> keyboard"), attached to it or
// floated by a grab; -1 when it has none.
int xtestKeyboardOf(const XIDeviceInfo* devices, int count, int master);

} // namespace quillmark
