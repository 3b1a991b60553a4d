#include "Editor/EditorStyle.h"

#include "Store/CategoryColor.h"
#include "Widgets/PaletteFollower.h"
#include "Widgets/SymbolGlyph.h"
#include "Widgets/SymbolIcon.h"
#include "Widgets/TextStyle.h"

#include <QAbstractButton>

#include <QFontDatabase>
#include <QHash>
#include <QIcon>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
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
    case Font::caption2:
        font.setPointSizeF(size * 0.78);
        break;
    case Font::monospacedCaption:
        font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
        font.setPointSizeF(size * 0.85);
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

QColor buttonText(const QPalette& palette)
{
    return palette.color(QPalette::ButtonText);
}

QColor categoryColor(const std::optional<QString>& colorHex, const QPalette& palette)
{
    if (colorHex) {
        if (const std::optional<SRGBColor> color = colorFromHex(*colorHex))
            return QColor::fromRgbF(float(color->red), float(color->green), float(color->blue));
    }
    return accent(palette);
}

bool hasSymbol(const QString& symbolName)
{
    return !SymbolIcon::icon(symbolName).isNull() || SymbolGlyph::canPaint(symbolName);
}

QIcon symbolIcon(const QString& symbolName, const QColor& color)
{
    // Painted once for each symbol and ink: every editor pane opened (each selection in the
    // library) shows the same twenty-odd symbols, and painting their six sizes and modes anew was
    // a good part of what opening one cost.
    thread_local QHash<QPair<QString, QRgb>, QIcon> painted;
    const QPair<QString, QRgb> key(symbolName, color.rgba());
    if (const auto found = painted.constFind(key); found != painted.cend())
        return *found;
    const bool themed = !SymbolIcon::icon(symbolName).isNull();
    if (!themed && !SymbolGlyph::canPaint(symbolName))
        return {};
    QIcon& icon = painted[key];
    for (int side : {16, 32, 48}) {
        for (QIcon::Mode mode : {QIcon::Normal, QIcon::Disabled}) {
            QColor ink = color;
            if (mode == QIcon::Disabled)
                ink.setAlphaF(ink.alphaF() * 0.35);
            if (themed) {
                icon.addPixmap(SymbolIcon::tinted(symbolName, side, ink), mode);
                continue;
            }
            QPixmap pixmap(side, side);
            pixmap.fill(Qt::transparent);
            QPainter painter(&pixmap);
            SymbolGlyph::paint(painter, QRectF(0, 0, side, side), symbolName, ink);
            painter.end();
            icon.addPixmap(pixmap, mode);
        }
    }
    return icon;
}

bool setSymbolIcon(QAbstractButton* button, const QString& symbolName, Tint tint)
{
    if (!hasSymbol(symbolName))
        return false;
    PaletteFollower::follow(button, QStringLiteral("symbol"), [=] { button->setIcon(symbolIcon(symbolName, tint(button->palette()))); });
    return true;
}

void setSymbolPixmap(QLabel* label, const QString& symbolName, int side, Tint tint)
{
    PaletteFollower::follow(label, QStringLiteral("symbol"),
                            [=] { label->setPixmap(symbolIcon(symbolName, tint(label->palette())).pixmap(side, side)); });
}

QLabel* plainLabel(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    return label;
}

void setTextColor(QWidget* widget, Tint tint)
{
    TextStyle::setTextColor(widget, std::move(tint), {QPalette::WindowText, QPalette::ButtonText, QPalette::Text});
}

void setTextColor(QWidget* widget, const QColor& color)
{
    setTextColor(widget, [color](const QPalette&) { return color; });
}

} // namespace quillmark::EditorStyle
