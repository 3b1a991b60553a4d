#include "Widgets/ButtonStyle.h"

#include "Widgets/PaletteFollower.h"
#include "Widgets/SymbolIcon.h"
#include "Widgets/TextStyle.h"

#include <QAbstractButton>
#include <QImage>
#include <QPainter>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>

#include <algorithm>

namespace quillmark::ButtonStyle {

namespace {

// `from` moved `amount` of the way towards `to`.
QColor blend(const QColor& from, const QColor& to, double amount)
{
    return QColor::fromRgbF(float(from.redF() + (to.redF() - from.redF()) * amount),
                            float(from.greenF() + (to.greenF() - from.greenF()) * amount),
                            float(from.blueF() + (to.blueF() - from.blueF()) * amount));
}

QColor windowTinted(const QPalette& palette, double amount)
{
    return blend(palette.color(QPalette::Window), palette.color(QPalette::WindowText), amount);
}

} // namespace

void makeProminent(QPushButton* button, const QString& symbol)
{
    if (!symbol.isEmpty() && !SymbolIcon::icon(symbol).isNull()) {
        // The styles leave 4 pixels between a button's icon and its label, and a symbol drawn to
        // its edges then all but touches the label: the icon carries room of its own after it.
        constexpr int kSymbolSize = 16;
        constexpr int kRoomAfter = 4;
        button->setIconSize(QSize(kSymbolSize + kRoomAfter, kSymbolSize));
        PaletteFollower::follow(button, QStringLiteral("symbol"), [button, symbol] {
            const qreal ratio = button->devicePixelRatioF();
            const QPixmap glyph = SymbolIcon::tinted(symbol, kSymbolSize, button->palette().color(QPalette::HighlightedText), ratio);
            QPixmap icon(QSize(kSymbolSize + kRoomAfter, kSymbolSize) * ratio);
            icon.setDevicePixelRatio(ratio);
            icon.fill(Qt::transparent);
            QPainter painter(&icon);
            painter.drawPixmap(0, 0, glyph);
            painter.end();
            button->setIcon(QIcon(icon));
        });
    }
    button->setProperty("prominent", true);
    // A style sheet rather than the palette: not every widget style fills a button with its
    // Button colour. Both states keep a one-pixel border so the button keeps its size.
    PaletteFollower::setStyleSheet(button, [](const QPalette& palette) {
        const QColor accent = TextStyle::accentFill(palette);
        return QStringLiteral("QPushButton { background: %1; color: %2; border: 1px solid %1; border-radius: 5px; padding: 4px 14px; }"
                              "QPushButton:pressed { background: %3; border-color: %3; }"
                              "QPushButton:disabled { background: %4; color: %5; border-color: %6; }")
            .arg(accent.name(), palette.color(QPalette::HighlightedText).name(), accent.darker(115).name(),
                 windowTinted(palette, 0.06).name(), palette.color(QPalette::Disabled, QPalette::ButtonText).name(),
                 windowTinted(palette, 0.3).name());
    });
}

void makeDestructive(QPushButton* button)
{
    setLabelColor(button, TextStyle::red);
    button->setProperty("destructive", true);
}

QList<QColor> faceColors(const QPushButton* button, const QPalette& palette)
{
    // The style's own drawing of the face, over the window as a flat button shows it: styles fill
    // a button with a gradient of their own making, not with the palette's button colour.
    const QSize size = button->size().expandedTo(button->sizeHint());
    QStyleOptionButton option;
    option.initFrom(button);
    option.palette = palette;
    option.rect = QRect(QPoint(0, 0), size);
    option.text = button->text();
    option.features = QStyleOptionButton::None;
    if (button->isFlat())
        option.features |= QStyleOptionButton::Flat;
    if (button->isDefault())
        option.features |= QStyleOptionButton::DefaultButton;
    const int lineHeight = button->fontMetrics().height();
    QList<QColor> colors;
    for (const QStyle::State hover : {QStyle::State_None, QStyle::State_MouseOver}) {
        option.state = (option.state & ~(QStyle::State_MouseOver | QStyle::State_Sunken | QStyle::State_On)) | QStyle::State_Raised
                       | QStyle::State_Enabled | hover;
        QImage face(size, QImage::Format_ARGB32);
        face.fill(palette.color(QPalette::Window));
        QPainter painter(&face);
        button->style()->drawControl(QStyle::CE_PushButtonBevel, &option, &painter, button);
        painter.end();
        // Down the middle, where the label's line is.
        const int top = std::max(0, (size.height() - lineHeight) / 2);
        const int bottom = std::min(size.height() - 1, top + lineHeight);
        for (int y = top; y <= bottom; ++y) {
            const QColor color = face.pixelColor(size.width() / 2, y);
            if (!colors.contains(color))
                colors << color;
        }
    }
    return colors;
}

void setLabelColor(QPushButton* button, Tint ink)
{
    PaletteFollower::follow(button, QStringLiteral("labelColor"), [button, ink = std::move(ink)] {
        const QPalette around = PaletteFollower::inherited(button);
        const QColor label = TextStyle::readableOn(ink(around), faceColors(button, around));
        QPalette palette = button->palette();
        // Disabled, it keeps the palette's disabled text colour.
        for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive})
            palette.setColor(group, QPalette::ButtonText, label);
        button->setPalette(palette);
    });
}

void makeSegments(const QList<QAbstractButton*>& segments)
{
    const auto common = [](const QPalette& palette) {
        const QColor window = palette.color(QPalette::Window);
        const QColor base = palette.color(QPalette::Base);
        // Raised means lighter. On a light window that is the text background when it is clearly
        // lighter, else white. On a dark window it is a grey well above the track: a dark
        // palette's text background may be only a shade off the window, too close to the track.
        const bool darkWindow = window.lightnessF() < 0.5;
        const QColor selected = darkWindow                                ? windowTinted(palette, 0.3)
                                : base.lightnessF() > window.lightnessF() + 0.05 ? base
                                                                                 : blend(window, Qt::white, 0.8);
        return QStringLiteral("QAbstractButton { background: %1; color: %2; border: 1px solid %3; padding: 3px 10px; }"
                              "QAbstractButton:hover:!checked { background: %4; }"
                              "QAbstractButton:checked { background: %5; border-color: %6; }")
            .arg(windowTinted(palette, 0.07).name(), palette.color(QPalette::WindowText).name(), windowTinted(palette, 0.22).name(),
                 windowTinted(palette, 0.12).name(), selected.name(), windowTinted(palette, 0.4).name());
    };
    for (qsizetype i = 0; i < segments.size(); ++i) {
        QString ends;
        if (i == 0)
            ends += QStringLiteral("QAbstractButton { border-top-left-radius: 6px; border-bottom-left-radius: 6px; }");
        else
            ends += QStringLiteral("QAbstractButton { border-left: none; }");
        if (i == segments.size() - 1)
            ends += QStringLiteral("QAbstractButton { border-top-right-radius: 6px; border-bottom-right-radius: 6px; }");
        PaletteFollower::setStyleSheet(segments[i], [common, ends](const QPalette& palette) { return common(palette) + ends; });
    }
}

} // namespace quillmark::ButtonStyle
