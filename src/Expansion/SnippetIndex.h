#pragma once

#include "Expansion/SnippetRecord.h"

#include <QHash>
#include <QString>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace quillmark {

class TypingBuffer;

// An immutable list of snippet records with what matching needs: a trie over the reversed
// abbreviations in canonically composed user-perceived characters, each terminal keeping the
// smallest list index, so that the first record in list order whose abbreviation ends the typing
// buffer is found in time independent of the number of records.
class SnippetIndex {
public:
    // Keeps the records' order; records with an empty abbreviation are left out. What matching
    // reads depends only on the abbreviations in their order: where they are those of `previous`
    // (a save that changed a title or a body), it is shared with `previous` rather than built again.
    explicit SnippetIndex(std::vector<SnippetRecord> records = {}, const SnippetIndex* previous = nullptr);

    const std::vector<SnippetRecord>& records() const { return m_records; }

    struct Match {
        std::size_t index = 0; // into records()
        qsizetype characterCount = 0; // of the abbreviation, in user-perceived characters
    };
    // The first record whose abbreviation is a suffix of the buffer, compared case-sensitively in
    // whole user-perceived characters under canonical equivalence, with no word boundary.
    std::optional<Match> firstMatch(const TypingBuffer& buffer) const;

    // The plain body of the first record whose abbreviation equals `name` exactly.
    std::optional<QString> lookupText(const QString& name) const;

    // The same answer as firstMatch, by testing every record in turn: the reference the index is
    // measured and checked against.
    static std::optional<std::size_t> naiveFirstMatch(const std::vector<SnippetRecord>& records,
                                                      const QString& bufferText);

private:
    static constexpr std::uint32_t kNone = UINT32_MAX;

    // Everything built from the abbreviations; immutable once built.
    struct Trie {
        explicit Trie(const std::vector<SnippetRecord>& records);

        std::uint32_t symbolOf(const QString& composedCharacter) const;
        std::uint32_t internSymbol(const QString& composedCharacter);

        std::vector<qsizetype> characterCounts;
        // Per trie node: the smallest index of a record whose reversed abbreviation ends there.
        std::vector<std::uint32_t> terminal;
        // (node << 32 | symbol) to child node. Qt's hash keeps its entries in blocks rather than
        // one allocation each: with 100,000 snippets the index is rebuilt after every save on the
        // main thread, and building and freeing half a million nodes one by one took over half a
        // second.
        QHash<std::uint64_t, std::uint32_t> edges;
        // Characters that are not one UTF-16 unit get symbols from 0x10000 on.
        QHash<QString, std::uint32_t> symbols;
        QHash<QString, std::size_t> firstByAbbreviation;
    };

    std::vector<SnippetRecord> m_records;
    std::shared_ptr<const Trie> m_trie;
};

} // namespace quillmark
