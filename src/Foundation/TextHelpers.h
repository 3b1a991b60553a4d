#pragma once

#include <QString>
#include <QStringList>

// Text rules shared by the engine, the editor and the lists. "Characters" here are user-perceived
// characters (extended grapheme clusters): an emoji with skin tone, a flag or a letter with
// combining marks counts as one. Positions in QString are UTF-16 code units.
namespace quillmark::TextHelpers {

QStringList graphemes(const QString& text);
qsizetype graphemeCount(const QString& text);
// The first / last `count` user-perceived characters (all of them when there are fewer).
QString graphemePrefix(const QString& text, qsizetype count);
QString graphemeSuffix(const QString& text, qsizetype count);
// Without its last user-perceived character.
QString droppingLastGrapheme(const QString& text);
// True when `text` ends with `suffix` in whole user-perceived characters, compared under canonical
// equivalence ("e" + U+0301 equals "é"). Case-sensitive. An empty suffix never matches.
bool hasGraphemeSuffix(const QString& text, const QString& suffix);

QString nfc(const QString& text);
bool canonicallyEqual(const QString& a, const QString& b);

// UTF-16 offset at which the user-perceived character with index `graphemeIndex` begins
// (the text's length for an index at or past the end).
qsizetype utf16OffsetOfGrapheme(const QString& text, qsizetype graphemeIndex);
qsizetype codePointCount(const QString& text);

// Trims every Unicode space separator and the tab at both ends, never line breaks.
QString trimmedSpaces(const QString& text);

// "1 snippet", "2 snippets", "0 categories".
QString countWithNoun(qint64 count, const QString& noun);

} // namespace quillmark::TextHelpers
