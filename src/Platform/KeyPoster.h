#pragma once

#include <QtGlobal>

#include <vector>

namespace quillmark {

// One synthetic key press: key down, then key up (codes and flags of Platform/KeyCodes.h).
struct KeyPress {
    quint16 keyCode = 0;
    quint64 flags = 0;
    friend bool operator==(const KeyPress&, const KeyPress&) = default;
};

// Posts key presses where hardware keys enter the system, so that the focused application and
// every keyboard watcher see them like typed keys. Main thread.
class KeyPoster {
public:
    virtual ~KeyPoster() = default;

    // Posts the presses in order, without delay between them, and flushes them to the system.
    // The target sees exactly the given flags, whatever modifiers the user is holding.
    virtual void post(const std::vector<KeyPress>& presses) = 0;
};

} // namespace quillmark
