#pragma once

#include <QFont>
#include <QPalette>
#include <QRect>

class QPainter;
class QStyleOptionViewItem;

namespace quillmark {

// The look the library's lists share: where a row's content sits, the font of abbreviations, and
// the rounded fill behind a selected row.
namespace ListRowStyle {

constexpr int kInsetHorizontal = 8;
constexpr int kInsetVertical = 2;
constexpr int kPaddingHorizontal = 8;
constexpr int kPaddingVertical = 2 + 4;

// The row's rectangle inside the list's row, and the content's inside that.
QRect rowRect(const QStyleOptionViewItem& option);
QRect contentRect(const QRect& row);

// Abbreviations: the fixed-width system font at the caption size.
QFont monospacedCaption(const QFont& base);

// Fills the row when it is selected (fainter while the list is not focused); returns whether it is.
bool paintSelection(QPainter& painter, const QStyleOptionViewItem& option, const QRect& row);
// The palette a selected row's texts are drawn in: the selection's fill as its backgrounds, and
// the highlighted-text colour toned to read on that fill as its text colours, so that the tones
// made of it read there too.
QPalette selectionPalette(const QStyleOptionViewItem& option);

} // namespace ListRowStyle

} // namespace quillmark
