#include "Widgets/ButtonStyle.h"

#include "Widgets/PaletteFollower.h"
#include "Widgets/SymbolIcon.h"
#include "Widgets/TextStyle.h"

#include <QAbstractButton>
#include <QPushButton>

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
    if (!symbol.isEmpty())
        SymbolIcon::showTinted(button, symbol, 16, [](const QPalette& palette) { return palette.color(QPalette::HighlightedText); });
    button->setProperty("prominent", true);
    // A style sheet rather than the palette: not every widget style fills a button with its
    // Button colour. Both states keep a one-pixel border so the button keeps its size.
    PaletteFollower::setStyleSheet(button, [](const QPalette& palette) {
        const QColor accent = TextStyle::accent(palette);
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
    PaletteFollower::follow(button, QStringLiteral("destructive"), [button] {
        const QColor red = TextStyle::red(PaletteFollower::inherited(button));
        QPalette palette = button->palette();
        palette.setColor(QPalette::Active, QPalette::ButtonText, red);
        palette.setColor(QPalette::Inactive, QPalette::ButtonText, red);
        button->setPalette(palette);
    });
    button->setProperty("destructive", true);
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
