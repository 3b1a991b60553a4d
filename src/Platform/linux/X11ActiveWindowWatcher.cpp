#include "Platform/linux/X11ActiveWindowWatcher.h"

#include <QByteArray>
#include <QList>

#include <unistd.h>

#include <cstdlib>
#include <cstring>

namespace quillmark {

X11ActiveWindowWatcher::X11ActiveWindowWatcher(xcb_connection_t* xcb, xcb_window_t root)
    : m_xcb(xcb), m_root(root)
{
    m_activeWindowAtom = internAtom("_NET_ACTIVE_WINDOW");
    m_pidAtom = internAtom("_NET_WM_PID");
    refresh();
}

xcb_atom_t X11ActiveWindowWatcher::internAtom(const char* name)
{
    auto cookie = xcb_intern_atom(m_xcb, 0, static_cast<uint16_t>(std::strlen(name)), name);
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(m_xcb, cookie, nullptr);
    const xcb_atom_t atom = reply ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
    std::free(reply);
    return atom;
}

std::optional<std::vector<uint8_t>> X11ActiveWindowWatcher::property(xcb_window_t window, xcb_atom_t atom, xcb_atom_t type)
{
    auto cookie = xcb_get_property(m_xcb, 0, window, atom, type, 0, 1024);
    xcb_generic_error_t* error = nullptr;
    xcb_get_property_reply_t* reply = xcb_get_property_reply(m_xcb, cookie, &error);
    std::free(error);
    if (!reply)
        return std::nullopt;
    std::optional<std::vector<uint8_t>> result;
    if (reply->type != XCB_ATOM_NONE) {
        const auto* bytes = static_cast<const uint8_t*>(xcb_get_property_value(reply));
        result.emplace(bytes, bytes + xcb_get_property_value_length(reply));
    }
    std::free(reply);
    return result;
}

// The application a top-level window belongs to.
ActiveApplication X11ActiveWindowWatcher::applicationOf(xcb_window_t window)
{
    ActiveApplication app;
    if (window == XCB_WINDOW_NONE)
        return app;
    app.known = true;
    app.window = window;
    // WM_CLASS is "instance\0class\0"; the class names the application.
    if (const auto wmClass = property(window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING)) {
        const QByteArray bytes(reinterpret_cast<const char*>(wmClass->data()), static_cast<qsizetype>(wmClass->size()));
        const QList<QByteArray> parts = bytes.split('\0');
        if (parts.size() >= 2 && !parts[1].isEmpty())
            app.identifier = QString::fromUtf8(parts[1]);
    }
    if (const auto pid = property(window, m_pidAtom, XCB_ATOM_CARDINAL); pid && pid->size() >= 4)
        app.isOwnProcess = *reinterpret_cast<const uint32_t*>(pid->data()) == static_cast<uint32_t>(::getpid());
    return app;
}

void X11ActiveWindowWatcher::propertyChanged(xcb_atom_t atom)
{
    if (atom == m_activeWindowAtom)
        refresh();
}

void X11ActiveWindowWatcher::refresh()
{
    const auto value = property(m_root, m_activeWindowAtom, XCB_ATOM_WINDOW);
    m_active = applicationOf(value && value->size() >= 4 ? *reinterpret_cast<const uint32_t*>(value->data())
                                                         : static_cast<xcb_window_t>(XCB_WINDOW_NONE));
}

void X11ActiveWindowWatcher::followInputFocus()
{
    xcb_get_input_focus_reply_t* focus = xcb_get_input_focus_reply(m_xcb, xcb_get_input_focus(m_xcb), nullptr);
    xcb_window_t window = focus ? focus->focus : static_cast<xcb_window_t>(XCB_WINDOW_NONE);
    std::free(focus);
    for (int depth = 0; depth < 8 && window != XCB_WINDOW_NONE && window != XCB_INPUT_FOCUS_POINTER_ROOT && window != m_root; ++depth) {
        if (property(window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING)) {
            const ActiveApplication focused = applicationOf(window);
            if (!focused.isOwnProcess)
                m_active = focused;
            return;
        }
        xcb_query_tree_reply_t* tree = xcb_query_tree_reply(m_xcb, xcb_query_tree(m_xcb, window), nullptr);
        window = tree ? tree->parent : static_cast<xcb_window_t>(XCB_WINDOW_NONE);
        std::free(tree);
    }
}

} // namespace quillmark
