#include "Library/TrashRowDelegate.h"

#include "Foundation/Clock.h"
#include "Library/DaysRemainingBadge.h"
#include "Library/ListRowStyle.h"
#include "Library/TrashListModel.h"
#include "Widgets/TextStyle.h"

#include <QPainter>

#include <optional>

namespace quillmark {

namespace {

using ListRowStyle::kInsetHorizontal;
using ListRowStyle::kInsetVertical;
using ListRowStyle::kPaddingHorizontal;
using ListRowStyle::kPaddingVertical;
using ListRowStyle::monospacedCaption;
constexpr int kSpacing = 6;
constexpr int kCategoryDot = 10;
constexpr int kSnippetDot = 6;

TrashListModel::RowKind kindOf(const QModelIndex& index)
{
    return TrashListModel::RowKind(index.data(TrashListModel::RowKindRole).toInt());
}

} // namespace

TrashRowDelegate::TrashRowDelegate(const Clock& clock, QObject* parent) : QStyledItemDelegate(parent), m_clock(clock)
{
}

std::optional<int> TrashRowDelegate::badgeDays(const QModelIndex& index) const
{
    const QDateTime trashedAt = index.data(TrashListModel::TrashedAtRole).toDateTime();
    if (!trashedAt.isValid())
        return std::nullopt;
    return DaysRemainingBadge::daysRemaining(trashedAt, m_clock.now());
}

QSize TrashRowDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const int width = option.rect.width() > 0 ? option.rect.width() : 240;
    const QFontMetrics body(option.font);
    if (kindOf(index) == TrashListModel::RowKind::header)
        return {width, body.height() + 14};
    const QFontMetrics caption(TextStyle::font(TextStyle::Style::caption, option.font));
    const int secondLine = std::max(caption.height(), QFontMetrics(monospacedCaption(option.font)).height());
    const int lines = kindOf(index) == TrashListModel::RowKind::category ? 2 : 4;
    return {width, body.height() + lines + secondLine + 2 * (kPaddingVertical + kInsetVertical)};
}

void TrashRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const QPalette& palette = option.palette;

    if (kindOf(index) == TrashListModel::RowKind::header) {
        QFont font = TextStyle::font(TextStyle::Style::caption, option.font);
        font.setBold(true);
        painter->setFont(font);
        painter->setPen(TextStyle::color(TextStyle::Tone::secondary, palette));
        const QRect text = option.rect.adjusted(kInsetHorizontal + kPaddingHorizontal, 6, -kInsetHorizontal, 0);
        painter->drawText(text, Qt::AlignLeft | Qt::AlignVCenter, index.data(Qt::DisplayRole).toString());
        painter->restore();
        return;
    }

    const QRect row = ListRowStyle::rowRect(option);
    QStyleOptionViewItem rowOption = option;
    // On the selection the texts take the highlighted-text colour, the badge keeps its own hue;
    // both are toned to read on the selection's fill.
    if (ListRowStyle::paintSelection(*painter, option, row))
        rowOption.palette = ListRowStyle::selectionPalette(option);
    QRect content = ListRowStyle::contentRect(row);

    if (const std::optional<int> days = badgeDays(index)) {
        const QSize badge = DaysRemainingBadge::sizeFor(*days, option.font);
        DaysRemainingBadge::paint(*painter, QPoint(content.right() - badge.width() + 1, content.center().y() - badge.height() / 2),
                                  *days, option.font, rowOption.palette, rowOption.palette.color(QPalette::Base));
        content.setRight(content.right() - badge.width() - kSpacing);
    }
    if (kindOf(index) == TrashListModel::RowKind::category)
        paintCategory(painter, rowOption, index, content);
    else
        paintSnippet(painter, rowOption, index, content);
    painter->restore();
}

