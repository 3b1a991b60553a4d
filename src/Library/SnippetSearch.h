#pragma once

#include <QString>

#include <optional>

namespace quillmark {

// The library's search rule: a snippet stays listed when its title, abbreviation or plain body,
// lower-cased, contains the lower-cased search text. The search text is taken as typed (a run of
// spaces is a search for spaces); absent fields never match.
namespace SnippetSearch {

// Full Unicode lower-casing, independent of the user's locale.
QString lowercased(const QString& text);

// True when `searchText` is empty, i.e. the search keeps every snippet.
inline bool keepsEverything(const QString& searchText) { return searchText.isEmpty(); }

// `needle` must already be lowercased().
bool matches(const QString& needle, const std::optional<QString>& title,
             const std::optional<QString>& abbreviation, const std::optional<QString>& expandedText);

} // namespace SnippetSearch

} // namespace quillmark
