#pragma once

#include <QString>

class QBoxLayout;
class QLabel;
class QPushButton;
class QWidget;

namespace quillmark {

// Pieces the editor's two sheets share.
namespace SheetParts {

// The heading row: a LabeledField without a label, so that once the form's column is aligned
// (LabeledField::alignColumn) the title starts where the fields do.
void addHeading(QBoxLayout* column, const QString& title, QWidget* parent);

// The error under the fields, hidden until showError, which shows the whole message on as many
// lines of at most `width` as it needs.
QLabel* makeErrorLine(QWidget* parent);
void showError(QLabel* line, const QString& message, int width);

// Fixes the sheet's width and makes its height that of its content.
void fitHeight(QWidget* sheet, int width);

// A button that Return in a text field does not press; `prominent` gives it the accent style.
QPushButton* makeButton(const QString& text, bool prominent, QWidget* parent);

} // namespace SheetParts

} // namespace quillmark
