#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace quillmark {

// The rules of the macro picker's two input sections, apart from the widgets.
namespace MacroPickerModel {

// How many nested-snippet suggestions are listed at most.
inline constexpr int kMaximumSuggestions = 5;

// A "}" would end the macro it is typed into, so the picker's fields never hold one.
QString withoutClosingBraces(const QString& text);

// "{fill:" + the trimmed label + "}", or "{fill:Value}" for a blank label.
QString fillInMacro(const QString& label);
// "{snippet:" + the trimmed abbreviation + "}" in its own letter case; none for a blank one.
std::optional<QString> nestedSnippetMacro(const QString& abbreviation);

// Whether one of `abbreviations` (those of the snippets that can be nested) equals the trimmed
// field text, ignoring case.
bool exactMatch(const QString& fieldText, const QStringList& abbreviations);
// The abbreviations that contain the trimmed field text, ignoring case, in ascending order of
// their Unicode scalar values after canonical normalisation, at most kMaximumSuggestions of them.
// Equal abbreviations of two snippets are both listed.
QStringList suggestions(const QString& fieldText, const QStringList& abbreviations);

} // namespace MacroPickerModel

} // namespace quillmark
