#pragma once

#include <QtGlobal>

namespace quillmark {

// The caret of the text element that has the keyboard focus, through the accessibility layer.
// Main thread.
class FocusedTextCaret {
public:
    virtual ~FocusedTextCaret() = default;

    // Moves the caret `codePoints` Unicode code points back (not before the start) with nothing
    // selected. False when there is no focused text element or any step fails.
    virtual bool moveCaretBack(qsizetype codePoints) = 0;
};

} // namespace quillmark
