#pragma once

#include <QString>
#include <QtGlobal>

#include <chrono>
#include <functional>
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

    // Posts the presses in order and flushes them to the system. The target sees exactly the
    // given flags, whatever modifiers the user is holding.
    virtual void post(const std::vector<KeyPress>& presses) = 0;
    // Types the text, one press for each code point, with the keys and levels the keyboard layout
    // in use types it with; a character the layout has no key for is typed through a key it
    // leaves unused, given that character for the moment. Paced like post(), after it.
    virtual void postText(const QString& text) = 0;
    // Posts the presses as post() does, unless `stillWanted` says no when it is asked, once
    // everything the presses need has been looked up and right before the first goes out (what a
    // paste key pastes may change hands up to that moment). Whether they went.
    virtual bool postIf(const std::vector<KeyPress>& presses, const std::function<bool()>& stillWanted)
    {
        if (!stillWanted())
            return false;
        post(presses);
        return true;
    }

    // Some applications (word processors among them) drop a key that arrives right after another,
    // so no press goes out sooner than this after the one before, also across batches. The wait is
    // the X server's, not the caller's: post() returns at once.
    static constexpr std::chrono::milliseconds kKeyGap{8};

    // How long from now until every press posted so far has gone out, and the gap after the last
    // has passed: keys posted elsewhere (the held keys, posted again) wait this long to come after.
    virtual std::chrono::milliseconds busyFor() const { return std::chrono::milliseconds{0}; }
    // Returns once the system has taken every press posted so far: busyFor() is a reckoning, and a
    // busy X server runs behind it.
    virtual void waitUntilPosted() {}
};

} // namespace quillmark
