#pragma once

#include "Platform/KeyPoster.h"

#include <chrono>

namespace quillmark {

class PacedKeySender;

// Key presses through the core XTEST keyboard, sent by the paced sender every key of ours goes
// through. The key codes are looked up in the current keymap and group (the paste key falls back to
// the key at the US V position on a layout without a Latin v). Modifiers the user is still holding
// are released around the batch and pressed again after it, so the target sees exactly the flags of
// each press. Main thread.
class XTestKeyPoster final : public KeyPoster {
public:
    explicit XTestKeyPoster(PacedKeySender& sender);

    void post(const std::vector<KeyPress>& presses) override;
    std::chrono::milliseconds busyFor() const override;
    void waitUntilPosted() override;

private:
    PacedKeySender& m_sender;
};

} // namespace quillmark
