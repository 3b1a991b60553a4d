#pragma once

#include "Platform/WindowActivation.h"

typedef struct _XDisplay Display;

namespace quillmark {

// The active window as the window manager announces it (_NET_ACTIVE_WINDOW), on an X connection
// of its own. Main thread.
class X11WindowActivation final : public WindowActivation {
public:
    X11WindowActivation();
    ~X11WindowActivation() override;

    quint64 activeWindow() override;
    bool activate(quint64 window) override;
    // Through the window manager's list of client windows (_NET_CLIENT_LIST); without one nothing
    // is known.
    bool exists(quint64 window) override;
    quint64 focusedWindow() override;

private:
    Display* display();
    Display* m_display = nullptr;
    bool m_opened = false;
};

} // namespace quillmark
