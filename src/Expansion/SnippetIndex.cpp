#include "Expansion/SnippetIndex.h"

#include "Expansion/TypingBuffer.h"
#include "Foundation/TextHelpers.h"

#include <algorithm>

namespace quillmark {

namespace {

bool isPrintableAscii(const QString& text)
{
    for (QChar c : text) {
        if (c.unicode() < 0x20 || c.unicode() >= 0x7F)
            return false;
    }
    return true;
}

std::uint64_t edgeKey(std::uint32_t node, std::uint32_t symbol)
{
    return (static_cast<std::uint64_t>(node) << 32) | symbol;
}

bool sameAbbreviations(const std::vector<SnippetRecord>& a, const std::vector<SnippetRecord>& b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](const SnippetRecord& x, const SnippetRecord& y) { return x.abbreviation == y.abbreviation; });
}

} // namespace

SnippetIndex::SnippetIndex(std::vector<SnippetRecord> records, const SnippetIndex* previous)
{
    m_records.reserve(records.size());
    for (SnippetRecord& record : records) {
        if (!record.abbreviation.isEmpty())
            m_records.push_back(std::move(record));
    }
    if (previous && sameAbbreviations(m_records, previous->m_records))
        m_trie = previous->m_trie;
    else
        m_trie = std::make_shared<const Trie>(m_records);
}

SnippetIndex::Trie::Trie(const std::vector<SnippetRecord>& records)
{
    characterCounts.reserve(records.size());
    terminal.push_back(kNone); // the root
    edges.reserve(records.size() * 4);
    firstByAbbreviation.reserve(static_cast<qsizetype>(records.size()));
    // From the last record to the first, each writing over the later ones: the first one stays.
    for (std::size_t index = records.size(); index-- > 0;)
        firstByAbbreviation.insert(records[index].abbreviation, index);

    QStringList characters;
    std::vector<std::uint32_t> symbolList;
    for (std::size_t index = 0; index < records.size(); ++index) {
        const QString& abbreviation = records[index].abbreviation;
        symbolList.clear();
        if (isPrintableAscii(abbreviation)) {
            // Every printable ASCII character is a user-perceived character of its own, already
            // composed: its code is its symbol.
            for (QChar c : abbreviation)
                symbolList.push_back(c.unicode());
        } else {
            characters = TextHelpers::graphemes(TextHelpers::nfc(abbreviation));
            for (const QString& character : characters)
                symbolList.push_back(internSymbol(character));
        }
        characterCounts.push_back(isPrintableAscii(abbreviation) ? abbreviation.size()
                                                                 : TextHelpers::graphemeCount(abbreviation));
        std::uint32_t node = 0;
        for (auto it = symbolList.rbegin(); it != symbolList.rend(); ++it) {
            // One look-up a character: no edge leads back to the root, so a child of 0 is a new one.
            std::uint32_t& child = edges[edgeKey(node, *it)];
            if (child == 0) {
                child = static_cast<std::uint32_t>(terminal.size());
                terminal.push_back(kNone);
            }
            node = child;
        }
        if (terminal[node] == kNone)
            terminal[node] = static_cast<std::uint32_t>(index);
    }
}

std::uint32_t SnippetIndex::Trie::internSymbol(const QString& character)
{
    if (character.size() == 1)
        return character.front().unicode();
    auto it = symbols.constFind(character);
    if (it != symbols.constEnd())
        return *it;
    const auto symbol = static_cast<std::uint32_t>(0x10000 + symbols.size());
    symbols.insert(character, symbol);
    return symbol;
}

std::uint32_t SnippetIndex::Trie::symbolOf(const QString& character) const
{
    if (character.size() == 1)
        return character.front().unicode();
    return symbols.value(character, kNone);
}

std::optional<SnippetIndex::Match> SnippetIndex::firstMatch(const TypingBuffer& buffer) const
{
    std::uint32_t best = kNone;
    std::uint32_t node = 0;
    const auto& characters = buffer.characters();
    for (auto it = characters.rbegin(); it != characters.rend(); ++it) {
        const std::uint32_t symbol = m_trie->symbolOf(it->composed);
        if (symbol == kNone)
            break;
        const auto edge = m_trie->edges.constFind(edgeKey(node, symbol));
        if (edge == m_trie->edges.constEnd())
            break;
        node = *edge;
        best = std::min(best, m_trie->terminal[node]);
    }
    if (best == kNone)
        return std::nullopt;
    return Match{best, m_trie->characterCounts[best]};
}

std::optional<QString> SnippetIndex::lookupText(const QString& name) const
{
    const auto it = m_trie->firstByAbbreviation.constFind(name);
    if (it == m_trie->firstByAbbreviation.constEnd())
        return std::nullopt;
    return m_records[*it].expandedText;
}

std::optional<std::size_t> SnippetIndex::naiveFirstMatch(const std::vector<SnippetRecord>& records,
                                                         const QString& bufferText)
{
    for (std::size_t i = 0; i < records.size(); ++i) {
        if (TextHelpers::hasGraphemeSuffix(bufferText, records[i].abbreviation))
            return i;
    }
    return std::nullopt;
}

} // namespace quillmark
