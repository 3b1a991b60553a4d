#pragma once

#include "Platform/FocusedTextCaret.h"

namespace quillmark {

// The focused text element's caret through AT-SPI, with short time-outs. Used only when a session
// bus is there to reach the accessibility bus; every failure answers false, so that the caller
// falls back to Left presses. Main thread.
class AtspiTextCaret final : public FocusedTextCaret {
public:
    bool moveCaretBack(qsizetype codePoints) override;

private:
    bool ensureInitialised();
    int m_state = 0; // 0 not tried, 1 ready, -1 unavailable
};

} // namespace quillmark
