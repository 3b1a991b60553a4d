#include "Library/SnippetRowDelegate.h"

#include "Library/ListRowStyle.h"
#include "Library/SnippetListModel.h"
#include "Widgets/RelativeTimeFormatter.h"
#include "Widgets/SymbolIcon.h"
#include "Widgets/TextStyle.h"

#include <QPainter>
#include <QPainterPath>

namespace quillmark {

namespace {

using ListRowStyle::kInsetVertical;
using ListRowStyle::kPaddingVertical;
constexpr int kLineSpacing = 4;
constexpr int kDetailSpacing = 6;
constexpr int kDotDiameter = 7;

QFont chipFont(const QFont& base)
{
    return ListRowStyle::monospacedCaption(base);
}

} // namespace

SnippetRowDelegate::SnippetRowDelegate(const Clock& clock, QObject* parent) : QStyledItemDelegate(parent), m_clock(clock)
{
}

QString SnippetRowDelegate::relativeTimeText(const QModelIndex& index) const
{
    const QDateTime updatedAt = index.data(SnippetListModel::UpdatedAtRole).toDateTime();
    if (!updatedAt.isValid())
        return {};
    return RelativeTimeFormatter(m_clock).format(updatedAt);
}

QSize SnippetRowDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const
{
    const QFontMetrics body(option.font);
    const QFontMetrics caption(TextStyle::font(TextStyle::Style::caption, option.font));
    const int titleLine = std::max(body.height(), QFontMetrics(chipFont(option.font)).height() + 4);
    const int height = titleLine + kLineSpacing + caption.height() + 2 * (kPaddingVertical + kInsetVertical);
    return {option.rect.width() > 0 ? option.rect.width() : 240, height};
}

void SnippetRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const QPalette& palette = option.palette;

    const QRect row = ListRowStyle::rowRect(option);
    const bool selected = ListRowStyle::paintSelection(*painter, option, row);
    // On the selection, the texts and their tones are made of the selection's own palette.
    const QPalette texts = selected ? ListRowStyle::selectionPalette(option) : palette;
    const QColor primary = texts.color(QPalette::Text);
    auto toned = [&](TextStyle::Tone tone) { return TextStyle::color(tone, texts); };

    const QRect content = ListRowStyle::contentRect(row);
    const QFont bodyFont = option.font;
    const QFont captionFont = TextStyle::font(TextStyle::Style::caption, option.font);
    const QFont caption2Font = TextStyle::font(TextStyle::Style::caption2, option.font);
    const QFontMetrics bodyMetrics(bodyFont);
    const QFont monoFont = chipFont(option.font);
    const QFontMetrics monoMetrics(monoFont);
    const int titleLineHeight = std::max(bodyMetrics.height(), monoMetrics.height() + 4);
    const QRect titleLine(content.left(), content.top(), content.width(), titleLineHeight);
    const QRect detailLine(content.left(), titleLine.bottom() + 1 + kLineSpacing, content.width(),
                           QFontMetrics(captionFont).height());

    // Title line: the title, a flexible space, then the chip.
    int titleRight = titleLine.right();
    const QString abbreviation = index.data(SnippetListModel::AbbreviationRole).toString();
    if (!abbreviation.isEmpty()) {
        const int maxChip = titleLine.width() / 2;
        const QString shown = monoMetrics.elidedText(abbreviation, Qt::ElideRight, maxChip - 12);
        const int chipWidth = monoMetrics.horizontalAdvance(shown) + 12;
        const int chipHeight = monoMetrics.height() + 4;
        const QRect chip(titleLine.right() - chipWidth + 1, titleLine.center().y() - chipHeight / 2, chipWidth, chipHeight);
        // A shade off the row, away from the text's colour: the selection's fill is toned to carry
        // its text with little to spare, so a chip lighter than it under light text would not.
        const QColor rowFill = texts.color(QPalette::Base);
        const QColor shade = primary.lightnessF() > rowFill.lightnessF() ? QColor(Qt::black) : QColor(Qt::white);
        const QColor chipFill = TextStyle::tinted(rowFill, selected ? shade : texts.color(QPalette::Text), 0.15);
        QPainterPath path;
        path.addRoundedRect(QRectF(chip), 4, 4);
        painter->fillPath(path, chipFill);
        painter->setFont(monoFont);
        painter->setPen(TextStyle::readableOn(primary, {chipFill}));
        painter->drawText(chip, Qt::AlignCenter, shown);
        titleRight = chip.left() - kDetailSpacing;
    }
    painter->setFont(bodyFont);
    painter->setPen(primary);
    const QRect titleRect(titleLine.left(), titleLine.top(), titleRight - titleLine.left(), titleLine.height());
    // One line: line breaks in a title taken from the body read as spaces.
    QString title = index.data(Qt::DisplayRole).toString();
    title.replace(QLatin1Char('\n'), QLatin1Char(' '));
    painter->drawText(titleRect, Qt::AlignLeft | Qt::AlignVCenter,
                      bodyMetrics.elidedText(title, Qt::ElideRight, titleRect.width()));

    // Detail line.
    int x = detailLine.left();
    const QVariant categoryName = index.data(SnippetListModel::CategoryNameRole);
    painter->setFont(captionFont);
    const QFontMetrics captionMetrics(captionFont);
    if (categoryName.isValid()) {
        const QColor dot = index.data(SnippetListModel::CategoryColorRole).value<QColor>();
        painter->setPen(Qt::NoPen);
        painter->setBrush(dot);
        painter->drawEllipse(QRectF(x, detailLine.center().y() - kDotDiameter / 2.0 + 0.5, kDotDiameter, kDotDiameter));
        x += kDotDiameter + 4;
        const QString name = captionMetrics.elidedText(categoryName.toString(), Qt::ElideRight, detailLine.width() / 2);
        painter->setPen(toned(TextStyle::Tone::secondary));
        painter->drawText(QRect(x, detailLine.top(), detailLine.right() - x, detailLine.height()),
                          Qt::AlignLeft | Qt::AlignVCenter, name);
        x += captionMetrics.horizontalAdvance(name) + kDetailSpacing;
    }
    if (index.data(SnippetListModel::RichTextRole).toBool()) {
        const QIcon icon = SymbolIcon::icon(QStringLiteral("textformat"));
        const int iconSize = captionMetrics.height() - 2;
        if (!icon.isNull()) {
            icon.paint(painter, QRect(x, detailLine.center().y() - iconSize / 2, iconSize, iconSize));
            x += iconSize + 3;
        }
        painter->setPen(toned(TextStyle::Tone::secondary));
        const QString label = QStringLiteral("Rich Text");
        painter->drawText(QRect(x, detailLine.top(), detailLine.right() - x, detailLine.height()),
                          Qt::AlignLeft | Qt::AlignVCenter, label);
        x += captionMetrics.horizontalAdvance(label) + kDetailSpacing;
    }
    const QString time = relativeTimeText(index);
    if (!time.isEmpty()) {
        painter->setFont(caption2Font);
        painter->setPen(toned(TextStyle::Tone::tertiary));
        painter->drawText(detailLine, Qt::AlignRight | Qt::AlignVCenter, time);
    }
    painter->restore();
}

} // namespace quillmark
