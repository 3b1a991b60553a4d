#pragma once

#include <QString>

#include <chrono>
#include <compare>
#include <cstdint>
#include <limits>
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
// timestamp this device has issued or accepted, so that a write made after reading another
// device's change wins over it even when this device's wall clock runs behind. What another device
// wrote is untrusted: a timestamp far ahead of this device's wall clock is not taken on, or one
// bad file would push every later write of this device towards the largest clock a reader
// accepts, and past it. Used by one thread at a time.
class HybridLogicalClock {
public:
    // The largest parts of a timestamp that every reader accepts (a JSON number holds the millis
    // exactly up to here).
    static constexpr qint64 maxMillis = 9007199254740991;
    static constexpr std::uint32_t maxCounter = std::numeric_limits<std::uint32_t>::max();
    // How far ahead of this device's wall clock another device's clock may run and still be taken
    // on: wider than any clock a person sets by hand in a wrong time zone, far short of the limit.
    static constexpr std::chrono::milliseconds maxAhead{std::chrono::hours(48)};

    HybridLogicalClock(const Clock& wallClock, QString device);

    const QString& device() const { return m_device; }
    void setDevice(const QString& device) { m_device = device; }
    // The latest timestamp issued or accepted.
    const HlcTimestamp& latest() const { return m_latest; }

    // A timestamp for a write happening now; never beyond the largest one a reader accepts.
    HlcTimestamp tick();
    // Takes note of a timestamp read from another device; false when it is too far ahead to be
    // taken on.
    bool observe(const HlcTimestamp& seen);
    // Whether observe would refuse `seen`.
    bool isTooFarAhead(const HlcTimestamp& seen) const;
    // Carries on from a timestamp kept from an earlier run (one kept before this rule was there may
    // be far ahead: it is dropped the same way).
    void restore(const HlcTimestamp& latest) { observe(latest); }

private:
    const Clock& m_wallClock;
    QString m_device;
    HlcTimestamp m_latest;
};

} // namespace quillmark
