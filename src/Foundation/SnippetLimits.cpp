#include "Foundation/SnippetLimits.h"

#include "Foundation/TextHelpers.h"

#include <algorithm>

namespace quillmark::SnippetLimits {

namespace {

// The UTF-16 offset at which the UTF-8 form of `text` grows past `bytes`; the length when it never
// does.
qsizetype offsetPastUtf8Bytes(const QString& text, qsizetype bytes)
{
    qsizetype used = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t unit = text.at(i).unicode();
        const bool pair = QChar::isHighSurrogate(unit) && i + 1 < text.size() && text.at(i + 1).isLowSurrogate();
        // A pair is four bytes; a lone surrogate counts as U+FFFD, the most a writer makes of it.
        used += unit < 0x80 ? 1 : unit < 0x800 ? 2 : pair ? 4 : 3;
        if (used > bytes)
            return i;
        if (pair)
            ++i;
    }
    return text.size();
}

} // namespace

AbbreviationFault abbreviationFault(const QString& abbreviation)
{
    if (std::any_of(abbreviation.begin(), abbreviation.end(), [](QChar c) { return c.unicode() < 0x20; }))
        return AbbreviationFault::controlCharacter;
    // A character is one code unit at least, so a short text cannot hold too many.
    if (abbreviation.size() <= kAbbreviationCharacters
        || TextHelpers::graphemeCount(TextHelpers::nfc(abbreviation)) <= kAbbreviationCharacters)
        return AbbreviationFault::none;
    return AbbreviationFault::tooLong;
}

bool abbreviationCanBeTyped(const QString& abbreviation)
{
    return abbreviationFault(abbreviation) == AbbreviationFault::none;
}

bool bodyFits(const QString& body)
{
    // Three bytes at most for each code unit.
    return body.size() <= kBodyBytes / 3 || offsetPastUtf8Bytes(body, kBodyBytes) == body.size();
}

QString boundedBody(const QString& body)
{
    if (bodyFits(body))
        return body;
    const qsizetype cut = offsetPastUtf8Bytes(body, kBodyBytes);
    // The cut may fall inside a character made of several code points (a letter and its marks, an
    // emoji sequence); the characters are found in a window around it, since segmenting the whole
    // body would cost as much as the body again.
    constexpr qsizetype kWindow = 256;
    const qsizetype windowStart = std::max<qsizetype>(0, cut - kWindow);
    const QString window = body.mid(windowStart, std::min(body.size(), cut + kWindow) - windowStart);
    qsizetype keep = windowStart;
    qsizetype offset = 0;
    for (const QString& character : TextHelpers::graphemes(window)) {
        if (windowStart + offset + character.size() > cut)
            break;
        offset += character.size();
        keep = windowStart + offset;
    }
    return body.left(keep);
}

QStringList adjustments(int snippetsLeftOut, int bodiesShortened)
{
    QStringList parts;
    if (snippetsLeftOut > 0)
        parts << (snippetsLeftOut == 1 ? QStringLiteral("1 left out (its abbreviation can never be typed)")
                                       : QStringLiteral("%1 left out (their abbreviations can never be typed)").arg(snippetsLeftOut));
    if (bodiesShortened > 0)
        parts << QStringLiteral("%1 %2 shortened to %3 MB")
                     .arg(bodiesShortened)
                     .arg(bodiesShortened == 1 ? QStringLiteral("body") : QStringLiteral("bodies"))
                     .arg(kBodyBytes / (1024 * 1024));
    return parts;
}

} // namespace quillmark::SnippetLimits
