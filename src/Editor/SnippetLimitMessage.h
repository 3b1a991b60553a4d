#pragma once

#include <QString>

#include <optional>

namespace quillmark {

// Why the editor or the new-snippet sheet will not store what a field holds: what a snippet can
// carry (Foundation/SnippetLimits) is what a restore and the sync import take, so a snippet over it
// would be one the library's own backup does not bring back.
namespace SnippetLimitMessage {

// None when the abbreviation can be typed.
std::optional<QString> forAbbreviation(const QString& abbreviation);
// None when the plain body fits.
std::optional<QString> forBody(const QString& body);
// The rich body's RTF of `bytes` bytes; none when it fits.
std::optional<QString> forRichBody(qsizetype bytes);

} // namespace SnippetLimitMessage

} // namespace quillmark
