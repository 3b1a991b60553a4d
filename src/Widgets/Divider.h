#pragma once

class QFrame;
class QWidget;

namespace quillmark {

// A thin horizontal line between the parts of a pane.
QFrame* makeDivider(QWidget* parent);

} // namespace quillmark
