#pragma once

#include <QByteArray>
#include <QString>

// What a snippet can carry and still work, shared by the engine, which matches abbreviations, and
// the store, which takes snippets from files.
namespace quillmark::SnippetLimits {

// The typing buffer keeps this many user-perceived characters, so a longer abbreviation is never
// matched.
inline constexpr qsizetype kAbbreviationCharacters = 100;

// The largest body, in UTF-8 bytes, that the editor shows and a paste carries without stalling
// the target application.
inline constexpr qsizetype kBodyBytes = 1024 * 1024;
// The largest rich body: RTF spells most characters outside ASCII as several bytes.
inline constexpr qsizetype kRichBodyBytes = 8 * kBodyBytes;

// Whether typing can ever complete this abbreviation: no control character (the keys that make
// one are never put in the buffer) and no more characters than the buffer keeps. The empty
// abbreviation counts as typable: it simply never expands.
bool abbreviationCanBeTyped(const QString& abbreviation);

// The body unchanged when it fits kBodyBytes, else its longest prefix of whole user-perceived
// characters that does.
QString boundedBody(const QString& body);

} // namespace quillmark::SnippetLimits
