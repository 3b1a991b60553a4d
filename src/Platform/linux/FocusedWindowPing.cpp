#include "Platform/linux/FocusedWindowPing.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <poll.h>

namespace quillmark {

FocusedWindowPing::FocusedWindowPing(Display* display)
    : m_display(display)
{
    m_protocols = XInternAtom(m_display, "WM_PROTOCOLS", False);
    m_ping = XInternAtom(m_display, "_NET_WM_PING", False);
    XWindowAttributes attributes{};
    XGetWindowAttributes(m_display, DefaultRootWindow(m_display), &attributes);
    m_rootMask = attributes.your_event_mask & ~SubstructureNotifyMask;
}

unsigned long FocusedWindowPing::answeringAncestor(unsigned long window) const
{
    const Window root = DefaultRootWindow(m_display);
    while (window != None && window != root) {
        Atom* protocols = nullptr;
        int count = 0;
        if (XGetWMProtocols(m_display, window, &protocols, &count)) {
            bool answers = false;
            for (int i = 0; i < count; ++i)
                answers = answers || protocols[i] == m_ping;
            XFree(protocols);
            if (answers)
                return window;
        }
        Window parent = None;
        Window rootReturn = None;
        Window* children = nullptr;
        unsigned int childCount = 0;
        if (!XQueryTree(m_display, window, &rootReturn, &parent, &children, &childCount))
            return None;
        if (children)
            XFree(children);
        window = parent;
    }
    return None;
}

bool FocusedWindowPing::find()
{
    Window focus = None;
    int revert = 0;
    XGetInputFocus(m_display, &focus, &revert);
    m_window = focus == PointerRoot ? None : answeringAncestor(focus);
    return m_window != None;
}

QString FocusedWindowPing::windowClass() const
{
    XClassHint hint{};
    if (m_window == None || !XGetClassHint(m_display, m_window, &hint))
        return {};
    const QString name = QString::fromLocal8Bit(hint.res_class);
    XFree(hint.res_name);
    XFree(hint.res_class);
    return name;
}

bool FocusedWindowPing::roundTrip(std::chrono::milliseconds limit)
{
    if (m_window == None)
        return false;
    // The answer goes to the root window, to the window manager's mask and to ours. The root's
    // substructure tells of every window anywhere on the desktop, so it is listened to only while
    // an answer is awaited: otherwise what it tells would pile up on the connection between pings.
    const Window root = DefaultRootWindow(m_display);
    XSelectInput(m_display, root, m_rootMask | SubstructureNotifyMask);
    const bool answered = awaitAnswer(limit);
    XSelectInput(m_display, root, m_rootMask);
    // What came meanwhile is of no use; what is still on its way the connection's owner lets go.
    while (XEventsQueued(m_display, QueuedAfterFlush) > 0) {
        XEvent event;
        XNextEvent(m_display, &event);
    }
    return answered;
}

bool FocusedWindowPing::awaitAnswer(std::chrono::milliseconds limit)
{
    const long serial = ++m_serial;
    XEvent ping{};
    ping.xclient.type = ClientMessage;
    ping.xclient.window = m_window;
    ping.xclient.message_type = m_protocols;
    ping.xclient.format = 32;
    ping.xclient.data.l[0] = static_cast<long>(m_ping);
    ping.xclient.data.l[1] = serial;
    ping.xclient.data.l[2] = static_cast<long>(m_window);
    XSendEvent(m_display, m_window, False, NoEventMask, &ping);
    XFlush(m_display);
    const auto ends = std::chrono::steady_clock::now() + limit;
    for (;;) {
        while (XPending(m_display)) {
            XEvent event;
            XNextEvent(m_display, &event);
            if (event.type == ClientMessage && event.xclient.message_type == m_protocols
                && static_cast<unsigned long>(event.xclient.data.l[0]) == m_ping && event.xclient.data.l[1] == serial)
                return true;
        }
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(ends - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return false;
        pollfd readable{ConnectionNumber(m_display), POLLIN, 0};
        ::poll(&readable, 1, static_cast<int>(left.count()));
    }
}

} // namespace quillmark
