#pragma once

#include <QString>

#include <compare>
#include <cstdint>
#include <optional>

namespace quillmark {

class Clock;

// One point of the hybrid logical clock that orders writes across devices: the wall time in
// milliseconds the writer believed in, a counter for writes within that millisecond (or while
// the wall clock lags behind a time already seen) and the writer's device, which breaks ties.
struct HlcTimestamp {
    qint64 millis = 0;
    std::uint32_t counter = 0;
    QString device;

    bool isNull() const { return millis == 0 && counter == 0 && device.isEmpty(); }

    friend bool operator==(const HlcTimestamp&, const HlcTimestamp&) = default;
    friend std::strong_ordering operator<=>(const HlcTimestamp& a, const HlcTimestamp& b)
    {
        if (const auto order = a.millis <=> b.millis; order != 0)
            return order;
        if (const auto order = a.counter <=> b.counter; order != 0)
            return order;
        const int text = QString::compare(a.device, b.device, Qt::CaseSensitive);
        return text < 0 ? std::strong_ordering::less : text > 0 ? std::strong_ordering::greater : std::strong_ordering::equal;
    }
};

// The clock of this device. Every local write takes a fresh timestamp that is later than every
// timestamp this device has issued or seen, so that a write made after reading another device's
// change wins over it even when this device's wall clock runs behind. Main thread only.
class HybridLogicalClock {
public:
    HybridLogicalClock(const Clock& wallClock, QString device);

    const QString& device() const { return m_device; }
    // The latest timestamp issued or seen.
    const HlcTimestamp& latest() const { return m_latest; }

    // A timestamp for a write happening now.
    HlcTimestamp tick();
    // Takes note of a timestamp read from another device.
    void observe(const HlcTimestamp& seen);
    // Carries on from a timestamp kept from an earlier run.
    void restore(const HlcTimestamp& latest) { observe(latest); }

private:
    const Clock& m_wallClock;
    QString m_device;
    HlcTimestamp m_latest;
};

} // namespace quillmark
