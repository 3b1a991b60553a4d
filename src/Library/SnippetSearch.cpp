#include "Library/SnippetSearch.h"

#include <unicode/locid.h>
#include <unicode/unistr.h>

namespace quillmark::SnippetSearch {

QString lowercased(const QString& text)
{
    icu::UnicodeString unicode(reinterpret_cast<const UChar*>(text.utf16()), int32_t(text.size()));
    unicode.toLower(icu::Locale::getRoot());
    return QString(reinterpret_cast<const QChar*>(unicode.getBuffer()), unicode.length());
}

bool matches(const QString& needle, const std::optional<QString>& title,
             const std::optional<QString>& abbreviation, const std::optional<QString>& expandedText)
{
    for (const auto* field : {&title, &abbreviation, &expandedText}) {
        if (*field && lowercased(**field).contains(needle))
            return true;
    }
    return false;
}

} // namespace quillmark::SnippetSearch
