#pragma once

#include "Widgets/Tint.h"

#include <QColor>
#include <QList>
#include <QString>

class QAbstractButton;
class QPushButton;

namespace quillmark {

// The looks a button can take beside the plain one.
namespace ButtonStyle {

// The prominent style: filled with the accent colour (toned so that the label reads on it), the label and the optional symbol in the
// highlighted-text colour. Disabled, it is still drawn as a button (a faint fill inside an
// outline, the label in the disabled text colour), never as bare text.
void makeProminent(QPushButton* button, const QString& symbol = {});
// The destructive style: a bordered button whose label is drawn in red.
void makeDestructive(QPushButton* button);
// Draws the button's label in the colour `ink` makes of the palette around it, toned to read on
// the face the widget style paints behind the label, now and after every change of the palette.
void setLabelColor(QPushButton* button, Tint ink);
// The colours the button's style paints behind its label, at rest and under the mouse.
QList<QColor> faceColors(const QPushButton* button, const QPalette& palette);
// Checkable buttons side by side as one segmented picker: a faint track with the selected
// segment raised out of it, in a light palette as in a dark one.
void makeSegments(const QList<QAbstractButton*>& segments);

} // namespace ButtonStyle

} // namespace quillmark
