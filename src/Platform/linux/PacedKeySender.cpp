#include "Platform/linux/PacedKeySender.h"

#include "Foundation/Logging.h"
#include "Platform/KeyPoster.h"
#include "Platform/linux/FocusedWindowPing.h"

#include <X11/Xlib.h>
#include <X11/extensions/XInput.h>
#include <X11/extensions/XTest.h>

#include <algorithm>

QUILLMARK_LOGGING_CATEGORY(lcKeySender, "quillmark.keysender")

namespace quillmark {

namespace {

using std::chrono::milliseconds;

// Nothing reads this connection's events but a ping while it awaits its answer. Whatever else the
// server sends it (a keyboard mapping changed, a window that came and went during a ping) is let go
// of as it comes in, or it would stay in the queue for as long as the program runs.
void dropEvents(Display* display)
{
    while (XEventsQueued(display, QueuedAlready) > 0) {
        XEvent event;
        XNextEvent(display, &event);
    }
}

// The core XTEST keyboard of a connection of its own, opened when first asked for.
class XTestKeyLine final : public KeyEventLine {
public:
    ~XTestKeyLine() override
    {
        m_ping.reset();
        if (m_display)
            XCloseDisplay(m_display);
    }

    Display* display() override
    {
        if (!m_opened) {
            m_opened = true;
            m_display = XOpenDisplay(nullptr);
            if (m_display)
                m_ping = std::make_unique<FocusedWindowPing>(m_display);
        }
        return m_display;
    }

    void fake(const FakeKeyEvent& event, milliseconds delay) override
    {
        if (!m_display)
            return;
        const auto after = static_cast<unsigned long>(delay.count());
        if (event.device == FakeKeyEvent::kCoreKeyboard) {
            XTestFakeKeyEvent(m_display, event.keycode, event.down ? True : False, after);
            return;
        }
        // XTest needs only the device's id, not a device opened with XOpenDevice.
        XDevice device{static_cast<XID>(event.device), 0, nullptr};
        XTestFakeDeviceKeyEvent(m_display, &device, event.keycode, event.down ? True : False, nullptr, 0, after);
    }

    void flush() override
    {
        if (!m_display)
            return;
        XFlush(m_display);
        dropEvents(m_display);
    }

    void sync() override
    {
        if (m_display)
            XSync(m_display, True);
    }

    std::optional<QString> focusedAnsweringWindowClass() override
    {
        if (!m_ping || !m_ping->find())
            return std::nullopt;
        return m_ping->windowClass();
    }

