#include "Widgets/RelativeTimeFormatter.h"

#include "Foundation/Clock.h"
#include "Foundation/IcuLocale.h"

#include <unicode/reldatefmt.h>

#include <cstdlib>
#include <memory>

namespace quillmark {

namespace {

struct Unit {
    qint64 seconds;
    URelativeDateTimeUnit icuUnit;
};

// Largest first; a moment is written in the largest unit it fills at least once.
constexpr Unit kUnits[] = {
    {365LL * 86400, UDAT_REL_UNIT_YEAR},
    {30LL * 86400, UDAT_REL_UNIT_MONTH},
    {7LL * 86400, UDAT_REL_UNIT_WEEK},
    {86400, UDAT_REL_UNIT_DAY},
    {3600, UDAT_REL_UNIT_HOUR},
    {60, UDAT_REL_UNIT_MINUTE},
};

QString fromUnicode(const icu::UnicodeString& text)
{
    return QString(reinterpret_cast<const QChar*>(text.getBuffer()), text.length());
}

// Building an ICU formatter loads locale data; rows are drawn often, so keep one per thread.
const icu::RelativeDateTimeFormatter* formatterFor(const QLocale& locale, RelativeTimeFormatter::Style style)
{
    struct Cached {
        QString name;
        std::unique_ptr<icu::RelativeDateTimeFormatter> formatter;
    };
    thread_local Cached cached[2];
    const bool full = style == RelativeTimeFormatter::Style::full;
    Cached& slot = cached[full ? 1 : 0];
    const QString name = locale.name();
    if (slot.formatter && slot.name == name)
        return slot.formatter.get();
    UErrorCode status = U_ZERO_ERROR;
    auto formatter = std::make_unique<icu::RelativeDateTimeFormatter>(
        icuLocale(locale), nullptr, full ? UDAT_STYLE_LONG : UDAT_STYLE_SHORT,
        UDISPCTX_CAPITALIZATION_NONE, status);
    if (U_FAILURE(status))
        return nullptr;
    slot.formatter = std::move(formatter);
    slot.name = name;
    return slot.formatter.get();
}

} // namespace

RelativeTimeFormatter::RelativeTimeFormatter(const Clock& clock, QLocale locale, Style style)
    : m_clock(clock), m_locale(std::move(locale)), m_style(style)
{
}

QString RelativeTimeFormatter::format(const QDateTime& moment) const
{
    return format(moment, m_clock.now(), m_locale, m_style);
}

QString RelativeTimeFormatter::format(const QDateTime& moment, const QDateTime& now, const QLocale& locale, Style style)
{
    if (!moment.isValid() || !now.isValid())
        return {};
    const qint64 delta = now.secsTo(moment); // negative for the past
    const qint64 magnitude = std::llabs(delta);

    URelativeDateTimeUnit unit = UDAT_REL_UNIT_SECOND;
    qint64 count = magnitude;
    for (const Unit& candidate : kUnits) {
        if (magnitude >= candidate.seconds) {
            unit = candidate.icuUnit;
            count = magnitude / candidate.seconds;
            break;
        }
    }
    // Zero reads as the past ("0 sec. ago"): a row just saved was edited, not about to be.
    const double offset = delta > 0 ? double(count) : -double(count);

    const icu::RelativeDateTimeFormatter* formatter = formatterFor(locale, style);
    if (!formatter)
        return {};
    UErrorCode status = U_ZERO_ERROR;
    icu::UnicodeString text;
    if (style == Style::full)
        formatter->format(offset, unit, text, status); // named forms where the locale has them
    else
        formatter->formatNumeric(offset, unit, text, status);
    if (U_FAILURE(status))
        return {};
    return fromUnicode(text);
}

} // namespace quillmark
