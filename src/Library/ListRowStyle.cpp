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

bool paintSelection(QPainter& painter, const QStyleOptionViewItem& option, const QRect& row)
{
    if (!(option.state & QStyle::State_Selected))
        return false;
    QPainterPath path;
    path.addRoundedRect(QRectF(row), 6, 6);
    QColor fill = option.palette.color(QPalette::Highlight);
    if (!(option.state & QStyle::State_HasFocus) && !(option.state & QStyle::State_Active))
        fill.setAlphaF(0.55);
    painter.fillPath(path, fill);
    return true;
}

} // namespace quillmark::ListRowStyle
