#pragma once

#include <QColor>
#include <QIcon>

namespace quillmark {

// The shell's own icons: the application icon (a resource) and the small symbols of the tray
// window, drawn in the colour the caller gives so that they follow the palette.
namespace ShellIcons {

enum class Symbol { TextCursor, Grid, Gear, Power, Warning };

QIcon applicationIcon();
// The application icon's SVG file, a resource, for what copies it out (the menu entry's icon).
QString applicationIconFile();
QIcon symbol(Symbol symbol, const QColor& color);

} // namespace ShellIcons
} // namespace quillmark
