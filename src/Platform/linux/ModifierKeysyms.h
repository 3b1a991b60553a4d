#pragma once

#include <X11/keysym.h>

namespace quillmark {

// Whether an X keysym names a modifier key (not a lock): Shift, Control, Alt, Meta, Super, Hyper
// and the level shifts. X keysyms and xkbcommon's have the same values.
inline bool isModifierKeysym(unsigned long sym)
{
    switch (sym) {
    case XK_Shift_L: case XK_Shift_R: case XK_Control_L: case XK_Control_R:
    case XK_Alt_L: case XK_Alt_R: case XK_Meta_L: case XK_Meta_R:
    case XK_Super_L: case XK_Super_R: case XK_Hyper_L: case XK_Hyper_R:
    case XK_ISO_Level3_Shift: case XK_ISO_Level5_Shift: case XK_Mode_switch:
        return true;
    default:
        return false;
    }
}

} // namespace quillmark
