#include "App/SnippetRecords.h"

namespace quillmark {

std::vector<SnippetRecord> makeSnippetRecords(const std::vector<StoredSnippet>& snippets)
{
    std::vector<SnippetRecord> records;
    records.reserve(snippets.size());
    for (const StoredSnippet& snippet : snippets) {
        if (!snippet.abbreviation || snippet.abbreviation->isEmpty())
            continue;
        if (!snippet.expandedText)
            continue;
        SnippetRecord record;
        record.abbreviation = *snippet.abbreviation;
        record.expandedText = *snippet.expandedText;
        record.isRichText = snippet.isRichText;
        if (snippet.isRichText)
            record.rtfData = snippet.expandedTextRTF;
        records.push_back(std::move(record));
    }
    return records;
}

} // namespace quillmark
