#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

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

// Why typing could never complete an abbreviation: a control character (the keys that make one
// are never put in the buffer), or more characters than the buffer keeps.
enum class AbbreviationFault { none, controlCharacter, tooLong };
AbbreviationFault abbreviationFault(const QString& abbreviation);

// Whether typing can ever complete this abbreviation. The empty abbreviation counts as typable: it
// simply never expands.
bool abbreviationCanBeTyped(const QString& abbreviation);

// Whether the body fits kBodyBytes as it stands.
bool bodyFits(const QString& body);

// The body unchanged when it fits kBodyBytes, else its longest prefix of whole user-perceived
// characters that does.
QString boundedBody(const QString& body);

// What was done to snippets that did not fit, in words ("1 left out (its abbreviation can never be
// typed)", "2 bodies shortened to 1 MB"): one phrase for each kind that happened.
QStringList adjustments(int snippetsLeftOut, int bodiesShortened);

} // namespace quillmark::SnippetLimits
