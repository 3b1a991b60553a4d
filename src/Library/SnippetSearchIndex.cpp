#include "Library/SnippetSearchIndex.h"

#include "Library/SnippetSearch.h"
#include "Store/SnippetEntity.h"


#include <algorithm>
#include <numeric>
#include <string_view>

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

    std::vector<Found> found;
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
        constexpr int kFieldShift = 30;
        // The first field, from `field` on, where the needle stands, and where in it.
        const auto test = [&](std::uint32_t i, int field, qsizetype from) -> std::optional<std::uint32_t> {
            Entry& entry = *m_aligned[i];
            if (entry.checked != m_generation)
                refresh(entry, *m_base[i]);
            if (((entry.title.characters | entry.abbreviation.characters | entry.body.characters) & needle.characters) != needle.characters)
                return std::nullopt;
            // In the rule's order.
            const Folded* fields[] = {&entry.title, &entry.abbreviation, &entry.body};
            for (int f = field; f < 3; ++f) {
                const qsizetype at = find(*fields[f], needle, f == field ? from : 0);
                if (at >= 0)
                    return (std::uint32_t(f) << kFieldShift) | std::uint32_t(at);
            }
            return std::nullopt;
        };
        if (narrowest) {
            const qsizetype inside = needle.text.indexOf(narrowest->needle);
            for (const Found& earlier : narrowest->found) {
                const int field = int(earlier.where >> kFieldShift);
                const qsizetype at = qsizetype(earlier.where & ((1u << kFieldShift) - 1));
                if (const auto where = test(earlier.index, field, std::max<qsizetype>(0, at - inside)))
                    found.push_back({earlier.index, *where});
            }
        } else {
            for (std::uint32_t i = 0; i < std::uint32_t(m_base.size()); ++i) {
                if (const auto where = test(i, 0, 0))
                    found.push_back({i, *where});
            }
        }
        m_remembered.push_back({needle.text, found});
        if (m_remembered.size() > kRememberedSearches)
            m_remembered.pop_front();
    }
    std::vector<SnippetEntity*> results;
    results.reserve(found.size());
    for (const Found& f : found)
        results.push_back(m_base[f.index]);
    return results;
}

void SnippetSearchIndex::forgetResults()
{
    // The list may be the same; its snippets are compared with their entries again.
    ++m_generation;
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
    if (base.size() != m_preparedListSize || m_preparedGeneration != m_generation) {
        m_preparedListSize = base.size();
        m_preparedGeneration = m_generation;
        m_prepared = 0;
    }
    constexpr std::size_t kBetweenLooks = 64;
    while (m_prepared < base.size()) {
        const std::size_t end = std::min(base.size(), m_prepared + kBetweenLooks);
        for (; m_prepared < end; ++m_prepared) {
            const SnippetEntity& snippet = *base[m_prepared];
            Entry& entry = m_entries[&snippet];
            if (entry.checked != m_generation)
                refresh(entry, snippet);
        }
        if (deadline.hasExpired())
            break;
    }
    return m_prepared >= base.size();
}

void SnippetSearchIndex::refresh(Entry& entry, const SnippetEntity& snippet) const
{
    refresh(entry.title, snippet.title());
    refresh(entry.abbreviation, snippet.abbreviation());
    refresh(entry.body, snippet.expandedText());
    entry.checked = m_generation;
}

qsizetype SnippetSearchIndex::find(const Folded& folded, const Needle& needle, qsizetype from)
{
    if (!folded.isPresent || (folded.characters & needle.characters) != needle.characters)
        return -1;
    if (folded.isLatin1) {
        if (!needle.latin1)
            return -1;
        // The standard library looks for the first byte with memchr, many times quicker here
        // than Qt's byte-array search.
        const std::size_t at = std::string_view(folded.latin1.constData(), std::size_t(folded.latin1.size()))
                                   .find(std::string_view(needle.latin1->constData(), std::size_t(needle.latin1->size())),
                                         std::size_t(from));
        return at == std::string_view::npos ? -1 : qsizetype(at);
    }
    return folded.lower.indexOf(needle.text, from);
}

void SnippetSearchIndex::refresh(Folded& folded, const std::optional<QString>& field)
{
    if (!field) {
        // An absent field holds nothing, and its bits say so.
        folded = Folded{};
        return;
    }
    // The kept copy holds the text's storage, so the same storage means the same characters.
    const bool sameStorage = folded.isPresent && folded.source.constData() == field->constData() && folded.source.size() == field->size()
        && !folded.source.isNull();
    if (sameStorage)
        return;
    if (folded.isPresent && !folded.source.isNull() && folded.source == *field) {
        // The same text stored anew (a save writes what it read): only the storage is taken.
        folded.source = *field;
        return;
    }
    folded.isPresent = true;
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
}

} // namespace quillmark
