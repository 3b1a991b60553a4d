#include "Widgets/TextStyle.h"

#include "RichText/ReadableColor.h"
#include "Widgets/PaletteFollower.h"

#include <QApplication>
#include <QList>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <optional>

namespace quillmark::TextStyle {

QFont font(Style style, const QFont& base)
{
    QFont result = base;
    const qreal size = base.pointSizeF() > 0 ? base.pointSizeF() : 10;
    switch (style) {
    case Style::body:
        break;
    case Style::title2:
        result.setPointSizeF(size * 1.5);
        break;
    case Style::title3:
        result.setPointSizeF(size * 1.3);
        break;
    case Style::headline:
        result.setBold(true);
        break;
    case Style::subheadline:
        result.setPointSizeF(size * 0.92);
        break;
    case Style::caption:
        result.setPointSizeF(size * 0.85);
        break;
    case Style::caption2:
        result.setPointSizeF(size * 0.8);
        break;
    }
    return result;
}

namespace {

// Somewhat above the 4.5 asked for, as the tones that readableOn makes.
constexpr double kWanted = ReadableColor::kWantedContrast;

// The hues the status colours are toned from.
const QColor kRed(0xFF, 0x3B, 0x30);
const QColor kOrange(0xFF, 0x95, 0x00);
const QColor kGreen(0x34, 0xC7, 0x59);
const QColor kBlue(0x00, 0x7A, 0xFF);

QColor onWindow(const QColor& ink, const QPalette& palette)
{
    return readableOn(ink, {palette.color(QPalette::Window), palette.color(QPalette::Base)});
}

} // namespace

QColor color(Tone tone, const QPalette& palette)
{
    QColor text = palette.color(QPalette::WindowText);
    if (tone == Tone::primary)
        return text;
    // Fainter by its alpha, so that it keeps its look on whatever it is drawn over; as faint as
    // the tone asks for, unless that no longer reads.
    const QList<QColor> behind{palette.color(QPalette::Window), palette.color(QPalette::Base)};
    for (float alpha = tone == Tone::secondary ? 0.62f : 0.38f; alpha < 1; alpha += 0.02f) {
        text.setAlphaF(alpha);
        bool reads = true;
        for (const QColor& background : behind)
            reads = reads && contrastRatio(tinted(background, text, 1), background) >= kWanted;
        if (reads)
            return text;
    }
    text.setAlphaF(1);
    return text;
}

QColor accent(const QPalette& palette)
{
    return palette.color(QPalette::Highlight);
}

double contrastRatio(const QColor& a, const QColor& b)
{
    return ReadableColor::contrastRatio(a, b);
}

QColor tinted(const QColor& behind, const QColor& tint, double opacity)
{
    return ReadableColor::tinted(behind, tint, opacity);
}

QColor readableOn(const QColor& ink, const QList<QColor>& behind)
{
    return ReadableColor::readableOn(ink, behind);
}

QColor accentText(const QPalette& palette)
{
    return onWindow(accent(palette), palette);
}

QColor accentFill(const QPalette& palette)
{
    return readableOn(accent(palette), {palette.color(QPalette::HighlightedText)});
}

QColor red(const QPalette& palette)
{
    return onWindow(kRed, palette);
}

QColor green(const QPalette& palette)
{
    return onWindow(kGreen, palette);
}

QColor blue(const QPalette& palette)
{
    return onWindow(kBlue, palette);
}

QColor orange(const QPalette& palette)
{
    return onWindow(kOrange, palette);
}

void apply(QWidget* widget, Style style, Tone tone)
{
    widget->setFont(font(style, QApplication::font()));
    setTextColor(widget, [tone](const QPalette& palette) { return color(tone, palette); });
}

void setTextColor(QWidget* widget, Tint colour, std::initializer_list<QPalette::ColorRole> roles)
{
    PaletteFollower::follow(widget, QStringLiteral("textColor"), [widget, colour = std::move(colour), roles = QList(roles)] {
        const QColor c = colour(PaletteFollower::inherited(widget));
        QPalette palette = widget->palette();
        for (QPalette::ColorRole role : roles)
            palette.setColor(role, c);
        widget->setPalette(palette);
    });
}

} // namespace quillmark::TextStyle
