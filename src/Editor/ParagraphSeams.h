#pragma once

class QKeyEvent;
class QTextCursor;

namespace quillmark {

// The keys of a body view where a long paragraph stands in several blocks (ParagraphBlocks): at
// a seam between two of them the caret has two places for one place in the text, and the keys act
// as if the seam were not there.
namespace ParagraphSeams {

// Acts on the key itself when it needs to: Backspace at a seam deletes the character before it and
// Delete the one after it, and Return (with `shiftReturnBreaksParagraph`, Shift+Return too) starts
// a paragraph in a block of its own format, never one marked as going on with the one before.
// True when it acted; `cursor` then holds the result for the view.
bool handleKey(QTextCursor& cursor, const QKeyEvent& event, bool shiftReturnBreaksParagraph);

// Whether the key moves the caret (or the end of the selection) a character or a word.
bool isCharacterOrWordMove(const QKeyEvent& event);
// Whether a move only took the caret from one side of a seam to the other: the same place in the
// text, so the view moves on once more.
bool stoodStill(const QTextCursor& before, const QTextCursor& after);

} // namespace ParagraphSeams

} // namespace quillmark
