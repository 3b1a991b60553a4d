#include "RichText/ParagraphBlocks.h"

#include <QTextBlock>
#include <QTextBoundaryFinder>
#include <QTextCursor>
#include <QTextDocument>

namespace quillmark::ParagraphBlocks {

namespace {

// On a block format: the block goes on with the paragraph of the block before it.
constexpr int kContinuesParagraph = QTextFormat::UserProperty + 0x5200;

// Where characters are looked for around a cut: a user-perceived character is far shorter, and
// segmenting the whole paragraph for each cut would cost the paragraph again.
constexpr int kWindow = 64;

bool isParagraphBreak(QChar c)
{
    // What QTextCursor::insertText turns into a new block.
    return c == u'\n' || c == u'\r' || c == QChar::ParagraphSeparator || c == QChar(0xfdd0) || c == QChar(0xfdd1);
}

// A boundary between user-perceived characters at or before `cut` and after `start`; after `cut`
// when the character there starts at or before `start`.
int characterBoundary(QStringView paragraph, int start, int cut)
{
    const int windowStart = std::max(start, cut - kWindow);
    const int windowEnd = std::min(int(paragraph.size()), cut + kWindow);
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, paragraph.mid(windowStart, windowEnd - windowStart).toString());
    finder.setPosition(cut - windowStart);
    if (finder.isAtBoundary())
        return cut;
    const qsizetype before = finder.toPreviousBoundary();
    if (before > 0 && windowStart + before > start)
        return windowStart + int(before);
    finder.setPosition(cut - windowStart);
    const qsizetype after = finder.toNextBoundary();
    // A character longer than the window (hundreds of marks on one letter) is cut where it is.
    return after > 0 && windowStart + after < windowEnd ? windowStart + int(after) : cut;
}

} // namespace

bool continuesParagraph(const QTextBlock& block)
{
    return block.isValid() && block.blockFormat().boolProperty(kContinuesParagraph);
}

QTextBlockFormat marked(QTextBlockFormat format, bool continues)
{
    if (continues)
        format.setProperty(kContinuesParagraph, true);
    else
        format.clearProperty(kContinuesParagraph);
    return format;
}

QTextBlockFormat paragraphBreakFormat(const QTextBlock& block)
{
    return marked(block.blockFormat(), false);
}

std::vector<int> cuts(QStringView paragraph)
{
    std::vector<int> result;
    const int length = int(paragraph.size());
    int start = 0;
    while (length - start > kLongestBlock) {
        // Words: after the last space before kBlockLength. A run without spaces (a blob) is cut
        // shorter: a line that cannot break is wrapped by trying the rest of its block at every
        // line, which costs the square of the block's length.
        int cut = start + kRunLength;
        for (int i = start + kBlockLength; i > start + kRunLength; --i) {
            if (paragraph[i - 1].isSpace()) {
                cut = i;
                break;
            }
        }
        cut = characterBoundary(paragraph, start, cut);
        result.push_back(cut);
        start = cut;
    }
    return result;
}

void cutLongBlocks(QTextDocument& document, int from, int to)
{
    std::vector<QTextBlock> tooLong;
    const QTextBlock last = document.findBlock(to);
    for (QTextBlock block = document.findBlock(from); block.isValid(); block = block.next()) {
        if (block.length() - 1 > kLongestBlock)
            tooLong.push_back(block);
        if (block == last)
            break;
    }
    if (tooLong.empty())
        return;
    QTextCursor cursor(&document);
    cursor.beginEditBlock();
    for (const QTextBlock& block : tooLong) {
        const std::vector<int> at = cuts(block.text());
        const QTextBlockFormat continuation = marked(block.blockFormat(), true);
        // From the end, so that the positions still to cut stay where they were.
        for (auto it = at.rbegin(); it != at.rend(); ++it) {
            cursor.setPosition(block.position() + *it);
            cursor.insertBlock(continuation, cursor.charFormat());
        }
    }
    cursor.endEditBlock();
}

void insertPlainText(QTextCursor& cursor, const QString& text)
{
    cursor.beginEditBlock();
    cursor.removeSelectedText();
    const int from = cursor.position();
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (!isParagraphBreak(text[i]))
            continue;
        if (i > start)
            cursor.insertText(text.mid(start, i - start));
        if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
            ++i;
        cursor.insertBlock(paragraphBreakFormat(cursor.block()), cursor.charFormat());
        start = i + 1;
    }
    if (start < text.size())
        cursor.insertText(start == 0 ? text : text.mid(start));
    cutLongBlocks(*cursor.document(), from, cursor.position());
    cursor.endEditBlock();
}

QString plainText(const QTextDocument& document)
{
    QString text;
    text.reserve(document.characterCount());
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        if (block != document.begin() && !continuesParagraph(block))
            text += u'\n';
        text += block.text();
    }
    return text;
}

QString selectedText(const QTextCursor& cursor)
{
    if (!cursor.hasSelection())
        return {};
    const int start = cursor.selectionStart();
    const int end = cursor.selectionEnd();
    QString text;
    for (QTextBlock block = cursor.document()->findBlock(start); block.isValid() && block.position() <= end;
         block = block.next()) {
        const int blockStart = block.position();
        // The break before this block lies inside the selection.
        if (blockStart > start && !continuesParagraph(block))
            text += u'\n';
        const int from = std::max(start, blockStart) - blockStart;
        const int to = std::min(end, blockStart + block.length() - 1) - blockStart;
        if (to > from)
            text += block.text().mid(from, to - from);
    }
    return text;
}

int textPosition(const QTextDocument& document, int position)
{
    int seams = 0;
    const QTextBlock at = document.findBlock(position);
    for (QTextBlock block = document.begin().next(); block.isValid() && block.position() <= at.position(); block = block.next()) {
        if (continuesParagraph(block))
            ++seams;
    }
    return position - seams;
}

int documentPosition(const QTextDocument& document, int textPosition)
{
    int offset = 0; // in the text, where the block starts
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        if (block != document.begin() && !continuesParagraph(block))
            ++offset;
        const int length = block.length() - 1;
        if (textPosition <= offset + length)
            return block.position() + std::max(0, textPosition - offset);
        offset += length;
    }
    return document.characterCount() - 1;
}

} // namespace quillmark::ParagraphBlocks
