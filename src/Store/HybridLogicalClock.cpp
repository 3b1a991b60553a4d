#include "Store/HybridLogicalClock.h"

#include "Foundation/Clock.h"

#include <limits>

namespace quillmark {

HybridLogicalClock::HybridLogicalClock(const Clock& wallClock, QString device)
    : m_wallClock(wallClock), m_device(std::move(device))
{
}

HlcTimestamp HybridLogicalClock::tick()
{
    const qint64 wall = m_wallClock.now().toMSecsSinceEpoch();
    if (wall > m_latest.millis) {
        m_latest.millis = wall;
        m_latest.counter = 0;
    } else if (m_latest.counter == std::numeric_limits<std::uint32_t>::max()) {
        // The counter is spent: move into the next millisecond rather than wrap around.
        ++m_latest.millis;
        m_latest.counter = 0;
    } else {
        ++m_latest.counter;
    }
    m_latest.device = m_device;
    return m_latest;
}

void HybridLogicalClock::observe(const HlcTimestamp& seen)
{
    if (seen.millis > m_latest.millis || (seen.millis == m_latest.millis && seen.counter > m_latest.counter)) {
        m_latest.millis = seen.millis;
        m_latest.counter = seen.counter;
    }
}

} // namespace quillmark
