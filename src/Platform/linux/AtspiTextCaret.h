#pragma once

#include "Platform/FocusedTextCaret.h"
#include "Platform/linux/AtspiFocus.h"

namespace quillmark {

// The focused text element's caret through AT-SPI, with short time-outs. Every failure answers
// false, so that the caller falls back to Left presses. Main thread.
class AtspiTextCaret final : public FocusedTextCaret {
public:
    bool moveCaretBack(qsizetype codePoints) override;

private:
    AtspiFocus m_focus;
};

} // namespace quillmark
