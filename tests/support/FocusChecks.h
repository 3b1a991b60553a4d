#pragma once

#include <QStringList>

class QWidget;

namespace quillmark::test {

// The least contrast a mark of a control (its focus ring, a switch's track and knob) reaches
// against what it is drawn on.
inline constexpr double kMarkContrast = 3.0;

// Where a window does not show the keyboard's focus: each control that Tab stops at, given the
// focus as Tab gives it, must be surrounded on every side by pixels that, against what they
// showed before it had the focus, read at kMarkContrast or more. One line per fault ("class
// objectName: what"); empty when every control shows it. The window must be shown.
QStringList focusFaults(QWidget* window);

// The controls that Tab stops at in the window, in order.
QList<QWidget*> focusStops(QWidget* window);

} // namespace quillmark::test
