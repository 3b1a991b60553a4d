#pragma once

#include "Widgets/Tint.h"

#include <QColor>
#include <QFont>
#include <QPalette>
#include <QString>

#include <optional>

class QAbstractButton;
class QIcon;
class QLabel;
class QWidget;

namespace quillmark {

// The text styles and colours of the editor's forms, derived from the application font and the
// widget's palette so that they follow the desktop's settings.
namespace EditorStyle {

enum class Font { body, monospacedBody, headline, subheadline, caption, captionBold, caption2, monospacedCaption, title2Bold };

QFont font(Font style, const QFont& base);
QColor secondary(const QPalette& palette);
QColor accent(const QPalette& palette);
QColor buttonText(const QPalette& palette);
// A category's colour text as a colour; the accent colour when it is missing or not a colour.
QColor categoryColor(const std::optional<QString>& colorHex, const QPalette& palette);

// A symbol ("bold", "link", "wand.and.stars"...) drawn in `color`: the icon theme's symbolic icon
// recoloured, so that it reads on light and dark palettes alike, or our own drawing of it; a null
// icon when there is neither. Disabled, it is drawn faded.
QIcon symbolIcon(const QString& symbolName, const QColor& color);
// Whether symbolIcon() has an icon for the symbol.
bool hasSymbol(const QString& symbolName);
// The symbol on a button, or on a label `side` pixels square, in the colour `tint` makes of the
// widget's palette and drawn again whenever that palette changes. On a button, false and no icon
// when there is no such symbol.
bool setSymbolIcon(QAbstractButton* button, const QString& symbolName, Tint tint);
void setSymbolPixmap(QLabel* label, const QString& symbolName, int side, Tint tint);

// A label showing a value or a fixed text verbatim: never interpreted as markup.
QLabel* plainLabel(const QString& text, QWidget* parent);
// The text colour `tint` makes of the palette around the widget, following its changes; or a fixed
// one. Either replaces the colour set before, also a text style's tone.
void setTextColor(QWidget* widget, Tint tint);
void setTextColor(QWidget* widget, const QColor& color);

} // namespace EditorStyle

} // namespace quillmark
