#pragma once

#include "Widgets/TextStyle.h"

#include <QString>

class QHBoxLayout;
class QLabel;
class QWidget;

namespace quillmark {

// The texts of the settings pages that lay themselves out as columns of small sections.
namespace SettingsText {

// A literal text of the page in the caption font, with its inline Markdown styling.
QLabel* caption(const QString& literal, QWidget* parent, TextStyle::Tone tone = TextStyle::Tone::secondary);
// A literal text with one value inserted between two literal parts: the parts are styled, the value
// is shown as it is.
QString withValue(const QString& before, const QString& value, const QString& after);
// A text built from values, shown exactly as it is (never as markup).
QLabel* plain(const QString& text, QWidget* parent, TextStyle::Tone tone = TextStyle::Tone::primary);
// A section or group title: the caption font made bold, the secondary style, upper case.
QLabel* groupTitle(const QString& title, QWidget* parent);
// A divider with `padding` pixels above and below it.
QWidget* paddedDivider(int padding, QWidget* parent);
// A row that gives the control the width there is, up to `maxWidth`, at the leading edge.
QHBoxLayout* leading(QWidget* control, int maxWidth);

} // namespace SettingsText

} // namespace quillmark
