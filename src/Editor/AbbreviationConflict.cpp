#include "Editor/AbbreviationConflict.h"

#include "Foundation/TextHelpers.h"
#include "Store/SnippetEntity.h"

#include <algorithm>

namespace quillmark {

namespace {

// Composed first, then cut into user-perceived characters: "cafe" does not begin "café" written
// with a combining accent, since its "e" is only a part of the character "é".
QStringList key(const QString& abbreviation)
{
    return TextHelpers::graphemes(TextHelpers::nfc(TextHelpers::trimmedSpaces(abbreviation)));
}

bool beginsWith(const QStringList& text, const QStringList& prefix)
{
    return prefix.size() <= text.size() && std::equal(prefix.begin(), prefix.end(), text.begin());
}

} // namespace

std::optional<AbbreviationConflict> AbbreviationConflict::find(const QString& typed,
                                                               const std::vector<SnippetEntity*>& snippets,
                                                               const SnippetEntity* self)
{
    const QStringList typedKey = key(typed);
    if (typedKey.isEmpty())
        return std::nullopt;
    for (SnippetEntity* snippet : snippets) {
        if (snippet == self || (self && snippet->objectID() == self->objectID()) || !snippet->abbreviation())
            continue;
        const QStringList otherKey = key(*snippet->abbreviation());
        if (otherKey.isEmpty())
            continue;
        if (otherKey == typedKey)
            return AbbreviationConflict{Kind::duplicate, snippet};
        if (beginsWith(typedKey, otherKey) || beginsWith(otherKey, typedKey))
            return AbbreviationConflict{Kind::prefixConflict, snippet};
    }
    return std::nullopt;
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
