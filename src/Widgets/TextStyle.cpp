#include "Widgets/TextStyle.h"

#include "Widgets/PaletteFollower.h"

#include <QApplication>
#include <QList>
#include <QWidget>

#include <algorithm>
#include <cmath>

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

QColor color(Tone tone, const QPalette& palette)
{
    QColor text = palette.color(QPalette::WindowText);
    switch (tone) {
    case Tone::primary:
        return text;
    case Tone::secondary:
        text.setAlphaF(0.62);
        return text;
    case Tone::tertiary:
        text.setAlphaF(0.38);
        return text;
    }
    return text;
}

QColor accent(const QPalette& palette)
{
    return palette.color(QPalette::Highlight);
}

namespace {

bool isDark(const QPalette& palette)
{
    return palette.color(QPalette::Window).lightnessF() < 0.5;
}

double relativeLuminance(const QColor& color)
{
    const auto channel = [](float value) {
        return value <= 0.03928 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
    };
    const QColor rgb = color.toRgb();
    return 0.2126 * channel(rgb.redF()) + 0.7152 * channel(rgb.greenF()) + 0.0722 * channel(rgb.blueF());
}

QColor mixed(const QColor& from, const QColor& to, double amount)
{
    return QColor::fromRgbF(float(from.redF() + (to.redF() - from.redF()) * amount),
                            float(from.greenF() + (to.greenF() - from.greenF()) * amount),
                            float(from.blueF() + (to.blueF() - from.blueF()) * amount));
}

} // namespace

double contrastRatio(const QColor& a, const QColor& b)
{
    const double la = relativeLuminance(a);
    const double lb = relativeLuminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor accentText(const QPalette& palette)
{
    // A little above the 4.5 asked for, so the rounding of a colour to 8 bits cannot undo it.
    constexpr double kWanted = 4.6;
    const QColor window = palette.color(QPalette::Window);
    const QColor base = palette.color(QPalette::Base);
    const auto worst = [&](const QColor& text) { return std::min(contrastRatio(text, window), contrastRatio(text, base)); };
    const QColor start = accent(palette).toRgb();
    if (worst(start) >= kWanted)
        return start;
    // Away from the backgrounds: lighter on a dark window, darker on a light one.
    const QColor end = isDark(palette) ? QColor(Qt::white) : QColor(Qt::black);
    for (int step = 1; step <= 20; ++step) {
        const QColor candidate = mixed(start, end, step / 20.0);
        if (worst(candidate) >= kWanted)
            return candidate;
    }
    return end;
}

QColor red(const QPalette& palette)
{
    return isDark(palette) ? QColor(0xFF, 0x5A, 0x50) : QColor(0xE0, 0x2E, 0x24);
}

QColor green(const QPalette& palette)
{
    return isDark(palette) ? QColor(0x30, 0xD1, 0x58) : QColor(0x34, 0xC7, 0x59);
}

QColor blue(const QPalette& palette)
{
    return isDark(palette) ? QColor(0x0A, 0x84, 0xFF) : QColor(0x00, 0x7A, 0xFF);
}

QColor orange(const QPalette& palette)
{
    return isDark(palette) ? QColor(0xFF, 0xA0, 0x30) : QColor(0xE8, 0x83, 0x00);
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
