#include "Foundation/TextHelpers.h"

#include <unicode/brkiter.h>
#include <unicode/unistr.h>

#include <memory>
#include <mutex>
#include <vector>

namespace quillmark::TextHelpers {

namespace {

// Boundaries of the extended grapheme clusters of `text`, as UTF-16 offsets, 0 and the length
// included; with `limit`, only the first `limit` after 0 (a title from the first characters of a
// body of a megabyte needs no more). A BreakIterator is built once per thread: creating one is far
// costlier than using it.
std::vector<qsizetype> graphemeBoundaries(const QString& text, qsizetype limit = -1)
{
    std::vector<qsizetype> bounds;
    bounds.push_back(0);
    if (text.isEmpty())
        return bounds;
    thread_local std::unique_ptr<icu::BreakIterator> iterator = [] {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::BreakIterator> it(icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
        if (U_FAILURE(status))
            it.reset();
        return it;
    }();
    const auto wanted = [&] { return limit < 0 || static_cast<qsizetype>(bounds.size()) <= limit; };
    if (!iterator) {
        for (qsizetype i = 1; i <= text.size() && wanted(); ++i)
            bounds.push_back(i);
        return bounds;
    }
    const icu::UnicodeString unicode(false, reinterpret_cast<const UChar*>(text.utf16()), static_cast<int32_t>(text.size()));
    iterator->setText(unicode);
    for (int32_t p = iterator->next(); p != icu::BreakIterator::DONE && wanted(); p = iterator->next())
        bounds.push_back(p);
    // Detach from the text before the UnicodeString aliasing it goes away.
    iterator->setText(icu::UnicodeString());
    return bounds;
}

} // namespace

QStringList graphemes(const QString& text)
{
    const auto bounds = graphemeBoundaries(text);
    QStringList result;
    result.reserve(static_cast<qsizetype>(bounds.size()) - 1);
    for (std::size_t i = 1; i < bounds.size(); ++i)
        result << text.mid(bounds[i - 1], bounds[i] - bounds[i - 1]);
    return result;
}

qsizetype graphemeCount(const QString& text)
{
    return static_cast<qsizetype>(graphemeBoundaries(text).size()) - 1;
}

QString graphemePrefix(const QString& text, qsizetype count)
{
    if (count <= 0)
        return QString();
    const auto bounds = graphemeBoundaries(text, count);
    const auto found = static_cast<qsizetype>(bounds.size()) - 1;
    if (count > found || bounds[count] == text.size())
        return text;
    return text.left(bounds[count]);
}

QString graphemeSuffix(const QString& text, qsizetype count)
{
    if (count <= 0)
        return QString();
    const auto bounds = graphemeBoundaries(text);
    const auto total = static_cast<qsizetype>(bounds.size()) - 1;
    if (count >= total)
        return text;
    return text.mid(bounds[total - count]);
}

QString droppingLastGrapheme(const QString& text)
{
    const auto bounds = graphemeBoundaries(text);
    if (bounds.size() < 2)
        return QString();
    return text.left(bounds[bounds.size() - 2]);
}

bool hasGraphemeSuffix(const QString& text, const QString& suffix)
{
    if (suffix.isEmpty())
        return false;
    const QStringList haystack = graphemes(nfc(text));
    const QStringList needle = graphemes(nfc(suffix));
    if (needle.size() > haystack.size())
        return false;
    const qsizetype offset = haystack.size() - needle.size();
    for (qsizetype i = 0; i < needle.size(); ++i) {
        if (haystack[offset + i] != needle[i])
            return false;
    }
    return true;
}

QString nfc(const QString& text)
{
    return text.normalized(QString::NormalizationForm_C);
}

bool canonicallyEqual(const QString& a, const QString& b)
{
    return a == b || nfc(a) == nfc(b);
}

qsizetype utf16OffsetOfGrapheme(const QString& text, qsizetype graphemeIndex)
{
    if (graphemeIndex <= 0)
        return 0;
    const auto bounds = graphemeBoundaries(text);
    if (graphemeIndex >= static_cast<qsizetype>(bounds.size()))
        return text.size();
    return bounds[graphemeIndex];
}

qsizetype codePointCount(const QString& text)
{
    qsizetype count = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            ++i;
        ++count;
    }
    return count;
}

QString trimmedSpaces(const QString& text)
{
    auto isTrimmed = [](QChar c) { return c == QLatin1Char('\t') || c.category() == QChar::Separator_Space; };
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && isTrimmed(text[start]))
        ++start;
    while (end > start && isTrimmed(text[end - 1]))
        --end;
    return text.mid(start, end - start);
}

QString countWithNoun(qint64 count, const QString& noun)
{
    QString word = noun;
    if (count != 1) {
        static const QString vowels = QStringLiteral("aeiou");
        if (noun.size() >= 2 && noun.endsWith(QLatin1Char('y')) && !vowels.contains(noun[noun.size() - 2].toLower()))
            word = noun.left(noun.size() - 1) + QStringLiteral("ies");
        else
            word = noun + QLatin1Char('s');
    }
    return QString::number(count) + QLatin1Char(' ') + word;
}

} // namespace quillmark::TextHelpers
