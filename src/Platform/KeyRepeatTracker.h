#pragma once

#include <QtGlobal>

#include <optional>

namespace quillmark {

// The autorepeat of one keyboard, as its XKB controls set it.
struct KeyRepeatSettings {
    bool enabled = true;
    quint32 delayMs = 660;
    quint32 intervalMs = 40;
};

// Counts the repeats one keyboard produced for a held key. A keyboard watcher that sees key
// presses only (no repeats) learns how long a key was held when it is released or when the next
// key goes down, and works the repeats out from the keyboard's delay and interval: the keyboard
// repeats the last repeating key pressed until that key is released or another repeating key is
// pressed. Close to a repeat's moment the count cannot be told (the keyboard's timer may run
// late), and neither can what a key repeated after a modifier changed under it: then the count
// is unknown.
class KeyRepeatTracker {
public:
    // Repeats produced since the last answer; none when they cannot be counted.
    using Repeats = std::optional<quint32>;

    // Repeats of a key held for `heldMs`; none when that is too close to a repeat's moment.
    static Repeats repeatsAfter(quint32 heldMs, const KeyRepeatSettings& settings);

    // A key went down at `timeMs` (server milliseconds); `repeating` when that key repeats. Answers
    // the repeats of the key held before it, up to now.
    Repeats pressed(quint32 keycode, quint32 timeMs, bool repeating, const KeyRepeatSettings& settings);
    // A key went up. Answers the repeats of that key when it was the one repeating.
    Repeats released(quint32 keycode, quint32 timeMs, const KeyRepeatSettings& settings);

    // The key that is repeating now, if any.
    std::optional<quint32> repeatingKey() const;

private:
    struct Held {
        quint32 keycode = 0;
        quint32 pressedAtMs = 0;
        quint32 answered = 0;
        // A key that is not repeating went down meanwhile: later repeats type something else.
        bool changedUnderIt = false;
    };

    Repeats settle(quint32 timeMs, const KeyRepeatSettings& settings);

    std::optional<Held> m_held;
};

} // namespace quillmark
