#pragma once

#include "Platform/linux/KeyboardMasters.h"

// Include after Qt's headers: X's define Status and Bool.
#include <X11/extensions/XInput2.h>

#include <array>
#include <optional>

namespace quillmark {

// The master of a keyboard that may be held or watched: an enabled slave keyboard, or one a grab
// of ours floats (its master in `grabbed`), but never the core XTEST keyboard our own keys come
// through. 0 for any other device.
int holdableKeyboardMaster(const XIDeviceInfo& device, const KeyboardMasters& grabbed, int coreXTestKeyboard);

// A master's XTEST keyboard ("<name> XTEST keyboard" beside "<name> keyboard"), attached to it or
// floated by a grab; -1 when it has none.
int xtestKeyboardOf(const XIDeviceInfo* devices, int count, int master);

// The keys a keyboard (a slave device) has down, as the server has them now (round trips), a bit
// for each X key code; none when it cannot be read.
using KeyBits = std::array<unsigned char, 32>;
std::optional<KeyBits> keysDownOn(Display* display, int device);
inline bool isDown(const KeyBits& keys, unsigned keycode)
{
    return keycode < 256 && (keys[keycode / 8] & (1u << (keycode % 8)));
}

} // namespace quillmark
