#include "Editor/SnippetLimitMessage.h"

#include "Foundation/SnippetLimits.h"

#include <cmath>

namespace quillmark::SnippetLimitMessage {

namespace {

// Rounded up, so that a text just over the limit never reads as the limit itself.
QString megabytes(qsizetype bytes)
{
    return QString::number(std::ceil(static_cast<double>(bytes) * 10.0 / (1024.0 * 1024.0)) / 10.0, 'f', 1);
}

} // namespace

std::optional<QString> forAbbreviation(const QString& abbreviation)
{
    switch (SnippetLimits::abbreviationFault(abbreviation)) {
    case SnippetLimits::AbbreviationFault::none:
        return std::nullopt;
    case SnippetLimits::AbbreviationFault::controlCharacter:
        return QStringLiteral("An abbreviation cannot hold a line break, a tab or another control character: no typing could "
                              "ever complete it.");
    case SnippetLimits::AbbreviationFault::tooLong:
        return QStringLiteral("An abbreviation can be at most %1 characters long: no typing could ever complete a longer one.")
            .arg(SnippetLimits::kAbbreviationCharacters);
    }
    return std::nullopt;
}

std::optional<QString> forBody(const QString& body)
{
    if (SnippetLimits::bodyFits(body))
        return std::nullopt;
    return QStringLiteral("A snippet's text can be at most %1 MB; this one is %2 MB.")
        .arg(SnippetLimits::kBodyBytes / (1024 * 1024))
        .arg(megabytes(body.toUtf8().size()));
}

std::optional<QString> forRichBody(qsizetype bytes)
{
    if (bytes <= SnippetLimits::kRichBodyBytes)
        return std::nullopt;
    return QStringLiteral("With its formatting this text takes %1 MB, more than the %2 MB a snippet can carry.")
        .arg(megabytes(bytes))
        .arg(SnippetLimits::kRichBodyBytes / (1024 * 1024));
}

} // namespace quillmark::SnippetLimitMessage
