#pragma once

#include "Platform/KeyPoster.h"

#include <chrono>
#include <functional>
#include <vector>

typedef struct _XDisplay Display;

namespace quillmark {

class PacedKeySender;

// Key presses through the core XTEST keyboard, sent by the paced sender every key of ours goes
// through. The key codes are looked up in the current keymap and group (the paste key falls back to
// the key at the US V position on a layout without a Latin v). Modifiers the user is still holding
// are released around the batch and pressed again after it, so the target sees exactly the flags of
// each press; the sender lets go of that press when the user lets go of theirs. Main thread.
class XTestKeyPoster final : public KeyPoster {
public:
    // `keyStatesRead` runs in each batch that lets go of a modifier the user holds, once the
    // keyboards' key states are read and before what stands in for them is known (a test's seam:
    // the user lets go there, too).
    explicit XTestKeyPoster(PacedKeySender& sender, std::function<void()> keyStatesRead = {});

    void post(const std::vector<KeyPress>& presses) override;
    bool postIf(const std::vector<KeyPress>& presses, const std::function<bool()>& stillWanted) override;
    void postText(const QString& text) override;
    std::chrono::milliseconds busyFor() const override;
    void waitUntilPosted() override;

private:
    void handBackBorrowedKeys(Display* display);

    PacedKeySender& m_sender;
    std::function<void()> m_keyStatesRead;
    // Unused keys given a character for a text typed earlier, handed back to nobody at the next
    // batch: by then the target has long read what they typed. Sender's thread.
    std::vector<unsigned> m_borrowedKeys;
};

} // namespace quillmark
