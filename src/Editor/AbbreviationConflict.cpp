#include "Editor/AbbreviationConflict.h"

#include "Foundation/TextHelpers.h"
#include "Store/SnippetEntity.h"

#include <algorithm>

namespace quillmark {

namespace {

// The trimmed, composed key of an abbreviation, with its first few code units in a number: two keys
// of which one begins with the other agree in those units, so nearly every other snippet is told
// apart without reading its key.
struct Key {
    QString text;
    quint64 head = 0;
    int headLength = 0;

    explicit Key(QString key) : text(std::move(key))
    {
        headLength = int(std::min<qsizetype>(text.size(), 4));
        for (int i = 0; i < headLength; ++i)
            head |= quint64(text[i].unicode()) << (16 * i);
    }

    bool mayCollideWith(const Key& other) const
    {
        const int shared = std::min(headLength, other.headLength);
        const quint64 mask = shared == 4 ? ~quint64(0) : (quint64(1) << (16 * shared)) - 1;
        return (head & mask) == (other.head & mask);
    }
};

// Composed first: "cafe" with a combining accent and "café" are one key.
QString composedKey(const QString& abbreviation)
{
    return TextHelpers::nfc(TextHelpers::trimmedSpaces(abbreviation));
}

// The keys of the snippets walked last, in their order, each beside the abbreviation it was made
// from. A check runs at every keystroke and walks the whole library, and composing a key costs far
// more than comparing one: keys are made again only for abbreviations that changed (told apart by
// their text's storage, which the kept copy holds) and for snippets that came.
struct WalkedSnippet {
    const SnippetEntity* snippet;
    std::uint64_t serial;
    QString source;
    Key key;
};

bool sameStorage(const QString& kept, const QString& now)
{
    return kept.constData() == now.constData() && kept.size() == now.size();
}

WalkedSnippet walked(const SnippetEntity* snippet)
{
    const QString source = snippet->abbreviation().value_or(QString());
    return {snippet, snippet->objectID().serial(), source, Key(composedKey(source))};
}

const std::vector<WalkedSnippet>& keysOf(const std::vector<SnippetEntity*>& snippets)
{
    thread_local std::vector<WalkedSnippet> kept;
    std::vector<WalkedSnippet> next;
    next.reserve(snippets.size());
    // The lists come in the store's order, in which snippets only come at the end and go from
    // anywhere: the kept ones are met again in the same order.
    std::size_t k = 0;
    for (const SnippetEntity* snippet : snippets) {
        const std::uint64_t serial = snippet->objectID().serial();
        while (k < kept.size() && kept[k].serial < serial)
            ++k;
        const QString& now = snippet->abbreviation() ? *snippet->abbreviation() : QString();
        if (k < kept.size() && kept[k].snippet == snippet && kept[k].serial == serial && sameStorage(kept[k].source, now))
            next.push_back(std::move(kept[k++]));
        else
            next.push_back(walked(snippet));
    }
    kept = std::move(next);
    return kept;
}

// Where the user-perceived characters of a key begin, its end included.
std::vector<qsizetype> characterStarts(const QString& key)
{
    std::vector<qsizetype> starts{0};
    for (const QString& character : TextHelpers::graphemes(key))
        starts.push_back(starts.back() + character.size());
    return starts;
}

// Whether `prefix` is `text`'s first whole characters: "cafe" does not begin "café" written with a
// combining accent, since its "e" is only a part of the character "é".
bool beginsWith(const QString& text, const std::vector<qsizetype>& textStarts, const QString& prefix)
{
    return text.startsWith(prefix) && std::binary_search(textStarts.begin(), textStarts.end(), prefix.size());
}

} // namespace

std::optional<AbbreviationConflict> AbbreviationConflict::find(const QString& typed,
                                                               const std::vector<SnippetEntity*>& snippets,
                                                               const SnippetEntity* self)
{
    const Key typedKey(composedKey(typed));
    if (typedKey.text.isEmpty())
        return std::nullopt;
    const std::vector<qsizetype> typedStarts = characterStarts(typedKey.text);
    const std::vector<WalkedSnippet>& keys = keysOf(snippets);
    std::optional<AbbreviationConflict> newest;
    for (std::size_t i = 0; i < keys.size(); ++i) {
        const Key& otherKey = keys[i].key;
        if (otherKey.text.isEmpty() || !typedKey.mayCollideWith(otherKey))
            continue;
        SnippetEntity* snippet = snippets[i];
        if (snippet == self || (self && snippet->objectID() == self->objectID()) || !snippet->abbreviation())
            continue;
        const QString& other = otherKey.text;
        std::optional<Kind> kind;
        if (other == typedKey.text)
            kind = Kind::duplicate;
        else if (other.size() < typedKey.text.size() ? beginsWith(typedKey.text, typedStarts, other)
                                                     : other.startsWith(typedKey.text) && beginsWith(other, characterStarts(other), typedKey.text))
            kind = Kind::prefixConflict;
        if (!kind)
            continue;
        // Only a later update displaces the one found: of equals, the first in the list stays.
        if (!newest || detail::compareStoreValues(snippet->updatedAt(), newest->other->updatedAt()) > 0)
            newest = AbbreviationConflict{*kind, snippet};
    }
    return newest;
}

QString AbbreviationConflict::text() const
{
    if (kind == Kind::duplicate)
        return QStringLiteral("Already used by \"%1\"").arg(other->displayTitle());
    return QStringLiteral("Conflicts with \"%1\" \u2014 one will always expand first").arg(other->abbreviation().value_or(QString()));
}

QString AbbreviationConflict::symbolName() const
{
    return kind == Kind::duplicate ? QStringLiteral("xmark.circle.fill") : QStringLiteral("exclamationmark.triangle.fill");
}

} // namespace quillmark
