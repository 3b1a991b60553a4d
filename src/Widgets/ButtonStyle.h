#pragma once

#include <QString>

class QPushButton;

namespace quillmark {

// The two looks a push button can take beside the plain one.
namespace ButtonStyle {

// The prominent style: filled with the accent colour, the label and the optional symbol in the
// highlighted-text colour.
void makeProminent(QPushButton* button, const QString& symbol = {});
// The destructive style: a bordered button whose label is drawn in red.
void makeDestructive(QPushButton* button);

} // namespace ButtonStyle

} // namespace quillmark
