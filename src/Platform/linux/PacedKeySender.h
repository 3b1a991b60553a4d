#pragma once

#include <QString>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <vector>

typedef struct _XDisplay Display;

namespace quillmark {

// One key event (an X key code, 8 to 255) through an XTEST keyboard: the core one, or that of
// another master, which hands the event to that master as its other keyboards would.
struct FakeKeyEvent {
    unsigned keycode = 0;
    bool down = false;
    // The XInput id of that XTEST keyboard; kCoreKeyboard for the core one.
    int device = kCoreKeyboard;
    static constexpr int kCoreKeyboard = 0;
    friend bool operator==(const FakeKeyEvent&, const FakeKeyEvent&) = default;
};

// The key events of one batch, stroke by stroke. A stroke is what one key press takes (the
// modifiers it needs, the key) and what goes with it until the next press (releases); the events
// before the first stroke (modifiers the user holds, let go) go out with it.
struct PacedBatch {
    struct Stroke {
        std::vector<FakeKeyEvent> events;
        // Longer than the usual gap after the stroke before (what a shortcut does may take time).
        std::chrono::milliseconds gap{0};
    };
    std::vector<FakeKeyEvent> lead;
    std::vector<Stroke> strokes;
    // Keys the user has typed already, caught by a hold: they race the keys typed after them,
    // which nothing holds any more, so they go at once, without waiting out the gap after the
    // last batch or asking which window has the focus (round trips, slow on a busy server).
    bool typedAlready = false;

    // Begins the next stroke.
    void beginStroke(std::chrono::milliseconds gap = {}) { strokes.push_back({{}, gap}); }
    // An event of the stroke under way, or of the lead before the first.
    void add(unsigned keycode, bool down, int device = FakeKeyEvent::kCoreKeyboard)
    {
        (strokes.empty() ? lead : strokes.back().events).push_back({keycode, down, device});
    }
    bool empty() const { return lead.empty() && strokes.empty(); }

    // Events that go out at once, paced by nothing, behind everything sent before them (a hold's
    // own releases, a modifier pressed for the user).
    static PacedBatch atOnce(std::vector<FakeKeyEvent> events)
    {
        PacedBatch batch;
        batch.lead = std::move(events);
        batch.typedAlready = true;
        return batch;
    }
};

// Where a sender's events go: an X connection of its own (XTestKeyLine), or a recording in tests.
class KeyEventLine {
public:
    virtual ~KeyEventLine() = default;
    // The connection batches look their keys up on; null when there is no X display.
    virtual Display* display() = 0;
    // Queues a key event that the X server handles `delay` after the request before it.
    virtual void fake(const FakeKeyEvent& event, std::chrono::milliseconds delay) = 0;
    // Sends what is queued without waiting for it.
    virtual void flush() = 0;
    // Returns once the X server has handled everything queued, the delays included.
    virtual void sync() = 0;
    // The class (WM_CLASS) of the focused window that answers the window manager's pings; none
    // when no such window has the focus.
    virtual std::optional<QString> focusedAnsweringWindowClass() = 0;
    // Pings that window and waits for the answer, at most `limit`: the answer comes once it has
    // taken every key sent before. False when none came.
    virtual bool roundTrip(std::chrono::milliseconds limit) = 0;
};

// The one way Quillmark's own keys reach the X server: the expansion's presses (the erase, the
// caret moves, the paste key), the keys a hold caught, posted again, and the hold's own events
// (the release of the key that began it, releases a master missed, a modifier pressed for the
// user and its release). Whoever sends, the same
// rule holds for every press: no sooner than KeyPoster::kKeyGap after the press before, across
// batches and threads too, paced by the X server; and in a word processor known to drop a key that
// comes while it still handles the one before, each stroke waits for it to have taken the one
// before. Keys typed already go at once, paced only among themselves. Batches go out whole and
// in the order sent, since they share one connection. Any thread.
class PacedKeySender {
public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;

    // The core XTEST keyboard of an X connection of its own, opened at the first batch.
    PacedKeySender();
    explicit PacedKeySender(std::unique_ptr<KeyEventLine> line, Clock now = std::chrono::steady_clock::now);
    ~PacedKeySender();
    PacedKeySender(const PacedKeySender&) = delete;
    PacedKeySender& operator=(const PacedKeySender&) = delete;

    // Sends the batch `compose` makes, which is given the connection to look keys up on (null
    // without an X display). It returns once the batch is on its way, not when it has gone out,
    // unless the target is waited for stroke by stroke. `stillWanted`, when given, is asked once
    // the batch is ready, right before its first event goes out: nothing goes when it says no.
    // Whether the batch went (an empty one counts as gone).
    bool send(const std::function<PacedBatch(Display*)>& compose, const std::function<bool()>& stillWanted = {});
    // How long from now until every press sent so far has gone out and the gap after the last has
    // passed: a reckoning.
    std::chrono::milliseconds busyFor() const;
    // Returns once the X server has handled every event sent so far.
    void waitUntilSent();

    // A press of ours that stands in for a key the user holds on `device` (a modifier let go
    // around a batch and pressed again after it, one a hold caught going down): `release` goes out,
    // behind everything sent before, once the user lets go, whichever of the two reaches the
    // server first. The first `ownReleases` releases of that key from `device` are ours (the
    // user's keyboard is the XTEST keyboard we press through) and are passed over. With
    // `unlessLetGoSince` (what releasesSoFar() said before the server was asked whether the key is
    // down), a release of that key on `device` told since is the user's, let go meanwhile: nothing
    // stands in for it, and the answer is false. Any thread; from within a batch's composing too.
    bool standInForUser(int device, unsigned keycode, const FakeKeyEvent& release, int ownReleases = 0,
                        std::optional<std::uint64_t> unlessLetGoSince = std::nullopt);
    // A key of `device` went up (its raw event): what stood in for it is let go. Any thread.
    void keyWentUp(int device, unsigned keycode);
    // How many key releases have been told so far. Any thread.
    std::uint64_t releasesSoFar() const;

    // A target is waited for, stroke by stroke, this long in all for one batch: a busy one answers
    // late now and then, and a key sent without waiting for it would be lost. Past it (a target
    // that no longer answers), the rest of the batch goes out at the server's pace.
    static constexpr std::chrono::milliseconds kAnswerLimit{1000};

private:
    std::mutex m_mutex;
    std::unique_ptr<KeyEventLine> m_line;
    Clock m_now;
    // When the next press may go out at the earliest. Read without the lock, so that asking how
    // busy the sender is never waits for a batch that waits for its target.
    std::atomic<std::chrono::steady_clock::time_point> m_nextPressAt;
    struct StandIn {
        int device;
        unsigned keycode;
        FakeKeyEvent release;
        int ownReleases;
    };
    // Apart from m_mutex, which a batch's composing holds.
    mutable std::mutex m_standInMutex;
    std::vector<StandIn> m_standIns;
    std::uint64_t m_releases = 0;
    // By keyboard and key (device << 8 | keycode), the number of its last release.
    std::unordered_map<std::uint64_t, std::uint64_t> m_lastRelease;
};

} // namespace quillmark
