#include "App/SnippetRecords.h"

namespace quillmark {

std::vector<SnippetRecord> makeSnippetRecords(std::vector<StoredSnippet> snippets)
{
    std::vector<SnippetRecord> records;
    records.reserve(snippets.size());
    for (StoredSnippet& snippet : snippets) {
        if (!snippet.abbreviation || snippet.abbreviation->isEmpty())
            continue;
        if (!snippet.expandedText)
            continue;
        SnippetRecord record;
        record.abbreviation = std::move(*snippet.abbreviation);
        record.expandedText = std::move(*snippet.expandedText);
        record.isRichText = snippet.isRichText;
        if (snippet.isRichText)
            record.rtfData = std::move(snippet.expandedTextRTF);
        records.push_back(std::move(record));
    }
    return records;
}

} // namespace quillmark
