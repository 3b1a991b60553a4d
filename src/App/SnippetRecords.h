#pragma once

#include "App/ShellServices.h"

#include <vector>

namespace quillmark {

// Turns the active snippets, in fetch order, into the engine's records: a snippet needs a
// non-empty abbreviation and a body (an empty body counts); RTF travels only with rich text.
std::vector<SnippetRecord> makeSnippetRecords(const std::vector<StoredSnippet>& snippets);

} // namespace quillmark
