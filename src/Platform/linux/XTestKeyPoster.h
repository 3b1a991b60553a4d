#pragma once

#include "Platform/KeyPoster.h"

#include <chrono>
#include <memory>

typedef struct _XDisplay Display;

namespace quillmark {

class FocusedWindowPing;

// Key presses through the core XTEST keyboard, on an X connection of its own. The key codes are
// looked up in the current keymap and group (the paste key falls back to the key at the US V
// position on a layout without a Latin v). Modifiers the user is still holding are released around
// the batch and pressed again after it, so the target sees exactly the flags of each press. Presses
// are paced kKeyGap apart by the X server (XTest's delay). A word processor that drops a key coming
// while it still handles the one before has also taken each press before the next goes out, which
// the caller waits for. Main thread.
class XTestKeyPoster final : public KeyPoster {
public:
    XTestKeyPoster();
    ~XTestKeyPoster() override;

    void post(const std::vector<KeyPress>& presses) override;
    std::chrono::milliseconds busyFor() const override;
    void waitUntilPosted() override;

private:
    // A target that answers no later than this is waited for; past it, the rest of the batch goes
    // out at the server's pace.
    static constexpr std::chrono::milliseconds kAnswerLimit{250};

    Display* display();
    Display* m_display = nullptr;
    std::unique_ptr<FocusedWindowPing> m_ping;
    bool m_opened = false;
    // When the next press may go out at the earliest.
    std::chrono::steady_clock::time_point m_nextPressAt;
};

} // namespace quillmark
