#include "RichText/AttributedText.h"

#include <algorithm>

namespace quillmark {

namespace {

bool isParagraphBreak(QChar c)
{
    return c == u'\n' || c == u'\r' || c == QChar::ParagraphSeparator;
}

bool sameValue(TextAttribute attribute, const TextAttributes& a, const TextAttributes& b)
{
    switch (attribute) {
    case TextAttribute::Font: return a.font == b.font;
    case TextAttribute::Underline: return a.underline == b.underline;
    case TextAttribute::Strikethrough: return a.strikethrough == b.strikethrough;
    case TextAttribute::Foreground: return a.foreground == b.foreground;
    case TextAttribute::Background: return a.background == b.background;
    case TextAttribute::Link: return a.link == b.link;
    case TextAttribute::Alignment: return a.alignment == b.alignment;
    }
    return true;
}

void resetValue(TextAttribute attribute, TextAttributes& attributes)
{
    const TextAttributes defaults;
    switch (attribute) {
    case TextAttribute::Font: attributes.font = defaults.font; break;
    case TextAttribute::Underline: attributes.underline = defaults.underline; break;
    case TextAttribute::Strikethrough: attributes.strikethrough = defaults.strikethrough; break;
    case TextAttribute::Foreground: attributes.foreground = defaults.foreground; break;
    case TextAttribute::Background: attributes.background = defaults.background; break;
    case TextAttribute::Link: attributes.link = defaults.link; break;
    case TextAttribute::Alignment: attributes.alignment = defaults.alignment; break;
    }
}

} // namespace

double RgbColor::saturation() const
{
    const int largest = std::max({red, green, blue});
    const int smallest = std::min({red, green, blue});
    if (largest <= 0)
        return 0.0;
    return double(largest - smallest) / double(largest);
}

AttributedText::AttributedText(const QString& text, const TextAttributes& attributes)
    : m_text(text)
{
    if (!m_text.isEmpty())
        m_runs.push_back({length(), attributes});
    normalize();
}

AttributedText::AttributedText(const QString& text, std::vector<Run> runs)
    : m_text(text)
    , m_runs(std::move(runs))
{
    int remaining = length();
    std::size_t kept = 0;
    for (; kept < m_runs.size() && remaining > 0; ++kept) {
        m_runs[kept].length = std::clamp(m_runs[kept].length, 0, remaining);
        remaining -= m_runs[kept].length;
    }
    m_runs.resize(kept);
    if (remaining > 0)
        m_runs.push_back({remaining, TextAttributes()});
    normalize();
}

TextAttributes AttributedText::attributesAt(int position, TextRange* effectiveRange) const
{
    if (position >= 0 && position < length()) {
        int start = 0;
        for (const Run& run : m_runs) {
            if (position < start + run.length) {
                if (effectiveRange)
                    *effectiveRange = {start, run.length};
                return run.attributes;
            }
            start += run.length;
        }
    }
    if (effectiveRange)
        *effectiveRange = {std::clamp(position, 0, length()), 0};
    return {};
}

std::vector<TextRange> AttributedText::runsOf(TextAttribute attribute, TextRange range) const
{
    range = clamped(range);
    std::vector<TextRange> result;
    if (range.length == 0)
        return result;
    int start = 0;
    const TextAttributes* current = nullptr;
    for (const Run& run : m_runs) {
        const int runEnd = start + run.length;
        if (runEnd > range.location && start < range.end()) {
            const int from = std::max(start, range.location);
            const int to = std::min(runEnd, range.end());
            if (current && sameValue(attribute, *current, run.attributes))
                result.back().length = to - result.back().location;
            else
                result.push_back({from, to - from});
            current = &run.attributes;
        }
        if (runEnd >= range.end())
            break;
        start = runEnd;
    }
    return result;
}

TextRange AttributedText::clamped(TextRange range) const
{
    const int from = std::clamp(range.location, 0, length());
    const qint64 wantedEnd = qint64(range.location) + std::max(range.length, 0);
    const int to = int(std::clamp<qint64>(wantedEnd, from, length()));
    return {from, to - from};
}

std::size_t AttributedText::splitAt(int position)
{
    int start = 0;
    for (std::size_t i = 0; i < m_runs.size(); ++i) {
        if (position == start)
            return i;
        const int runEnd = start + m_runs[i].length;
        if (position < runEnd) {
            Run tail{runEnd - position, m_runs[i].attributes};
            m_runs[i].length = position - start;
            m_runs.insert(m_runs.begin() + std::ptrdiff_t(i) + 1, tail);
            return i + 1;
        }
        start = runEnd;
    }
    return m_runs.size();
}

template <typename Change>
void AttributedText::modify(TextRange range, Change change)
{
    range = clamped(range);
    if (range.length == 0)
        return;
    const std::size_t first = splitAt(range.location);
    const std::size_t last = splitAt(range.end());
    for (std::size_t i = first; i < last; ++i)
        change(m_runs[i].attributes);
    normalize();
}

void AttributedText::setAttributes(TextRange range, const TextAttributes& attributes)
{
    modify(range, [&](TextAttributes& a) { a = attributes; });
}

void AttributedText::setFont(TextRange range, const std::optional<FontAttributes>& font)
{
    modify(range, [&](TextAttributes& a) { a.font = font; });
}

void AttributedText::setUnderline(TextRange range, bool on)
{
    modify(range, [&](TextAttributes& a) { a.underline = on; });
}

void AttributedText::setStrikethrough(TextRange range, bool on)
{
    modify(range, [&](TextAttributes& a) { a.strikethrough = on; });
}

void AttributedText::setForeground(TextRange range, const std::optional<RgbColor>& color)
{
    modify(range, [&](TextAttributes& a) { a.foreground = color; });
}

void AttributedText::setBackground(TextRange range, const std::optional<RgbColor>& color)
{
    modify(range, [&](TextAttributes& a) { a.background = color; });
}

void AttributedText::setLink(TextRange range, const std::optional<QString>& link)
{
    modify(range, [&](TextAttributes& a) { a.link = link; });
}

void AttributedText::setAlignment(TextRange range, ParagraphAlignment alignment)
{
    range = clamped(range);
    if (isEmpty())
        return;
    const int from = paragraphRange(range.location).location;
    const int lastPosition = range.length > 0 ? range.end() - 1 : range.location;
    const int to = paragraphRange(lastPosition).end();
    modify({from, to - from}, [&](TextAttributes& a) { a.alignment = alignment; });
}

void AttributedText::removeAttribute(TextAttribute attribute, TextRange range)
{
    if (attribute == TextAttribute::Alignment) {
        setAlignment(range, TextAttributes().alignment);
        return;
    }
    modify(range, [&](TextAttributes& a) { resetValue(attribute, a); });
}

void AttributedText::replace(TextRange range, const QString& text, const TextAttributes& attributes)
{
    replace(range, AttributedText(text, attributes));
}

void AttributedText::replace(TextRange range, const AttributedText& text)
{
    range = clamped(range);
    const std::size_t first = splitAt(range.location);
    const std::size_t last = splitAt(range.end());
    m_runs.erase(m_runs.begin() + std::ptrdiff_t(first), m_runs.begin() + std::ptrdiff_t(last));
    m_runs.insert(m_runs.begin() + std::ptrdiff_t(first), text.m_runs.begin(), text.m_runs.end());
    m_text.replace(range.location, range.length, text.m_text);
    normalize();
}

void AttributedText::append(const AttributedText& text)
{
    replace({length(), 0}, text);
}

void AttributedText::append(const QString& text, const TextAttributes& attributes)
{
    replace({length(), 0}, AttributedText(text, attributes));
}

AttributedText AttributedText::mid(TextRange range) const
{
    range = clamped(range);
    std::vector<Run> runs;
    int start = 0;
    for (const Run& run : m_runs) {
        const int runEnd = start + run.length;
        const int from = std::max(start, range.location);
        const int to = std::min(runEnd, range.end());
        if (to > from)
            runs.push_back({to - from, run.attributes});
        start = runEnd;
    }
    return AttributedText(m_text.mid(range.location, range.length), std::move(runs));
}

TextRange AttributedText::paragraphRange(int position) const
{
    const int n = length();
    position = std::clamp(position, 0, n);
    int start = position;
    while (start > 0 && !isParagraphBreak(m_text.at(start - 1)))
        --start;
    // A "\r\n" pair is one break: the position of its "\n" belongs to the paragraph it ends.
    if (start > 0 && start < n && m_text.at(start - 1) == u'\r' && m_text.at(start) == u'\n') {
        start -= 1;
        while (start > 0 && !isParagraphBreak(m_text.at(start - 1)))
            --start;
    }
    int end = start;
    while (end < n && !isParagraphBreak(m_text.at(end)))
        ++end;
    if (end < n) {
        if (m_text.at(end) == u'\r' && end + 1 < n && m_text.at(end + 1) == u'\n')
            ++end;
        ++end;
    }
    return {start, end - start};
}

void AttributedText::normalize()
{
    const int n = length();
    std::vector<Run> result;
    result.reserve(m_runs.size());
    auto push = [&](int runLength, const TextAttributes& attributes) {
        if (runLength <= 0)
            return;
        if (!result.empty() && result.back().attributes == attributes)
            result.back().length += runLength;
        else
            result.push_back({runLength, attributes});
    };

    // Walk paragraphs and runs together; each piece of a run takes the alignment of the first
    // character of the paragraph it lies in.
    std::size_t runIndex = 0;
    int runStart = 0;
    int paragraphStart = 0;
    while (paragraphStart < n && runIndex < m_runs.size()) {
        const int paragraphEnd = paragraphRange(paragraphStart).end();
        while (runIndex < m_runs.size() && runStart + m_runs[runIndex].length <= paragraphStart) {
            runStart += m_runs[runIndex].length;
            ++runIndex;
        }
        if (runIndex == m_runs.size())
            break;
        const ParagraphAlignment alignment = m_runs[runIndex].attributes.alignment;
        while (runIndex < m_runs.size() && runStart < paragraphEnd) {
            const Run& run = m_runs[runIndex];
            const int from = std::max(runStart, paragraphStart);
            const int to = std::min(runStart + run.length, paragraphEnd);
            TextAttributes attributes = run.attributes;
            attributes.alignment = alignment;
            push(to - from, attributes);
            if (runStart + run.length > paragraphEnd)
                break;
            runStart += run.length;
            ++runIndex;
        }
        paragraphStart = paragraphEnd;
    }
    m_runs = std::move(result);
}

void stripNeutralColors(AttributedText& text)
{
    for (const TextRange& range : text.runsOf(TextAttribute::Foreground)) {
        const std::optional<RgbColor> color = text.attributesAt(range.location).foreground;
        if (color && color->saturation() < 0.12)
            text.setForeground(range, std::nullopt);
    }
}

} // namespace quillmark
