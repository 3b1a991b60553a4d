#pragma once

#include <Qt>

class QFrame;
class QWidget;

namespace quillmark {

// A thin line between the parts of a pane (horizontal), or between groups of a bar (vertical).
QFrame* makeDivider(QWidget* parent, Qt::Orientation orientation = Qt::Horizontal);

} // namespace quillmark