void TrashRowDelegate::paintCategory(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index,
                                     QRect content) const
{
    const QPalette& palette = option.palette;
    painter->setPen(Qt::NoPen);
    painter->setBrush(index.data(TrashListModel::DotColorRole).value<QColor>());
    painter->drawEllipse(QRectF(content.left(), content.center().y() - kCategoryDot / 2.0, kCategoryDot, kCategoryDot));
    content.setLeft(content.left() + kCategoryDot + kSpacing);

    const QFontMetrics body(option.font);
    const QFont captionFont = TextStyle::font(TextStyle::Style::caption, option.font);
    const QFontMetrics caption(captionFont);
    const QString count = index.data(TrashListModel::DetailTextRole).toString();
    const int height = body.height() + (count.isEmpty() ? 0 : 2 + caption.height());
    int y = content.center().y() - height / 2;

    painter->setFont(option.font);
    painter->setPen(palette.color(QPalette::WindowText));
    painter->drawText(QRect(content.left(), y, content.width(), body.height()), Qt::AlignLeft | Qt::AlignVCenter,
                      body.elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideRight, content.width()));
    if (count.isEmpty())
        return;
    y += body.height() + 2;
    painter->setFont(captionFont);
    painter->setPen(TextStyle::color(TextStyle::Tone::secondary, palette));
    painter->drawText(QRect(content.left(), y, content.width(), caption.height()), Qt::AlignLeft | Qt::AlignVCenter, count);
}

void TrashRowDelegate::paintSnippet(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index,
                                    QRect content) const
{
    const QPalette& palette = option.palette;
    const QFontMetrics body(option.font);
    const QFont captionFont = TextStyle::font(TextStyle::Style::caption, option.font);
    const QFont monoFont = monospacedCaption(option.font);
    const QFontMetrics caption(captionFont);
    const QFontMetrics mono(monoFont);
    const int detailHeight = std::max(caption.height(), mono.height());

    // One line: line breaks in a title taken from the body read as spaces.
    QString title = index.data(Qt::DisplayRole).toString();
    title.replace(QLatin1Char('\n'), QLatin1Char(' '));
    painter->setFont(option.font);
    painter->setPen(palette.color(QPalette::WindowText));
    const QRect titleRect(content.left(), content.top(), content.width(), body.height());
    painter->drawText(titleRect, Qt::AlignLeft | Qt::AlignVCenter, body.elidedText(title, Qt::ElideRight, content.width()));

    const QRect detail(content.left(), titleRect.bottom() + 1 + 4, content.width(), detailHeight);
    const QColor secondary = TextStyle::color(TextStyle::Tone::secondary, palette);
    int x = detail.left();
    const QString abbreviation = index.data(TrashListModel::DetailTextRole).toString();
    if (!abbreviation.isEmpty()) {
        const QString shown = mono.elidedText(abbreviation, Qt::ElideRight, detail.width() / 2);
        painter->setFont(monoFont);
        painter->setPen(secondary);
        painter->drawText(QRect(x, detail.top(), detail.right() - x, detail.height()), Qt::AlignLeft | Qt::AlignVCenter, shown);
        x += mono.horizontalAdvance(shown) + kSpacing;
    }
    const QVariant categoryName = index.data(TrashListModel::CategoryNameRole);
    if (!categoryName.isValid())
        return;
    painter->setPen(Qt::NoPen);
    painter->setBrush(index.data(TrashListModel::DotColorRole).value<QColor>());
    painter->drawEllipse(QRectF(x, detail.center().y() - kSnippetDot / 2.0 + 0.5, kSnippetDot, kSnippetDot));
    x += kSnippetDot + 3;
    painter->setFont(captionFont);
    painter->setPen(secondary);
    painter->drawText(QRect(x, detail.top(), detail.right() - x, detail.height()), Qt::AlignLeft | Qt::AlignVCenter,
                      caption.elidedText(categoryName.toString(), Qt::ElideRight, std::max(0, detail.right() - x)));
}

} // namespace quillmark
