#pragma once

#include "Widgets/Tint.h"

#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <QString>

class QAbstractButton;
class QLabel;

namespace quillmark {

// Icons named by the symbol names the interface uses ("gear", "trash", "plus"...), found in the
// desktop's icon theme, with the Adwaita theme as the fallback. A symbol without any icon gives a
// null icon and the control shows its text alone. The theme's one-colour (symbolic) icons are
// drawn in the application palette's text colour (the highlighted-text colour for a selected item,
// the disabled text colour for a disabled one), so they stay legible on a dark palette.
namespace SymbolIcon {

QIcon icon(const QString& symbolName);

// The symbol drawn in one colour, `size` points square, as the symbols of the interface are shown
// on any background (the theme's symbolic icons are dark grey, unreadable on a dark palette).
// A null pixmap when the symbol has no icon.
QPixmap tinted(const QString& symbolName, int size, const QColor& color, qreal devicePixelRatio = 1.0);

// The symbol shown on a button or label in the colour `tint` makes of the widget's palette, drawn
// again whenever that palette changes. False, and nothing shown, when the symbol has no icon.
bool showTinted(QAbstractButton* button, const QString& symbolName, int size, Tint tint);
bool showTinted(QLabel* label, const QString& symbolName, int size, Tint tint);

} // namespace SymbolIcon

} // namespace quillmark
