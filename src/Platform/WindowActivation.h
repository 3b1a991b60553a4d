#pragma once

#include <QtGlobal>

namespace quillmark {

// The desktop's active (frontmost) window. Window handles are those of ActiveApplication::window.
// Main thread.
class WindowActivation {
public:
    virtual ~WindowActivation() = default;

    // The active window, 0 when none is known.
    virtual quint64 activeWindow() = 0;
    // Asks the window manager to activate the window; true when the request was sent.
    virtual bool activate(quint64 window) = 0;
    // False once the window is known to be closed; true while it is open or nothing is known.
    virtual bool exists(quint64 window) = 0;
    // The window the keyboard's keys go to now (the X server's input focus), 0 when none is
    // known: the window manager names a window active before the server gives it the keyboard.
    virtual quint64 focusedWindow() = 0;
};

} // namespace quillmark
