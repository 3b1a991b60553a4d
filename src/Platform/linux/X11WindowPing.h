#pragma once

#include "Platform/WindowPing.h"

#include <deque>
#include <memory>

namespace quillmark {

// The window manager protocol's ping, sent to a window whose WM_PROTOCOLS name it. Its answer goes
// to the root window, and is read on a connection of our own; then a property of a hidden window
// of Qt's is touched, and the question counts as answered once Qt has handled that change. The
// server queues for Qt, in order, whatever the target sent us before its answer (a request for the
// clipboard's formats) and then the change: by the time Qt has the change, it has handled all of
// that. Main thread, with a QGuiApplication.
class X11WindowPing final : public WindowPing {
public:
    X11WindowPing();
    ~X11WindowPing() override;

    bool ping(quint64 window) override;
    bool answered() override;

private:
    struct Connections;
    // Opened at the first question; none when there is no X server or QGuiApplication.
    Connections* connections();

    std::unique_ptr<Connections> m_connections;
    bool m_openFailed = false;
};

} // namespace quillmark