    bool roundTrip(milliseconds limit) override { return m_ping && m_ping->roundTrip(limit); }

private:
    Display* m_display = nullptr;
    std::unique_ptr<FocusedWindowPing> m_ping;
    bool m_opened = false;
};

// Word processors that handle a key in idle time and drop the next when it comes before.
bool dropsKeysWhileBusy(const QString& windowClass)
{
    return windowClass.compare(QLatin1String("AbiWord"), Qt::CaseInsensitive) == 0;
}

} // namespace

PacedKeySender::PacedKeySender() : PacedKeySender(std::make_unique<XTestKeyLine>()) {}

PacedKeySender::PacedKeySender(std::unique_ptr<KeyEventLine> line, Clock now)
    : m_line(std::move(line)), m_now(std::move(now)), m_nextPressAt(m_now())
{
}

PacedKeySender::~PacedKeySender() = default;

milliseconds PacedKeySender::busyFor() const
{
    const auto left = std::chrono::ceil<milliseconds>(m_nextPressAt.load() - m_now());
    return std::max(left, milliseconds{0});
}

void PacedKeySender::waitUntilSent()
{
    std::lock_guard lock(m_mutex);
    m_line->sync();
}

namespace {

std::uint64_t releaseKey(int device, unsigned keycode)
{
    return (static_cast<std::uint64_t>(static_cast<std::uint32_t>(device)) << 8) | (keycode & 0xFF);
}

} // namespace

std::uint64_t PacedKeySender::releasesSoFar() const
{
    std::lock_guard lock(m_standInMutex);
    return m_releases;
}

bool PacedKeySender::standInForUser(int device, unsigned keycode, const FakeKeyEvent& release, int ownReleases,
                                    std::optional<std::uint64_t> unlessLetGoSince)
{
    std::lock_guard lock(m_standInMutex);
    if (unlessLetGoSince) {
        const auto last = m_lastRelease.find(releaseKey(device, keycode));
        if (last != m_lastRelease.end() && last->second > *unlessLetGoSince)
            return false;
    }
    const auto same = std::find_if(m_standIns.begin(), m_standIns.end(), [&](const StandIn& standIn) {
        return standIn.device == device && standIn.keycode == keycode && standIn.release == release;
    });
    // Pressed again for a key that has one already: the one release lets go of both, after all of
    // our own.
    if (same != m_standIns.end())
        same->ownReleases += ownReleases;
    else
        m_standIns.push_back({device, keycode, release, ownReleases});
    return true;
}

void PacedKeySender::keyWentUp(int device, unsigned keycode)
{
    std::vector<FakeKeyEvent> releases;
    {
        std::lock_guard lock(m_standInMutex);
        m_lastRelease[releaseKey(device, keycode)] = ++m_releases;
        for (auto it = m_standIns.begin(); it != m_standIns.end();) {
            if (it->device != device || it->keycode != keycode) {
                ++it;
            } else if (it->ownReleases > 0) {
                --it->ownReleases;
                ++it;
            } else {
                releases.push_back(it->release);
                it = m_standIns.erase(it);
            }
        }
    }
    if (!releases.empty())
        send([&](Display*) { return PacedBatch::atOnce(std::move(releases)); });
}

bool PacedKeySender::send(const std::function<PacedBatch(Display*)>& compose, const std::function<bool()>& stillWanted)
{
    std::lock_guard lock(m_mutex);
    const PacedBatch batch = compose(m_line->display());
    if (batch.empty())
        return true;
    // The server waits `delay` after the request before it, so the batch's first event waits out
    // the gap after the last batch's press and each further stroke the gap after the one before.
    milliseconds delay = batch.typedAlready ? milliseconds{0} : busyFor();
    milliseconds sent = delay;
    const auto fake = [&](const FakeKeyEvent& event) {
        m_line->fake(event, delay);
        delay = milliseconds{0};
    };
    bool paced = false;
    if (!batch.strokes.empty() && !batch.typedAlready) {
        const std::optional<QString> target = m_line->focusedAnsweringWindowClass();
        paced = target && dropsKeysWhileBusy(*target);
        if (paced)
            qCDebug(lcKeySender) << "each press waits for" << *target << "to take the one before";
    }
    // Asked after the round trips above, so that nothing but this answer stands between it and
    // the events.
    if (stillWanted && !stillWanted())
        return false;
    for (const FakeKeyEvent& event : batch.lead)
        fake(event);
    milliseconds answerTimeLeft = kAnswerLimit;
    bool first = true;
    for (const PacedBatch::Stroke& stroke : batch.strokes) {
        if (!first) {
            const milliseconds gap = std::max(KeyPoster::kKeyGap, stroke.gap);
            delay += gap;
            sent += gap;
        }
        first = false;
        for (const FakeKeyEvent& event : stroke.events)
            fake(event);
        if (paced) {
            const auto asked = m_now();
            paced = m_line->roundTrip(answerTimeLeft);
            answerTimeLeft -= std::chrono::ceil<milliseconds>(m_now() - asked);
            paced = paced && answerTimeLeft > milliseconds{0};
            sent = milliseconds{0};
        }
    }
    // Keys typed already may have gone out ahead of the reckoning; it is never moved earlier.
    m_nextPressAt.store(std::max(m_nextPressAt.load(), m_now() + sent + KeyPoster::kKeyGap));
    // Flushed, not synced: the server paces the presses, and the caller does not wait for them.
    // Later batches come after them all the same, on the same connection.
    m_line->flush();
    return true;
}

} // namespace quillmark
