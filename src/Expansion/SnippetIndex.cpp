#include "Expansion/SnippetIndex.h"

#include "Expansion/TypingBuffer.h"
#include "Foundation/TextHelpers.h"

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

} // namespace

SnippetIndex::SnippetIndex(std::vector<SnippetRecord> records)
{
    m_records.reserve(records.size());
    for (SnippetRecord& record : records) {
        if (!record.abbreviation.isEmpty())
            m_records.push_back(std::move(record));
    }
    m_characterCounts.reserve(m_records.size());
    m_terminal.push_back(kNone); // the root
    m_edges.reserve(m_records.size() * 4);
    m_firstByAbbreviation.reserve(static_cast<qsizetype>(m_records.size()));
    // From the last record to the first, each writing over the later ones: the first one stays.
    for (std::size_t index = m_records.size(); index-- > 0;)
        m_firstByAbbreviation.insert(m_records[index].abbreviation, index);

    QStringList characters;
    std::vector<std::uint32_t> symbols;
    for (std::size_t index = 0; index < m_records.size(); ++index) {
        const QString& abbreviation = m_records[index].abbreviation;
        symbols.clear();
        if (isPrintableAscii(abbreviation)) {
            // Every printable ASCII character is a user-perceived character of its own, already
            // composed: its code is its symbol.
            for (QChar c : abbreviation)
                symbols.push_back(c.unicode());
        } else {
            characters = TextHelpers::graphemes(TextHelpers::nfc(abbreviation));
            for (const QString& character : characters)
                symbols.push_back(internSymbol(character));
        }
        m_characterCounts.push_back(isPrintableAscii(abbreviation) ? abbreviation.size()
                                                                   : TextHelpers::graphemeCount(abbreviation));
        std::uint32_t node = 0;
        for (auto it = symbols.rbegin(); it != symbols.rend(); ++it) {
            // One look-up a character: no edge leads back to the root, so a child of 0 is a new one.
            std::uint32_t& child = m_edges[edgeKey(node, *it)];
            if (child == 0) {
                child = static_cast<std::uint32_t>(m_terminal.size());
                m_terminal.push_back(kNone);
            }
            node = child;
        }
        if (m_terminal[node] == kNone)
            m_terminal[node] = static_cast<std::uint32_t>(index);
    }
}

std::uint32_t SnippetIndex::internSymbol(const QString& character)
{
    if (character.size() == 1)
        return character.front().unicode();
    auto it = m_symbols.constFind(character);
    if (it != m_symbols.constEnd())
        return *it;
    const auto symbol = static_cast<std::uint32_t>(0x10000 + m_symbols.size());
    m_symbols.insert(character, symbol);
    return symbol;
}

std::uint32_t SnippetIndex::symbolOf(const QString& character) const
{
    if (character.size() == 1)
        return character.front().unicode();
    return m_symbols.value(character, kNone);
}

std::optional<SnippetIndex::Match> SnippetIndex::firstMatch(const TypingBuffer& buffer) const
{
    std::uint32_t best = kNone;
    std::uint32_t node = 0;
    const auto& characters = buffer.characters();
    for (auto it = characters.rbegin(); it != characters.rend(); ++it) {
        const std::uint32_t symbol = symbolOf(it->composed);
        if (symbol == kNone)
            break;
        const auto edge = m_edges.constFind(edgeKey(node, symbol));
        if (edge == m_edges.constEnd())
            break;
        node = *edge;
        best = std::min(best, m_terminal[node]);
    }
    if (best == kNone)
        return std::nullopt;
    return Match{best, m_characterCounts[best]};
}

std::optional<QString> SnippetIndex::lookupText(const QString& name) const
{
    const auto it = m_firstByAbbreviation.constFind(name);
    if (it == m_firstByAbbreviation.constEnd())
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
