#include "Platform/KeyRepeatTracker.h"

#include <algorithm>

namespace quillmark {

namespace {

// How far off a repeat's nominal moment the count is still trusted: before it, for the time the
// key's own events take through the server; after it, for a timer that fires late, which shifts
// every later repeat as well.
constexpr quint32 kMarginBeforeMs = 10;
constexpr quint32 kMarginAfterMs = 10;
constexpr quint32 kDriftPerRepeatMs = 2;

} // namespace

KeyRepeatTracker::Repeats KeyRepeatTracker::repeatsAfter(quint32 heldMs, const KeyRepeatSettings& settings)
{
    if (!settings.enabled || settings.intervalMs == 0)
        return 0;
    if (heldMs + kMarginBeforeMs < settings.delayMs)
        return 0;
    if (heldMs < settings.delayMs + kMarginAfterMs)
        return std::nullopt;
    const quint32 sinceFirst = heldMs - settings.delayMs;
    const quint32 count = 1 + sinceFirst / settings.intervalMs;
    const quint32 sinceLast = sinceFirst % settings.intervalMs;
    if (sinceLast < kMarginAfterMs + kDriftPerRepeatMs * count || settings.intervalMs - sinceLast < kMarginBeforeMs)
        return std::nullopt;
    return count;
}

KeyRepeatTracker::Repeats KeyRepeatTracker::settle(quint32 timeMs, const KeyRepeatSettings& settings)
{
    if (!m_held)
        return 0;
    const Repeats total = repeatsAfter(timeMs - m_held->pressedAtMs, settings);
    if (!total)
        return std::nullopt;
    const quint32 fresh = *total > m_held->answered ? *total - m_held->answered : 0;
    m_held->answered = std::max(m_held->answered, *total);
    if (fresh > 0 && m_held->changedUnderIt)
        return std::nullopt;
    return fresh;
}

KeyRepeatTracker::Repeats KeyRepeatTracker::pressed(quint32 keycode, quint32 timeMs, bool repeating,
                                                   const KeyRepeatSettings& settings)
{
    const Repeats before = settle(timeMs, settings);
    if (repeating) {
        m_held = Held{keycode, timeMs, 0, false};
    } else if (m_held) {
        m_held->changedUnderIt = true;
    }
    return before;
}

KeyRepeatTracker::Repeats KeyRepeatTracker::released(quint32 keycode, quint32 timeMs, const KeyRepeatSettings& settings)
{
    if (!m_held || m_held->keycode != keycode)
        return 0;
    const Repeats repeats = settle(timeMs, settings);
    m_held.reset();
    return repeats;
}

std::optional<quint32> KeyRepeatTracker::repeatingKey() const
{
    return m_held ? std::optional<quint32>(m_held->keycode) : std::nullopt;
}

} // namespace quillmark
