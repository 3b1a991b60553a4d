#include "Library/SnippetSearchIndex.h"

#include "Library/SnippetSearch.h"
#include "Store/SnippetEntity.h"

#include <QByteArrayView>

#include <algorithm>
#include <numeric>

namespace quillmark {

namespace {

// Enough for a few words typed and taken back letter by letter.
constexpr std::size_t kRememberedSearches = 24;

bool fitsLatin1(const QString& text)
{
    return std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() <= 0xFF; });
}

} // namespace

quint64 SnippetSearchIndex::characterBits(QStringView text)
{
    quint64 bits = 0;
    for (QChar c : text) {
        // Letters and digits of ASCII each have a bit of their own.
        const quint32 unit = c.unicode();
        bits |= quint64(1) << ((unit < 0x80 ? unit : unit * 0x9E3779B1u >> 7) & 63);
    }
    return bits;
}

std::vector<SnippetEntity*> SnippetSearchIndex::filter(const std::vector<SnippetEntity*>& base, const QString& searchText)
{
    if (SnippetSearch::keepsEverything(searchText))
        return base;
    if (base != m_base)
        takeList(base);
    Needle needle{SnippetSearch::lowercased(searchText), std::nullopt, 0};
    if (fitsLatin1(needle.text))
        needle.latin1 = needle.text.toLatin1();
    needle.characters = characterBits(needle.text);

    std::vector<std::uint32_t> found;
    const Remembered* narrowest = nullptr;
    for (const Remembered& earlier : m_remembered) {
        if (earlier.needle == needle.text) {
            found = earlier.found;
            narrowest = &earlier;
            break;
        }
        // A longer search text finds only what a text it contains found.
        if ((!narrowest || earlier.needle.size() > narrowest->needle.size()) && needle.text.contains(earlier.needle))
            narrowest = &earlier;
    }
    if (!narrowest || narrowest->needle != needle.text) {
        const auto test = [&](std::uint32_t i) {
            Entry& entry = *m_aligned[i];
            const SnippetEntity& snippet = *m_base[i];
            const bool title = refresh(entry.title, snippet.title());
            const bool abbreviation = refresh(entry.abbreviation, snippet.abbreviation());
            const bool body = refresh(entry.body, snippet.expandedText());
            if (((entry.title.characters | entry.abbreviation.characters | entry.body.characters) & needle.characters) != needle.characters)
                return false;
            // In the rule's order, stopping at the first field that holds the needle.
            return (title && contains(entry.title, needle)) || (abbreviation && contains(entry.abbreviation, needle))
                || (body && contains(entry.body, needle));
        };
        if (narrowest) {
            for (std::uint32_t i : narrowest->found) {
                if (test(i))
                    found.push_back(i);
            }
        } else {
            for (std::uint32_t i = 0; i < std::uint32_t(m_base.size()); ++i) {
                if (test(i))
                    found.push_back(i);
            }
        }
        m_remembered.push_back({needle.text, found});
        if (m_remembered.size() > kRememberedSearches)
            m_remembered.pop_front();
    }
    std::vector<SnippetEntity*> results;
    results.reserve(found.size());
    for (std::uint32_t i : found)
        results.push_back(m_base[i]);
    return results;
}

void SnippetSearchIndex::forgetResults()
{
    m_base.clear();
    m_aligned.clear();
    m_remembered.clear();
}

void SnippetSearchIndex::takeList(const std::vector<SnippetEntity*>& base)
{
    m_remembered.clear();
    // Snippets deleted or left behind by another list keep their entries only for a while.
    if (m_entries.size() > 2 * base.size() + 1024) {
        std::unordered_map<const SnippetEntity*, Entry> kept;
        for (const SnippetEntity* snippet : base) {
            if (auto found = m_entries.find(snippet); found != m_entries.end())
                kept.emplace(snippet, std::move(found->second));
        }
        m_entries = std::move(kept);
    }
    m_base = base;
    m_aligned.resize(base.size());
    for (std::size_t i = 0; i < base.size(); ++i)
        m_aligned[i] = &m_entries[base[i]];
}

bool SnippetSearchIndex::prepare(const std::vector<SnippetEntity*>& base, const QDeadlineTimer& deadline)
{
    if (base.size() != m_preparedListSize) {
        m_preparedListSize = base.size();
        m_prepared = 0;
    }
    constexpr std::size_t kBetweenLooks = 64;
    while (m_prepared < base.size()) {
        const std::size_t end = std::min(base.size(), m_prepared + kBetweenLooks);
        for (; m_prepared < end; ++m_prepared) {
            const SnippetEntity& snippet = *base[m_prepared];
            Entry& entry = m_entries[&snippet];
            refresh(entry.title, snippet.title());
            refresh(entry.abbreviation, snippet.abbreviation());
            refresh(entry.body, snippet.expandedText());
        }
        if (deadline.hasExpired())
            break;
    }
    return m_prepared >= base.size();
}

bool SnippetSearchIndex::contains(const Folded& folded, const Needle& needle)
{
    if ((folded.characters & needle.characters) != needle.characters)
        return false;
    if (folded.isLatin1)
        return needle.latin1 && QByteArrayView(folded.latin1).contains(QByteArrayView(*needle.latin1));
    return folded.lower.contains(needle.text);
}

bool SnippetSearchIndex::refresh(Folded& folded, const std::optional<QString>& field)
{
    if (!field) {
        // An absent field holds nothing, and its bits say so.
        folded = Folded{};
        folded.isMade = true;
        return false;
    }
    // The kept copy holds the text's storage, so the same storage means the same characters.
    const bool sameStorage = folded.isMade && folded.source.constData() == field->constData() && folded.source.size() == field->size()
        && !folded.source.isNull();
    if (sameStorage)
        return true;
    if (folded.isMade && !folded.source.isNull() && folded.source == *field) {
        // The same text stored anew (a save writes what it read): only the storage is taken.
        folded.source = *field;
        return true;
    }
    folded.isMade = true;
    folded.source = *field;
    folded.lower = SnippetSearch::lowercased(*field);
    folded.latin1.clear();
    folded.isLatin1 = false;
    folded.characters = characterBits(folded.lower);
    if (folded.lower == folded.source) {
        folded.lower = folded.source;
    } else if (fitsLatin1(folded.lower)) {
        folded.latin1 = folded.lower.toLatin1();
        folded.isLatin1 = true;
        folded.lower.clear();
    }
    return true;
}

} // namespace quillmark
