#pragma once

#include <QString>

#include <chrono>

typedef struct _XDisplay Display;

namespace quillmark {

// A round trip through the event loop of the application with the keyboard focus, by the window
// manager protocol's ping: the answer comes once the application has taken every event before it
// off its queue. An application that is still busy with one key and gets the next may drop it (a
// word processor does, on a loaded machine); a key sent after the answer never meets the one
// before. On the caller's connection, whose events it reads while it waits and lets go of after.
class FocusedWindowPing {
public:
    explicit FocusedWindowPing(Display* display);

    // Finds the focused window that answers pings; false when there is none.
    bool find();
    // The class (WM_CLASS) of the window find() found.
    QString windowClass() const;
    // Pings it and waits for the answer, at most `limit`; false when none came.
    bool roundTrip(std::chrono::milliseconds limit);

private:
    unsigned long answeringAncestor(unsigned long window) const;
    bool awaitAnswer(std::chrono::milliseconds limit);

    Display* m_display;
    unsigned long m_window = 0;
    unsigned long m_protocols = 0;
    unsigned long m_ping = 0;
    long m_serial = 0;
    // What this connection listens to on the root window besides the pings' answers.
    long m_rootMask = 0;
};

} // namespace quillmark
