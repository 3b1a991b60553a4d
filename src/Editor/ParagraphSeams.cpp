#include "Editor/ParagraphSeams.h"

#include "RichText/ParagraphBlocks.h"

#include <QKeyEvent>
#include <QKeySequence>
#include <QTextBlock>
#include <QTextCursor>

namespace quillmark::ParagraphSeams {

namespace {

bool atSeamFromAfter(const QTextCursor& cursor)
{
    return cursor.atBlockStart() && ParagraphBlocks::continuesParagraph(cursor.block());
}

bool atSeamFromBefore(const QTextCursor& cursor)
{
    return cursor.atBlockEnd() && ParagraphBlocks::continuesParagraph(cursor.block().next());
}

// Only Shift, or nothing, besides where on the keyboard the key is.
bool plainOrShifted(const QKeyEvent& event)
{
    return !(event.modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier));
}

} // namespace

bool handleKey(QTextCursor& cursor, const QKeyEvent& event, bool shiftReturnBreaksParagraph)
{
    if (event.matches(QKeySequence::InsertParagraphSeparator)
        || (shiftReturnBreaksParagraph && event.matches(QKeySequence::InsertLineSeparator))) {
        cursor.beginEditBlock();
        cursor.removeSelectedText();
        QTextBlockFormat format = ParagraphBlocks::paragraphBreakFormat(cursor.block());
        // As the text views do: a rule under a paragraph is not repeated under the next one.
        format.clearProperty(QTextFormat::BlockTrailingHorizontalRulerWidth);
        cursor.insertBlock(format, cursor.charFormat());
        cursor.endEditBlock();
        return true;
    }
    if (cursor.hasSelection())
        return false;
    if (event.key() == Qt::Key_Backspace && plainOrShifted(event) && atSeamFromAfter(cursor)) {
        while (atSeamFromAfter(cursor))
            cursor.setPosition(cursor.position() - 1);
        cursor.deletePreviousChar();
        return true;
    }
    if (event.matches(QKeySequence::Delete) && atSeamFromBefore(cursor)) {
        while (atSeamFromBefore(cursor))
            cursor.setPosition(cursor.position() + 1);
        cursor.deleteChar();
        return true;
    }
    return false;
}

bool isCharacterOrWordMove(const QKeyEvent& event)
{
    for (QKeySequence::StandardKey key :
         {QKeySequence::MoveToNextChar, QKeySequence::MoveToPreviousChar, QKeySequence::SelectNextChar,
          QKeySequence::SelectPreviousChar, QKeySequence::MoveToNextWord, QKeySequence::MoveToPreviousWord,
          QKeySequence::SelectNextWord, QKeySequence::SelectPreviousWord}) {
        if (event.matches(key))
            return true;
    }
    return false;
}

bool stoodStill(const QTextCursor& before, const QTextCursor& after)
{
    const int low = std::min(before.position(), after.position());
    const int high = std::max(before.position(), after.position());
    if (high - low != 1 || after.document() != before.document())
        return false;
    const QTextBlock block = after.document()->findBlock(high);
    return block.position() == high && ParagraphBlocks::continuesParagraph(block);
}

} // namespace quillmark::ParagraphSeams
