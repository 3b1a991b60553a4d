#include "Editor/LinkAddress.h"

#include "Foundation/TextHelpers.h"

#include <QUrl>

namespace quillmark::LinkAddress {

std::optional<QString> fromTyped(const QString& typed)
{
    QString text = TextHelpers::trimmedSpaces(typed);
    if (text.isEmpty())
        return std::nullopt;
    const bool namesScheme = text.contains(QLatin1String("://")) || text.startsWith(QLatin1String("mailto:"), Qt::CaseInsensitive)
        || text.startsWith(QLatin1String("tel:"), Qt::CaseInsensitive);
    if (!namesScheme)
        text.prepend(QStringLiteral("https://"));
    // Strict: a text with spaces, stray percent signs or brackets is refused rather than guessed at.
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid() || url.scheme().isEmpty())
        return std::nullopt;
    return url.toString(QUrl::FullyEncoded);
}

} // namespace quillmark::LinkAddress
