#include "Widgets/NavigationRowDelegate.h"

#include <QApplication>
#include <QIcon>
#include <QPainter>
#include <QPainterPath>

namespace quillmark {

QColor NavigationRowDelegate::highlightColor(const QPalette& palette)
{
    QColor accent = palette.color(QPalette::Highlight);
    accent.setAlphaF(kHighlightOpacity);
    return accent;
}

QSize NavigationRowDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const QFontMetrics metrics(option.font);
    const int width = option.rect.width() > 0 ? option.rect.width() : 160;
    if (index.data(HeaderRole).toBool())
        return {width, metrics.height() + 12};
    const int content = std::max(metrics.height(), 16);
    return {width, content + 2 * (kPaddingVertical + kInsetVertical)};
}

int NavigationRowDelegate::widthToShow(const QString& title, const QFont& font)
{
    // A few pixels over the rounded advance: eliding measures the text to the fraction.
    constexpr int kRounding = 4;
    return 2 * (kInsetHorizontal + kPaddingHorizontal) + 16 + kSpacing + QFontMetrics(font).horizontalAdvance(title) + kRounding;
}

void NavigationRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                  const QModelIndex& index) const
{
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const QPalette& palette = option.palette;
    const QString title = index.data(Qt::DisplayRole).toString();

    if (index.data(HeaderRole).toBool()) {
        QFont font = option.font;
        font.setPointSizeF(font.pointSizeF() * 0.85);
        font.setBold(true);
        painter->setFont(font);
        painter->setPen(palette.color(QPalette::PlaceholderText));
        const QRect textRect = option.rect.adjusted(kInsetHorizontal + kPaddingHorizontal, 6, -kInsetHorizontal, 0);
        painter->drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter, title);
        painter->restore();
        return;
    }

    const QRect row = option.rect.adjusted(kInsetHorizontal, kInsetVertical, -kInsetHorizontal, -kInsetVertical);
    if (index.data(HighlightedRole).toBool()) {
        QPainterPath path;
        path.addRoundedRect(QRectF(row), kCornerRadius, kCornerRadius);
        painter->fillPath(path, highlightColor(palette));
    } else if (option.state & QStyle::State_MouseOver) {
        QColor hover = palette.color(QPalette::Text);
        hover.setAlphaF(0.05);
        QPainterPath path;
        path.addRoundedRect(QRectF(row), kCornerRadius, kCornerRadius);
        painter->fillPath(path, hover);
    }

    QRect content = row.adjusted(kPaddingHorizontal, kPaddingVertical, -kPaddingHorizontal, -kPaddingVertical);
    const QColor dot = index.data(DotColorRole).value<QColor>();
    const QIcon icon = index.data(Qt::DecorationRole).value<QIcon>();
    if (dot.isValid()) {
        const QRectF dotRect(content.left(), content.center().y() - kDotDiameter / 2.0 + 0.5, kDotDiameter, kDotDiameter);
        painter->setPen(Qt::NoPen);
        painter->setBrush(dot);
        painter->drawEllipse(dotRect);
        content.setLeft(content.left() + kDotDiameter + kSpacing);
    } else if (!icon.isNull()) {
        const int size = 16;
        const QRect iconRect(content.left(), content.center().y() - size / 2 + 1, size, size);
        icon.paint(painter, iconRect);
        content.setLeft(content.left() + size + kSpacing);
    }

    const QString trailing = index.data(TrailingTextRole).toString();
    if (!trailing.isEmpty()) {
        QFont small = option.font;
        small.setPointSizeF(small.pointSizeF() * 0.85);
        painter->setFont(small);
        painter->setPen(palette.color(QPalette::PlaceholderText));
        const int trailingWidth = QFontMetrics(small).horizontalAdvance(trailing);
        painter->drawText(content, Qt::AlignRight | Qt::AlignVCenter, trailing);
        content.setRight(content.right() - trailingWidth - kSpacing);
    }

    painter->setFont(option.font);
    painter->setPen(index.data(SecondaryTextRole).toBool() ? palette.color(QPalette::PlaceholderText)
                                                           : palette.color(QPalette::Text));
    const QString elided = QFontMetrics(option.font).elidedText(title, Qt::ElideRight, content.width());
    painter->drawText(content, Qt::AlignLeft | Qt::AlignVCenter, elided);
    painter->restore();
}

} // namespace quillmark
