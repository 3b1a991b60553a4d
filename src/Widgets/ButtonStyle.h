#pragma once

#include <QList>
#include <QString>

class QAbstractButton;
class QPushButton;

namespace quillmark {

// The looks a button can take beside the plain one.
namespace ButtonStyle {

// The prominent style: filled with the accent colour, the label and the optional symbol in the
// highlighted-text colour. Disabled, it is still drawn as a button (a faint fill inside an
// outline, the label in the disabled text colour), never as bare text.
void makeProminent(QPushButton* button, const QString& symbol = {});
// The destructive style: a bordered button whose label is drawn in red.
void makeDestructive(QPushButton* button);
// Checkable buttons side by side as one segmented picker: a faint track with the selected
// segment raised out of it, in a light palette as in a dark one.
void makeSegments(const QList<QAbstractButton*>& segments);

} // namespace ButtonStyle

} // namespace quillmark
