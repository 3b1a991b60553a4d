#include "Store/HybridLogicalClock.h"

#include "Foundation/Clock.h"

#include <algorithm>

namespace quillmark {

HybridLogicalClock::HybridLogicalClock(const Clock& wallClock, QString device)
    : m_wallClock(wallClock), m_device(std::move(device))
{
}

HlcTimestamp HybridLogicalClock::tick()
{
    const qint64 wall = std::min(m_wallClock.now().toMSecsSinceEpoch(), maxMillis);
    if (wall > m_latest.millis) {
        m_latest.millis = wall;
        m_latest.counter = 0;
    } else if (m_latest.counter < maxCounter) {
        ++m_latest.counter;
    } else if (m_latest.millis < maxMillis) {
        // The counter is spent: move into the next millisecond rather than wrap around.
        ++m_latest.millis;
        m_latest.counter = 0;
    }
    // At the very limit the clock stands still: a write then ties with the last one (the device
    // breaks the tie) rather than carrying a clock that every reader refuses.
    m_latest.device = m_device;
    return m_latest;
}

bool HybridLogicalClock::isTooFarAhead(const HlcTimestamp& seen) const
{
    return seen.millis > maxMillis || seen.millis - m_wallClock.now().toMSecsSinceEpoch() > maxAhead.count();
}

bool HybridLogicalClock::observe(const HlcTimestamp& seen)
{
    if (isTooFarAhead(seen))
        return false;
    if (seen.millis > m_latest.millis || (seen.millis == m_latest.millis && seen.counter > m_latest.counter)) {
        m_latest.millis = seen.millis;
        m_latest.counter = seen.counter;
    }
    return true;
}

} // namespace quillmark
