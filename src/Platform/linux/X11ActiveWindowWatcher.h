#pragma once

#include "Platform/KeyboardTap.h"

#include <xcb/xcb.h>

#include <cstdint>
#include <optional>
#include <vector>

namespace quillmark {

// The frontmost application: the window _NET_ACTIVE_WINDOW names and its class (WM_CLASS), cached
// and read again when the window manager changes the property. On the tap's connection and
// thread; the caller selects PropertyNotify on the root window and hands those events over.
class X11ActiveWindowWatcher {
public:
    X11ActiveWindowWatcher(xcb_connection_t* xcb, xcb_window_t root);

    const ActiveApplication& application() const { return m_active; }
    // Reads the active window again when `atom` is the one that names it.
    void propertyChanged(xcb_atom_t atom);
    // A window manager may leave _NET_ACTIVE_WINDOW on a window of ours that has gone (the fill-in
    // form closed, the focus back in the window the user types in) and never tell of the window
    // that took the focus then. While it names one of ours, the input focus itself is asked, at
    // each key: the window holding it, or the first of its parents that names its application.
    void confirmOwnActiveWindow()
    {
        if (m_active.isOwnProcess)
            followInputFocus();
    }

private:
    void refresh();
    void followInputFocus();
    ActiveApplication applicationOf(xcb_window_t window);
    std::optional<std::vector<uint8_t>> property(xcb_window_t window, xcb_atom_t atom, xcb_atom_t type);
    xcb_atom_t internAtom(const char* name);

    xcb_connection_t* m_xcb;
    xcb_window_t m_root;
    xcb_atom_t m_activeWindowAtom = XCB_ATOM_NONE;
    xcb_atom_t m_pidAtom = XCB_ATOM_NONE;
    ActiveApplication m_active;
};

} // namespace quillmark
