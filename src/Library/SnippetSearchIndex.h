#pragma once

#include <QByteArray>
#include <QDeadlineTimer>
#include <QString>

#include <deque>
#include <optional>
#include <unordered_map>
#include <vector>

namespace quillmark {

class SnippetEntity;

// The library's search rule (SnippetSearch) over a whole list, one keystroke after another. Lower-
// casing every title, abbreviation and body again at each key cost half a second with 100,000
// snippets; here each field is lower-cased once and again only when it changes, a snippet that
// lacks one of the search text's characters is passed over without reading its text, and a
// search text that only adds to an earlier one looks only among what that one found. Results are
// the rule's exactly, in the list's order.
class SnippetSearchIndex {
public:
    // The members of `base` that `searchText` keeps, in base's order (all of them for an empty
    // search text).
    std::vector<SnippetEntity*> filter(const std::vector<SnippetEntity*>& base, const QString& searchText);
    // Earlier results no longer hold: a snippet changed, came or went.
    void forgetResults();
    // Lower-cases the fields of `base` that are not yet, until `deadline` has passed (a few
    // snippets at least); true once all of them are. Done in the window's idle time, it spares the
    // first keystroke of a search the work of lower-casing the whole library.
    bool prepare(const std::vector<SnippetEntity*>& base, const QDeadlineTimer& deadline);

private:
    // One field's lower-cased text, kept beside the text it was made from. Where the lower-cased
    // text is the text itself it is shared; where it differs and fits Latin-1, it is kept in one
    // byte a character. `characters` has a bit set for each code unit it holds (64 of them, shared
    // alike): a text without one of the needle's bits cannot hold the needle.
    struct Folded {
        QString source;
        QString lower;
        QByteArray latin1;
        quint64 characters = 0;
        bool isLatin1 = false;
        bool isPresent = false;
    };
    struct Entry {
        Folded title;
        Folded abbreviation;
        Folded body;
        // The results generation in which the entry was last compared with its snippet: within
        // it, no snippet has changed (forgetResults starts a new one), so the entry is read alone.
        quint64 checked = 0;
    };
    struct Needle {
        QString text;
        std::optional<QByteArray> latin1; // none when it holds a character beyond Latin-1
        quint64 characters = 0;
    };
    // A snippet found: its position in the list, and the field (its index in the rule's order, in
    // the top two bits) and the offset in its lower-cased text where the needle first stands. A
    // longer needle that holds this one can stand in no earlier field, nor earlier in that field
    // than this one did less its own offset: typing on looks there first.
    struct Found {
        std::uint32_t index;
        std::uint32_t where;
    };
    struct Remembered {
        QString needle;
        std::vector<Found> found;
    };

    // Where a field brought up to date holds the needle, looking from `from` on; -1 when nowhere.
    static qsizetype find(const Folded& folded, const Needle& needle, qsizetype from);
    // Brings the kept lower-cased text up to the field's.
    static void refresh(Folded& folded, const std::optional<QString>& field);
    void refresh(Entry& entry, const SnippetEntity& snippet) const;
    static quint64 characterBits(QStringView text);
    void takeList(const std::vector<SnippetEntity*>& base);

    std::unordered_map<const SnippetEntity*, Entry> m_entries;
    // The list last filtered, and each member's entry beside it.
    std::vector<SnippetEntity*> m_base;
    std::vector<Entry*> m_aligned;
    std::deque<Remembered> m_remembered;
    quint64 m_generation = 1;
    // How far prepare() has come through the list it was last given, in which generation.
    std::size_t m_prepared = 0;
    std::size_t m_preparedListSize = 0;
    quint64 m_preparedGeneration = 0;
};

} // namespace quillmark
