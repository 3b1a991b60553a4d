#pragma once

#include <QColor>
#include <QFont>
#include <QPalette>
#include <QString>

#include <optional>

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
// The two warning colours of the abbreviation check.
QColor red();
QColor orange();
// A category's colour text as a colour; the accent colour when it is missing or not a colour.
QColor categoryColor(const std::optional<QString>& colorHex, const QPalette& palette);

// A symbol ("bold", "link", "wand.and.stars"...) drawn in `color`: the icon theme's symbolic icon
// recoloured, so that it reads on light and dark palettes alike, or our own drawing of it; a null
// icon when there is neither. Disabled, it is drawn faded.
QIcon symbolIcon(const QString& symbolName, const QColor& color);

// A label showing a value or a fixed text verbatim: never interpreted as markup.
QLabel* plainLabel(const QString& text, QWidget* parent);
void setTextColor(QWidget* widget, const QColor& color);

} // namespace EditorStyle

} // namespace quillmark
