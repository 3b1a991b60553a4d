#pragma once

#include <QString>
#include <QStringView>
#include <QTextBlockFormat>

#include <vector>

class QTextBlock;
class QTextCursor;
class QTextDocument;

namespace quillmark {

// A paragraph too long to lay out at every keystroke stands in a text document as several blocks:
// the first one starts the paragraph, each further one is marked as going on with it. Qt lays a
// block out whole, on opening and again after every change in it, and wrapping a line that has no
// place to break (a hexadecimal or base64 blob) costs the square of its length: a body of one
// line of a megabyte kept the window from answering for minutes. Blocks of a few thousand
// characters cost a millisecond each and only those on screen are laid out.
//
// The marks live in the blocks' formats, so an undo brings them back with the blocks. Everything
// that reads a document as text leaves the seams out: the text is exactly what was put in. New
// paragraph breaks must come through insertPlainText or paragraphBreakFormat, since Qt hands a new
// block the format of the one it splits.
namespace ParagraphBlocks {

// Paragraphs up to this many UTF-16 units stay one block; longer ones are cut into blocks of
// about kBlockLength, or of kRunLength where they have no spaces.
inline constexpr int kLongestBlock = 4000;
inline constexpr int kBlockLength = 2000;
inline constexpr int kRunLength = 1000;

// Whether the block goes on with the paragraph of the block before it.
bool continuesParagraph(const QTextBlock& block);
// `format` with the mark set or taken off.
QTextBlockFormat marked(QTextBlockFormat format, bool continues);
// The format for a block that a paragraph break starts after `block`: its own, unmarked.
QTextBlockFormat paragraphBreakFormat(const QTextBlock& block);

// The offsets at which one paragraph (text without breaks) is cut into blocks; none for a
// paragraph that fits one. Cuts fall between user-perceived characters, after a space where one
// is near, so that a seam reads like the end of a wrapped line.
std::vector<int> cuts(QStringView paragraph);

// Cuts the blocks that the document range touches and that are longer than kLongestBlock, within
// the edit the document is in (or as an edit of its own).
void cutLongBlocks(QTextDocument& document, int from, int to);

// Puts `text` in place of the cursor's selection as typed, in the cursor's character format, as
// one undo step: "\n", "\r\n", "\r" and U+2029 end paragraphs; blocks that become too long are
// cut. The cursor ends after the text.
void insertPlainText(QTextCursor& cursor, const QString& text);

// The document's text: each block's characters as they stand, "\n" after a paragraph, nothing at
// a seam.
QString plainText(const QTextDocument& document);
// The same for the text a cursor selects.
QString selectedText(const QTextCursor& cursor);

// The offset in the text of a document position, and the first document position at an offset
// (clamped to the text).
int textPosition(const QTextDocument& document, int position);
int documentPosition(const QTextDocument& document, int textPosition);

} // namespace ParagraphBlocks

} // namespace quillmark
