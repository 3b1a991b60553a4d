#pragma once

#include <QStringList>

class QWidget;

namespace quillmark::test {

// The room a button's label keeps from its sides, at the least.
inline constexpr int kButtonSideRoom = 8;

// The buttons of a laid-out window whose label comes nearer than kButtonSideRoom to a side of the
// button, as drawn: one line each ("class objectName \"label\": what"). Flat buttons (links,
// symbols) have no sides to keep from and are left out.
QStringList crampedButtons(QWidget* window);

} // namespace quillmark::test
