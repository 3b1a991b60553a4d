#pragma once

#include <QtGlobal>

namespace quillmark {

// A question to the application that made a window, which it answers from its event loop: the
// answer comes once it has taken every event the system queued for it before the question. One
// question at a time. Main thread.
class WindowPing {
public:
    virtual ~WindowPing() = default;

    // Asks the application that made `window`; false when the window takes no such question (its
    // application has not said it answers one), and nothing was asked.
    virtual bool ping(quint64 window) = 0;
    // Whether the last question has been answered, and everything that application sent this
    // process before its answer has been handled here.
    virtual bool answered() = 0;
};

} // namespace quillmark
