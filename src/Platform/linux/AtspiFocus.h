#pragma once

typedef struct _AtspiAccessible AtspiAccessible;

namespace quillmark {

// Finds the focused element of the active window through AT-SPI, with short time-outs and a
// bounded search. Used only when a session bus is there to reach the accessibility bus. Main
// thread.
class AtspiFocus {
public:
    // The focused element, with a reference the caller gives back (g_object_unref); null when
    // there is none, it cannot be found in time or there is no accessibility bus.
    AtspiAccessible* focusedElement();

private:
    bool ensureInitialised();
    int m_state = 0; // 0 not tried, 1 ready, -1 unavailable
};

} // namespace quillmark
