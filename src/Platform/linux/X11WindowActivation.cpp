#include "Platform/linux/X11WindowActivation.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <algorithm>

namespace quillmark {

X11WindowActivation::X11WindowActivation() = default;

X11WindowActivation::~X11WindowActivation()
{
    if (m_display)
        XCloseDisplay(m_display);
}

Display* X11WindowActivation::display()
{
    if (!m_opened) {
        m_opened = true;
        m_display = XOpenDisplay(nullptr);
    }
    return m_display;
}

quint64 X11WindowActivation::activeWindow()
{
    Display* dpy = display();
    if (!dpy)
        return 0;
    const Atom property = XInternAtom(dpy, "_NET_ACTIVE_WINDOW", False);
    Atom type = None;
    int format = 0;
    unsigned long count = 0, remaining = 0;
    unsigned char* data = nullptr;
    quint64 window = 0;
    if (XGetWindowProperty(dpy, DefaultRootWindow(dpy), property, 0, 1, False, XA_WINDOW, &type, &format, &count,
                           &remaining, &data) == Success
        && data && type == XA_WINDOW && format == 32 && count == 1) {
        window = *reinterpret_cast<unsigned long*>(data);
    }
    if (data)
        XFree(data);
    return window;
}

bool X11WindowActivation::exists(quint64 window)
{
    Display* dpy = display();
    if (!dpy || window == 0)
        return true;
    // Asking the window itself about a closed window is an X error, which Xlib's default handler
    // answers by ending the process; the manager's list asks nothing of the window.
    const Atom property = XInternAtom(dpy, "_NET_CLIENT_LIST", False);
    Atom type = None;
    int format = 0;
    unsigned long count = 0, remaining = 0;
    unsigned char* data = nullptr;
    bool found = true;
    if (XGetWindowProperty(dpy, DefaultRootWindow(dpy), property, 0, 65536, False, XA_WINDOW, &type, &format, &count,
                           &remaining, &data) == Success
        && data && type == XA_WINDOW && format == 32) {
        const auto* windows = reinterpret_cast<const unsigned long*>(data);
        found = std::find(windows, windows + count, static_cast<unsigned long>(window)) != windows + count;
    }
    if (data)
        XFree(data);
    return found;
}

quint64 X11WindowActivation::focusedWindow()
{
    Display* dpy = display();
    if (!dpy)
        return 0;
    Window focus = None;
    int revertTo = 0;
    XGetInputFocus(dpy, &focus, &revertTo);
    // None and PointerRoot name no window.
    return focus == None || focus == PointerRoot ? 0 : static_cast<quint64>(focus);
}

bool X11WindowActivation::activate(quint64 window)
{
    Display* dpy = display();
    if (!dpy || window == 0)
        return false;
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.serial = 0;
    event.xclient.send_event = True;
    event.xclient.display = dpy;
    event.xclient.window = static_cast<Window>(window);
    event.xclient.message_type = XInternAtom(dpy, "_NET_ACTIVE_WINDOW", False);
    event.xclient.format = 32;
    // Source 2 (a pager): the user asked for it, so focus-stealing prevention lets it through.
    event.xclient.data.l[0] = 2;
    event.xclient.data.l[1] = CurrentTime;
    event.xclient.data.l[2] = 0;
    const Status sent = XSendEvent(dpy, DefaultRootWindow(dpy), False,
                                   SubstructureRedirectMask | SubstructureNotifyMask, &event);
    XFlush(dpy);
    return sent != 0;
}

} // namespace quillmark
