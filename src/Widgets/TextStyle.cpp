#include "Widgets/TextStyle.h"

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

// Somewhat above the 4.5 asked for: the rounding of a colour to 8 bits and the antialiased
// edges of thin strokes at small sizes must not undo it.
constexpr double kWanted = kReadableContrast + 0.5;

double relativeLuminance(const QColor& color)
{
    const auto channel = [](float value) {
        return value <= 0.03928 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
    };
    const QColor rgb = color.toRgb();
    return 0.2126 * channel(rgb.redF()) + 0.7152 * channel(rgb.greenF()) + 0.0722 * channel(rgb.blueF());
}

double worstContrast(const QColor& ink, const QList<QColor>& behind)
{
    double worst = 21;
    for (const QColor& background : behind)
        worst = std::min(worst, contrastRatio(ink, background));
    return worst;
}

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
    const double la = relativeLuminance(a);
    const double lb = relativeLuminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor tinted(const QColor& behind, const QColor& tint, double opacity)
{
    const double amount = opacity * tint.alphaF();
    const QColor from = behind.toRgb();
    const QColor to = tint.toRgb();
    return QColor::fromRgbF(float(from.redF() + (to.redF() - from.redF()) * amount),
                            float(from.greenF() + (to.greenF() - from.greenF()) * amount),
                            float(from.blueF() + (to.blueF() - from.blueF()) * amount));
}

QColor readableOn(const QColor& ink, const QList<QColor>& behind)
{
    if (behind.isEmpty())
        return ink;
    const QColor start = tinted(behind.front(), ink, 1);
    if (worstContrast(start, behind) >= kWanted)
        return start;
    float hue = 0, saturation = 0, lightness = 0;
    start.getHslF(&hue, &saturation, &lightness);
    const auto at = [&](float l) { return QColor::fromHslF(std::max(hue, 0.0f), saturation, l); };
    // The nearer of the two ways that reads: lighter (towards white) or darker (towards black).
    std::optional<float> best;
    for (const float end : {1.0f, 0.0f}) {
        if (worstContrast(at(end), behind) < kWanted)
            continue;
        float fails = lightness;
        float reads = end;
        for (int step = 0; step < 24; ++step) {
            const float middle = (fails + reads) / 2;
            (worstContrast(at(middle), behind) >= kWanted ? reads : fails) = middle;
        }
        if (!best || std::abs(reads - lightness) < std::abs(*best - lightness))
            best = reads;
    }
    if (best)
        return at(*best).toRgb();
    // Nothing of this hue reads on all of them: the end that comes nearest.
    return worstContrast(Qt::white, behind) >= worstContrast(Qt::black, behind) ? QColor(Qt::white) : QColor(Qt::black);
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
