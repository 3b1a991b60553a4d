#include "Widgets/NavigationRowDelegate.h"

#include "Widgets/TextStyle.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QHelpEvent>
#include <QIcon>
#include <QPainter>
#include <QPainterPath>
#include <QToolTip>

namespace quillmark {

namespace {

QFont trailingFont(const QFont& base)
{
    QFont small = base;
    small.setPointSizeF(small.pointSizeF() * 0.85);
    return small;
}

// The list's ground: its viewport is the text background or, drawn through, the window.
QList<QColor> groundsOf(const QPalette& palette)
{
    return {palette.color(QPalette::Base), palette.color(QPalette::Window)};
}

// What the row's fill makes of each ground.
QList<QColor> filledGrounds(const QPalette& palette, bool highlighted)
{
    QList<QColor> grounds = groundsOf(palette);
    if (highlighted)
        for (QColor& ground : grounds)
            ground = TextStyle::tinted(ground, NavigationRowDelegate::highlightColor(palette), 1);
    return grounds;
}

// The fainter texts (the header, a secondary title, a count), readable on the row's fill.
QColor faintText(const QPalette& palette, bool highlighted)
{
    const QColor faint = TextStyle::color(TextStyle::Tone::secondary, palette);
    return highlighted ? TextStyle::readableOn(faint, filledGrounds(palette, true)) : faint;
}

} // namespace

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
    if (index.data(HeaderRole).toBool()) {
        QFont font = option.font;
        font.setPointSizeF(font.pointSizeF() * 0.85);
        font.setBold(true);
        painter->setFont(font);
        // A header cannot be chosen, so the view draws it as disabled; it is a title to read all
        // the same, not a control that is off.
        QPalette readable = palette;
        readable.setCurrentColorGroup(option.state & QStyle::State_Active ? QPalette::Active : QPalette::Inactive);
        painter->setPen(faintText(readable, false));
        const QRect textRect = option.rect.adjusted(kInsetHorizontal + kPaddingHorizontal, 6, -kInsetHorizontal, 0);
        painter->drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter, index.data(Qt::DisplayRole).toString());
        painter->restore();
        return;
    }

    const QRect row = option.rect.adjusted(kInsetHorizontal, kInsetVertical, -kInsetHorizontal, -kInsetVertical);
    const bool highlighted = index.data(HighlightedRole).toBool();
    if (highlighted) {
        QPainterPath path;
        path.addRoundedRect(QRectF(row), kCornerRadius, kCornerRadius);
        painter->fillPath(path, highlightColor(palette));
        // The faint fill alone hardly stands out on a dark ground: a bar at the leading edge, in
        // the accent toned to stand out from the fill and from the ground, marks the row.
        QList<QColor> around = filledGrounds(palette, true);
        around += groundsOf(palette);
        const QRectF bar(row.left() + 1, row.top() + kCornerRadius / 2.0, kMarkWidth, row.height() - kCornerRadius);
        painter->setPen(Qt::NoPen);
        painter->setBrush(TextStyle::readableOn(palette.color(QPalette::Highlight), around));
        painter->drawRoundedRect(bar, kMarkWidth / 2.0, kMarkWidth / 2.0);
    } else if (option.state & QStyle::State_MouseOver) {
        QColor hover = palette.color(QPalette::Text);
        hover.setAlphaF(0.05);
        QPainterPath path;
        path.addRoundedRect(QRectF(row), kCornerRadius, kCornerRadius);
        painter->fillPath(path, hover);
    }

    const QRect content = row.adjusted(kPaddingHorizontal, kPaddingVertical, -kPaddingHorizontal, -kPaddingVertical);
    const QColor dot = index.data(DotColorRole).value<QColor>();
    const QIcon icon = index.data(Qt::DecorationRole).value<QIcon>();
    if (dot.isValid()) {
        const QRectF dotRect(content.left(), content.center().y() - kDotDiameter / 2.0 + 0.5, kDotDiameter, kDotDiameter);
        painter->setPen(Qt::NoPen);
        painter->setBrush(dot);
        painter->drawEllipse(dotRect);
    } else if (!icon.isNull()) {
        const int size = 16;
        const QRect iconRect(content.left(), content.center().y() - size / 2 + 1, size, size);
        icon.paint(painter, iconRect);
    }

    const QString trailing = index.data(TrailingTextRole).toString();
    if (!trailing.isEmpty()) {
        painter->setFont(trailingFont(option.font));
        painter->setPen(faintText(palette, highlighted));
        painter->drawText(content, Qt::AlignRight | Qt::AlignVCenter, trailing);
    }

    painter->setFont(option.font);
    painter->setPen(index.data(SecondaryTextRole).toBool()
                        ? faintText(palette, highlighted)
                        : (highlighted ? TextStyle::readableOn(palette.color(QPalette::Text), filledGrounds(palette, true))
                                       : palette.color(QPalette::Text)));
    const QRect title = titleRect(option, index);
    const QString elided = QFontMetrics(option.font).elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideRight, title.width());
    painter->drawText(title, Qt::AlignLeft | Qt::AlignVCenter, elided);
    painter->restore();
}

QRect NavigationRowDelegate::titleRect(const QStyleOptionViewItem& option, const QModelIndex& index)
{
    const QRect row = option.rect.adjusted(kInsetHorizontal, kInsetVertical, -kInsetHorizontal, -kInsetVertical);
    QRect content = row.adjusted(kPaddingHorizontal, kPaddingVertical, -kPaddingHorizontal, -kPaddingVertical);
    if (index.data(DotColorRole).value<QColor>().isValid())
        content.setLeft(content.left() + kDotDiameter + kSpacing);
    else if (!index.data(Qt::DecorationRole).value<QIcon>().isNull())
        content.setLeft(content.left() + 16 + kSpacing);
    const QString trailing = index.data(TrailingTextRole).toString();
    if (!trailing.isEmpty())
        content.setRight(content.right() - QFontMetrics(trailingFont(option.font)).horizontalAdvance(trailing) - kSpacing);
    return content;
}

bool NavigationRowDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                                      const QModelIndex& index)
{
    if (event->type() != QEvent::ToolTip || !index.isValid() || index.data(HeaderRole).toBool())
        return QStyledItemDelegate::helpEvent(event, view, option, index);
    const QString title = index.data(Qt::DisplayRole).toString();
    if (QFontMetrics(option.font).elidedText(title, Qt::ElideRight, titleRect(option, index).width()) == title)
        return QStyledItemDelegate::helpEvent(event, view, option, index);
    QToolTip::showText(event->globalPos(), title, view->viewport(), option.rect);
    return true;
}

} // namespace quillmark
