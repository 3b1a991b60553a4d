#include "Editor/EditorStyle.h"

#include "Store/CategoryColor.h"

#include <QFontDatabase>
#include <QLabel>
#include <QWidget>

namespace quillmark::EditorStyle {

QFont font(Font style, const QFont& base)
{
    QFont font = base;
    const double size = base.pointSizeF() > 0 ? base.pointSizeF() : 10.0;
    switch (style) {
    case Font::body:
        break;
    case Font::monospacedBody:
        font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
        font.setPointSizeF(size);
        break;
    case Font::headline:
        font.setBold(true);
        break;
    case Font::subheadline:
        font.setPointSizeF(size * 0.92);
        break;
    case Font::caption:
        font.setPointSizeF(size * 0.85);
        break;
    case Font::captionBold:
        font.setPointSizeF(size * 0.85);
        font.setBold(true);
        break;
    case Font::title2Bold:
        font.setPointSizeF(size * 1.4);
        font.setBold(true);
        break;
    }
    return font;
}

QColor secondary(const QPalette& palette)
{
    QColor color = palette.color(QPalette::WindowText);
    color.setAlphaF(0.6);
    return color;
}

QColor accent(const QPalette& palette)
{
    return palette.color(QPalette::Highlight);
}

QColor red()
{
    return QColor(0xE0, 0x2E, 0x24);
}

QColor orange()
{
    return QColor(0xE8, 0x83, 0x00);
}

QColor categoryColor(const std::optional<QString>& colorHex, const QPalette& palette)
{
    if (colorHex) {
        if (const std::optional<SRGBColor> color = colorFromHex(*colorHex))
            return QColor::fromRgbF(float(color->red), float(color->green), float(color->blue));
    }
    return accent(palette);
}

QLabel* plainLabel(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    return label;
}

void setTextColor(QWidget* widget, const QColor& color)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, color);
    palette.setColor(QPalette::ButtonText, color);
    palette.setColor(QPalette::Text, color);
    widget->setPalette(palette);
}

} // namespace quillmark::EditorStyle
