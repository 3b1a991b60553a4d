#pragma once

#include "App/ShellServices.h"

#include <vector>

namespace quillmark {

// Turns the active snippets, in fetch order, into the engine's records: a snippet needs a
// non-empty abbreviation and a body (an empty body counts); RTF travels only with rich text.
// The texts are moved, not copied: with 100,000 snippets each copy and each release of the list
// touched every text's storage once more, after every save.
std::vector<SnippetRecord> makeSnippetRecords(std::vector<StoredSnippet> snippets);

} // namespace quillmark
