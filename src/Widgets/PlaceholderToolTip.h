#pragma once

class QLineEdit;

namespace quillmark {

// A field's prompt ("e.g. Monthly Report Email") is shortened with an ellipsis when the field is
// narrower than it; while the field is empty and that is so, hovering it shows the whole prompt.
namespace PlaceholderToolTip {

void install(QLineEdit* field);
// Whether the field, as it is now, shows its prompt shortened.
bool isCut(const QLineEdit* field);

} // namespace PlaceholderToolTip

} // namespace quillmark
