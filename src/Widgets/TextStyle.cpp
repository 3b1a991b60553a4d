#include "Widgets/TextStyle.h"

#include "Widgets/PaletteFollower.h"

#include <QApplication>
#include <QList>
#include <QWidget>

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

} // namespace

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
