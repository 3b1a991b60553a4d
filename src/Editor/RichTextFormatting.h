#pragma once

#include "RichText/AttributedText.h"

#include <QString>

#include <optional>

class QFont;
class QTextDocument;
class QTextEdit;

namespace quillmark {

// The formatting operations of the rich body, applied to a text view. A change to text always goes
// through a QTextCursor in one edit block, so each operation is exactly one step of the view's undo
// history. With nothing selected an operation changes only what is typed next, and the text does
// not change.
//
// A character whose run names no font shows in the view's own font, and the operations treat it
// as having that font: making it bold or bigger gives it the view's font, made bold or bigger.
namespace RichTextFormatting {

enum class Trait { bold, italic };
enum class LineStyle { underline, strikethrough };

// The smallest point size "Smaller" leaves.
inline constexpr double kMinimumPointSize = 6.0;

// The view's own font as the model names it.
FontAttributes defaultFont(const QTextDocument& document);

// The model attributes of the character at `position` (a paragraph break included); default
// attributes outside the text.
TextAttributes attributesAt(const QTextDocument& document, int position);

// The text's length in UTF-16 units, without the end of the document.
int textLength(const QTextDocument& document);

// Each run of the selection flips the trait by itself, so mixed runs come out swapped.
void toggleTrait(QTextEdit& view, Trait trait);
// The selection takes the opposite of the value its first character has.
void toggleLineStyle(QTextEdit& view, LineStyle style);
// Every run of the selection grows or shrinks by `change` points, never below the minimum.
void adjustFontSize(QTextEdit& view, double change);
// Every paragraph the selection touches, or every paragraph of the text when nothing is
// selected. An empty text is left alone.
void setAlignment(QTextEdit& view, ParagraphAlignment alignment);
// The font panel's choice: family, size, traits, underline and strikethrough.
void applyFont(QTextEdit& view, const QFont& font);
// The font shown at the selection's start (or for typing), for the font panel to start from.
QFont currentFont(const QTextEdit& view);

// Sets (or, with none, removes) the link over `range`, cut to the text.
void setLink(QTextDocument& document, TextRange range, const std::optional<QString>& link);
// Whether a character of `range` (cut to the text) carries a link.
bool hasLink(const QTextDocument& document, TextRange range);
// A link ends where its characters end: at the caret just after one, in the same paragraph or at
// the start of a new one, what is typed next carries no link. Inside a link, or right before
// one, the caret's formatting is left as it is.
void endLinkAtCaret(QTextEdit& view);

} // namespace RichTextFormatting

} // namespace quillmark
