#include "Library/ListRowStyle.h"

#include "Widgets/TextStyle.h"

#include <QFontDatabase>
#include <QPainter>
#include <QPainterPath>
#include <QStyleOptionViewItem>

namespace quillmark::ListRowStyle {

QRect rowRect(const QStyleOptionViewItem& option)
{
    return option.rect.adjusted(kInsetHorizontal, kInsetVertical, -kInsetHorizontal, -kInsetVertical);
}

QRect contentRect(const QRect& row)
{
    return row.adjusted(kPaddingHorizontal, kPaddingVertical, -kPaddingHorizontal, -kPaddingVertical);
}

QFont monospacedCaption(const QFont& base)
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPointSizeF(TextStyle::font(TextStyle::Style::caption, base).pointSizeF());
    return font;
}

namespace {

// The accent toned to carry the highlighted-text colour; while the list is not focused, a fainter
// form of it over the list's background.
QColor selectionFill(const QStyleOptionViewItem& option)
{
    const QColor fill = TextStyle::accentFill(option.palette);
    if (!(option.state & QStyle::State_HasFocus) && !(option.state & QStyle::State_Active))
        return TextStyle::tinted(option.palette.color(QPalette::Base), fill, 0.55);
    return fill;
}

} // namespace

bool paintSelection(QPainter& painter, const QStyleOptionViewItem& option, const QRect& row)
{
    if (!(option.state & QStyle::State_Selected))
        return false;
    QPainterPath path;
    path.addRoundedRect(QRectF(row), 6, 6);
    painter.fillPath(path, selectionFill(option));
    return true;
}

QPalette selectionPalette(const QStyleOptionViewItem& option)
{
    const QColor fill = selectionFill(option);
    const QColor text = TextStyle::readableOn(option.palette.color(QPalette::HighlightedText), {fill});
    QPalette palette = option.palette;
    for (const QPalette::ColorRole role : {QPalette::Window, QPalette::Base})
        palette.setColor(role, fill);
    for (const QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text})
        palette.setColor(role, text);
    return palette;
}

} // namespace quillmark::ListRowStyle
