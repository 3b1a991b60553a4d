#pragma once

#include <QString>
#include <QStringList>

class QWidget;

namespace quillmark::test {

// What a laid-out window hides of what it means to show, one line per fault, each naming the
// widget ("class objectName: what"); empty when everything shows whole:
// - a widget that reaches past the part of its window that can be seen: past an ancestor's edge,
//   or, inside a scrolling area, past its left or right edge (scrolling up and down is fine);
// - two widgets that a layout places side by side and that overlap, one running under the other;
// - a one-line label too narrow for its text, a wrapped label too short for its lines, a button
//   too narrow for its label;
// - a window larger than the available area of its screen, or (a dialog) too narrow for a title
//   bar to show its title, with the application's name that follows it there, in bold.
// Labels that shorten their text on purpose (in the middle, with an ellipsis and a tool tip) are
// not faults. The insides of fields, lists and pickers are theirs to scroll and are not looked at.
QStringList layoutFaults(QWidget* window);

// What a title bar shows for a window titled `title`: the title, a dash, the application's name
// (unless the title ends with it).
QString titleBarText(const QString& title);

// The room a window manager's title bar leaves for the title: the window's width less its
// buttons. A dialog whose title does not fit there shows it cut in the middle.
int titleRoom(int windowWidth);

} // namespace quillmark::test
