#pragma once

#include "Platform/KeyPoster.h"

typedef struct _XDisplay Display;

namespace quillmark {

// Key presses through XTest, on an X connection of its own. The key codes are looked up in the
// current keymap and group (the paste key falls back to the key at the US V position on a layout
// without a Latin v). Modifiers the user is still holding are released around the batch and
// pressed again after it, so the target sees exactly the flags of each press. Main thread.
class XTestKeyPoster final : public KeyPoster {
public:
    XTestKeyPoster();
    ~XTestKeyPoster() override;

    void post(const std::vector<KeyPress>& presses) override;

private:
    Display* display();
    Display* m_display = nullptr;
    bool m_opened = false;
};

} // namespace quillmark
