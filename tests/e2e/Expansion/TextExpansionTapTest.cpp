// The X11 keyboard source against a real X server: keys typed through XTest reach the handler as
// the key codes, flags and characters the engine's rules are written in.

#include "Platform/KeyCodes.h"
#include "Platform/linux/PacedKeySender.h"
#include "Platform/linux/X11KeyboardTap.h"
#include "support/CpuHog.h"
#include "support/TargetWindow.h"
#include "support/Typist.h"
#include "support/XSession.h"

#include "XTestKeys.h"

#include <gtest/gtest.h>

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/XInput.h>
#include <X11/extensions/XInput2.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

using namespace quillmark;
using namespace quillmark::e2e;

namespace {

struct Seen {
    KeyDownEvent event;
    ActiveApplication application;
};

class Recorder {
public:
    KeyboardTap::Handler handler()
    {
        return [this](const KeyDownEvent& event, const ActiveApplication& application) {
            std::lock_guard lock(m_mutex);
            m_seen.push_back({event, application});
        };
    }
    std::vector<Seen> seen() const
    {
        std::lock_guard lock(m_mutex);
        return m_seen;
    }
    void clear()
    {
        std::lock_guard lock(m_mutex);
        m_seen.clear();
    }
    bool waitFor(const KeyDownEvent& expected)
    {
        return eventually([&] {
            for (const Seen& s : seen()) {
                if (s.event.keyCode == expected.keyCode && s.event.flags == expected.flags
                    && s.event.characters == expected.characters)
                    return true;
            }
            return false;
        });
    }
    QString describe() const
    {
        QStringList lines;
        for (const Seen& s : seen()) {
            QString escaped;
            for (QChar c : s.event.characters)
                escaped += c.unicode() < 0x20 ? QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QLatin1Char('0')) : QString(c);
            lines << QStringLiteral("(%1, 0x%2, \"%3\")").arg(s.event.keyCode).arg(s.event.flags, 0, 16).arg(escaped);
        }
        return lines.join(QLatin1Char(' '));
    }

private:
    mutable std::mutex m_mutex;
    std::vector<Seen> m_seen;
};

// The sender's events, told as they go to an X connection of its own: "+53" key 53 down through
// the core XTEST keyboard, "-37@11" key 37 up through the XTEST keyboard with id 11.
class RecordingXTestLine final : public KeyEventLine {
public:
    RecordingXTestLine() : m_display(XOpenDisplay(nullptr)) {}
    ~RecordingXTestLine() override
    {
        if (m_display)
            XCloseDisplay(m_display);
    }

    std::vector<std::string> log() const
    {
        std::lock_guard lock(m_mutex);
        return m_log;
    }

    // The sender's thread stops at that event, before it goes out, until let go: what the hold does
    // between two of its own events.
    void stopAt(const std::string& entry)
    {
        std::lock_guard lock(m_mutex);
        m_stopAt = entry;
    }
    bool stopped() const
    {
        std::lock_guard lock(m_mutex);
        return m_stopped;
    }
    void goOn()
    {
        std::lock_guard lock(m_mutex);
        m_stopAt.clear();
        m_goOn.notify_all();
    }

    Display* display() override { return m_display; }
    void fake(const FakeKeyEvent& event, std::chrono::milliseconds delay) override
    {
        {
            std::unique_lock lock(m_mutex);
            std::string entry = (event.down ? "+" : "-") + std::to_string(event.keycode);
            if (event.device != FakeKeyEvent::kCoreKeyboard)
                entry += "@" + std::to_string(event.device);
            m_log.push_back(entry);
            if (entry == m_stopAt) {
                m_stopped = true;
                m_goOn.wait(lock, [&] { return m_stopAt.empty(); });
            }
        }
        const auto after = static_cast<unsigned long>(delay.count());
        if (event.device == FakeKeyEvent::kCoreKeyboard) {
            XTestFakeKeyEvent(m_display, event.keycode, event.down ? True : False, after);
        } else {
            XDevice device{static_cast<XID>(event.device), 0, nullptr};
            XTestFakeDeviceKeyEvent(m_display, &device, event.keycode, event.down ? True : False, nullptr, 0, after);
        }
    }
    void flush() override { XFlush(m_display); }
    void sync() override { XSync(m_display, False); }
    std::optional<QString> focusedAnsweringWindowClass() override { return std::nullopt; }
    bool roundTrip(std::chrono::milliseconds) override { return false; }

private:
    Display* m_display;
    mutable std::mutex m_mutex;
    std::condition_variable m_goOn;
    std::vector<std::string> m_log;
    std::string m_stopAt;
    bool m_stopped = false;
};

// A tap that holds the keyboards at the first "g" typed, and a sender whose line records what the
// hold posts.
struct TapHoldingAtG {
    bool start()
    {
        return tap.start(
            [this](const KeyDownEvent& event, const ActiveApplication&) {
                if (event.characters == QStringLiteral("g") && !held.load()) {
                    tap.holdKeys();
                    held.store(true);
                }
            },
            {});
    }

    // Owned by the sender.
    RecordingXTestLine* recording = new RecordingXTestLine;
    RecordingXTestLine& line = *recording;
    PacedKeySender sender{std::unique_ptr<KeyEventLine>(recording)};
    X11KeyboardTap tap{sender};
    std::atomic<bool> held{false};
};

// A tap that holds the keyboards at a "g" typed while armed, as an expansion does, and that reads
// its keys late when asked, as a busy one does: at F12, typed through the core keyboard, its
// thread stops until let go.
class TapThatReadsLate {
public:
    ~TapThatReadsLate() { goOn(); }

    bool start()
    {
        return tap.start(
            [this](const KeyDownEvent& event, const ActiveApplication&) {
                if (event.characters == QStringLiteral("g") && armed.exchange(false))
                    tap.holdKeys();
                if (event.keyCode == KeyCode::Function[11]) {
                    std::unique_lock lock(m_mutex);
                    m_stopped = true;
                    m_wake.wait(lock, [this] { return !m_stopped; });
                }
            },
            {});
    }
    // Returns once the tap thread has stopped.
    bool readLate()
    {
        Display* display = XOpenDisplay(nullptr);
        if (!display)
            return false;
        const unsigned keycode = XKeysymToKeycode(display, XK_F12);
        XCloseDisplay(display);
        return keycode != 0 && fakeKeycode(keycode) && eventually([this] {
            std::lock_guard lock(m_mutex);
            return m_stopped;
        });
    }
    void goOn()
    {
        std::lock_guard lock(m_mutex);
        m_stopped = false;
        m_wake.notify_all();
    }

    PacedKeySender sender;
    X11KeyboardTap tap{sender};
    std::atomic<bool> armed{false};

private:
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_stopped = false;
};

// Presses of ours still on their way when the hold is set aside: `count` strokes of `keycode`,
// `gap` apart.
PacedBatch strokesOf(unsigned keycode, int count, std::chrono::milliseconds gap)
{
    PacedBatch batch;
    for (int i = 0; i < count; ++i) {
        batch.beginStroke(gap);
        batch.add(keycode, true);
        batch.add(keycode, false);
    }
    return batch;
}

// The master the typist's keyboard is attached to; -1 when it cannot be told.
int typistMaster(Display* display)
{
    int count = 0;
    XIDeviceInfo* info = XIQueryDevice(display, Typist::shared().deviceId(), &count);
    const int master = count == 1 ? info[0].attachment : -1;
    XIFreeDeviceInfo(info);
    return master;
}

struct KeyCase {
    const char* name;
    std::function<bool()> act;
    KeyDownEvent expected;
};

} // namespace

TEST(X11KeyboardTap, TypedKeysArriveAsKeyCodesFlagsAndCharacters)
{
    ASSERT_TRUE(run(QStringLiteral("setxkbmap"), {QStringLiteral("us")}).ok());
    TargetWindow target;
    ASSERT_TRUE(target.start());
    Recorder recorder;
    PacedKeySender sender;
    X11KeyboardTap tap{sender};
    ASSERT_TRUE(tap.start(recorder.handler(), {}));

    const auto type = [](const char* text) { return [text] { return typeText(QString::fromUtf8(text)); }; };
    const auto keys = [](const QStringList& list) { return [list] { return pressKeys(list); }; };
    const std::vector<KeyCase> usCases{
        {"lower case", type("a"), {KeyCode::Other, 0, QStringLiteral("a")}},
        {"Shift capital", type("B"), {KeyCode::Other, KeyFlag::Shift, QStringLiteral("B")}},
        {"BackSpace", keys({"BackSpace"}), {KeyCode::Delete, 0, QStringLiteral("\b")}},
        {"Return", keys({"Return"}), {KeyCode::Return, 0, QStringLiteral("\r")}},
        {"keypad Enter", keys({"KP_Enter"}), {KeyCode::KeypadEnter, 0, QStringLiteral("\r")}},
        {"Tab", keys({"Tab"}), {KeyCode::Tab, 0, QStringLiteral("\t")}},
        {"Left", keys({"Left"}), {KeyCode::LeftArrow, 0, QString()}},
        {"F5", keys({"F5"}), {96, 0, QString()}},
        {"F13", keys({"F13"}), {105, 0, QString()}},
        {"Control-A", keys({"ctrl+a"}), {KeyCode::Other, KeyFlag::Control, QStringLiteral("\x01")}},
        {"Alt-x", keys({"alt+x"}), {KeyCode::Other, KeyFlag::Option, QStringLiteral("x")}},
        {"Super-x", keys({"super+x"}), {KeyCode::Other, KeyFlag::Command, QStringLiteral("x")}},
    };
    for (const KeyCase& c : usCases) {
        recorder.clear();
        ASSERT_TRUE(c.act()) << c.name;
        EXPECT_TRUE(recorder.waitFor(c.expected)) << c.name << ": " << recorder.describe().toStdString();
    }

    // The frontmost application is the target window's class, cached from the window manager.
    const auto seen = recorder.seen();
    ASSERT_FALSE(seen.empty());
    EXPECT_TRUE(seen.back().application.known);
    EXPECT_EQ(seen.back().application.window, target.windowId().toULongLong());
    EXPECT_EQ(seen.back().application.identifier, QStringLiteral("quillmark_e2e_target"));
    EXPECT_FALSE(seen.back().application.isOwnProcess);

    // A layout where @ needs AltGr, and a dead key composing with the next letter.
    ASSERT_TRUE(run(QStringLiteral("setxkbmap"), {QStringLiteral("de")}).ok());
    const std::vector<KeyCase> deCases{
        {"AltGr character is a typed character", type("@"), {KeyCode::Other, 0, QStringLiteral("@")}},
        {"AltGr brace", type("{"), {KeyCode::Other, 0, QStringLiteral("{")}},
        {"dead key and letter arrive whole", keys({"dead_acute", "e"}), {KeyCode::Other, 0, QStringLiteral("\u00e9")}},
        {"z on a German layout", type("z"), {KeyCode::Other, 0, QStringLiteral("z")}},
    };
    for (const KeyCase& c : deCases) {
        recorder.clear();
        ASSERT_TRUE(c.act()) << c.name;
        EXPECT_TRUE(recorder.waitFor(c.expected)) << c.name << ": " << recorder.describe().toStdString();
    }
    recorder.clear();
    ASSERT_TRUE(pressKeys({"dead_acute", "e"}));
    ASSERT_TRUE(recorder.waitFor({KeyCode::Other, 0, QStringLiteral("\u00e9")}));
    for (const Seen& s : recorder.seen())
        EXPECT_NE(s.event.characters, QStringLiteral("\u00b4")) << "a dead key types nothing by itself";

    // A keycode remapped while typing is decoded with the new mapping.
    ASSERT_TRUE(run(QStringLiteral("setxkbmap"), {QStringLiteral("us")}).ok());
    recorder.clear();
    ASSERT_TRUE(fakeKeycode(38));
    EXPECT_TRUE(recorder.waitFor({KeyCode::Other, 0, QStringLiteral("a")})) << recorder.describe().toStdString();
    ASSERT_TRUE(run(QStringLiteral("xmodmap"), {QStringLiteral("-e"), QStringLiteral("keycode 38 = q Q")}).ok());
    recorder.clear();
    ASSERT_TRUE(fakeKeycode(38));
    EXPECT_TRUE(recorder.waitFor({KeyCode::Other, 0, QStringLiteral("q")})) << recorder.describe().toStdString();
    tap.stop();
}

TEST(X11KeyboardTap, ClosedGateHandsNothingToTheHandlerAndStopEndsTheThread)
{
    TargetWindow target;
    ASSERT_TRUE(target.start());
    Recorder recorder;
    PacedKeySender sender;
    X11KeyboardTap tap{sender};
    ASSERT_TRUE(tap.start(recorder.handler(), {}));
    tap.setEnabled(false);
    ASSERT_TRUE(typeText(QStringLiteral("xy")));
    ASSERT_TRUE(target.waitForText(QStringLiteral("xy")));
    tap.setEnabled(true);
    ASSERT_TRUE(typeText(QStringLiteral("z")));
    ASSERT_TRUE(recorder.waitFor({KeyCode::Other, 0, QStringLiteral("z")}));
    for (const Seen& s : recorder.seen()) {
        EXPECT_NE(s.event.characters, QStringLiteral("x"));
        EXPECT_NE(s.event.characters, QStringLiteral("y"));
    }
    tap.stop();
    EXPECT_FALSE(tap.isRunning());
    recorder.clear();
    ASSERT_TRUE(typeText(QStringLiteral("w")));
    ASSERT_TRUE(target.waitForText(QStringLiteral("xyzw")));
    EXPECT_TRUE(recorder.seen().empty());
}

TEST(X11KeyboardTap, KeysTypedBeforeAHoldTakesAreToldAndTypedTextIsPostedAgainAfterIt)
{
    ASSERT_TRUE(run(QStringLiteral("setxkbmap"), {QStringLiteral("us")}).ok());
    struct Case {
        const char* name;
        QStringList after;
        QString slippedText;
        bool irreversible;
        // The target once the hold is released: the slipped keys, then what was posted again.
        QString target;
    };
    const std::vector<Case> cases{
        {"text", {"space", "x"}, QStringLiteral(" x"), false, QStringLiteral("g x x")},
        {"a capital", {"shift+x"}, QStringLiteral("X"), false, QStringLiteral("gXX")},
        {"BackSpace", {"BackSpace"}, QString(), true, QString()},
        {"a shortcut", {"ctrl+a", "x"}, QString(), true, QStringLiteral("x")},
    };
    for (const Case& c : cases) {
        TargetWindow target;
        ASSERT_TRUE(target.start()) << c.name;
        PacedKeySender sender;
    X11KeyboardTap tap{sender};
        std::mutex mutex;
        std::optional<KeyboardTap::SlippedKeys> slipped;
        // A tap that reads its keys late: the hold begins long after the keys that follow "g" went out.
        ASSERT_TRUE(tap.start(
            [&](const KeyDownEvent& event, const ActiveApplication&) {
                if (event.characters != QStringLiteral("g"))
                    return;
                std::this_thread::sleep_for(std::chrono::milliseconds(300));
                const KeyboardTap::SlippedKeys held = tap.holdKeys();
                std::lock_guard lock(mutex);
                slipped = held;
            },
            {}));
        Typist& typist = Typist::shared();
        QStringList keys{QStringLiteral("g")};
        keys << c.after;
        ASSERT_TRUE(typist.waitFor(typist.keys(keys, 10))) << c.name;
        ASSERT_TRUE(eventually([&] {
            std::lock_guard lock(mutex);
            return slipped.has_value();
        })) << c.name;
        {
            std::lock_guard lock(mutex);
            EXPECT_EQ(slipped->text, c.slippedText) << c.name;
            EXPECT_EQ(slipped->irreversible, c.irreversible) << c.name;
        }
        tap.releaseHeldKeys();
        EXPECT_TRUE(target.waitForText(c.target)) << c.name << ": got \"" << target.text().toStdString() << "\"";
        tap.stop();
    }
}

TEST(X11KeyboardTap, EveryKeyTheHoldPostsGoesThroughThePacedSenderBehindThePressesQueuedThere)
{
    ASSERT_TRUE(run(QStringLiteral("setxkbmap"), {QStringLiteral("us")}).ok());
    constexpr unsigned kG = 42, kX = 53, kControl = 37;
    TargetWindow target;
    ASSERT_TRUE(target.start());
    TapHoldingAtG holding;
    RecordingXTestLine& line = holding.line;
    PacedKeySender& sender = holding.sender;
    X11KeyboardTap& tap = holding.tap;
    ASSERT_TRUE(holding.start());
    Typist& typist = Typist::shared();
    const std::string typistKeyboard = "@" + std::to_string(typist.deviceId());
    const auto entry = [&](const char* sign, unsigned keycode, bool typists) {
        return std::string(sign) + std::to_string(keycode) + (typists ? typistKeyboard : std::string());
    };
    // The key that began the hold is let go through its master's XTEST keyboard, which is the
    // typist's.
    ASSERT_TRUE(typist.run(QStringLiteral("down g")));
    ASSERT_TRUE(eventually([&] { return holding.held.load(); }));
    ASSERT_TRUE(eventually([&] { return !line.log().empty(); }));
    EXPECT_EQ(line.log().front(), entry("-", kG, true));
    ASSERT_TRUE(typist.run(QStringLiteral("up g")));
    // Control goes down during the hold, and is down still when the hold is set aside while presses
    // of ours are on their way: it is pressed for the user after them, not among them.
    ASSERT_TRUE(typist.run(QStringLiteral("down Control_L")));
    const PacedBatch ours = strokesOf(kX, 5, std::chrono::milliseconds(60));
    sender.send([&](Display*) { return ours; });
    tap.setHeldKeysAside();
    const auto position = [&](const std::vector<std::string>& log, const std::string& wanted, bool last) {
        const auto it = last ? std::find(log.rbegin(), log.rend(), wanted).base() - 1 : std::find(log.begin(), log.end(), wanted);
        return it - log.begin();
    };
    ASSERT_TRUE(eventually([&] {
        const auto log = line.log();
        return std::find(log.begin(), log.end(), entry("+", kControl, true)) != log.end();
    }));
    // The key that began the hold reached the target before it.
    EXPECT_TRUE(target.waitForText(QStringLiteral("gxxxxx"))) << target.text().toStdString();
    std::vector<std::string> log = line.log();
    EXPECT_GT(position(log, entry("+", kControl, true), false), position(log, entry("-", kX, false), true));
    // Let go by the user, and by the XTEST keyboard that pressed it for them, again through the
    // sender.
    ASSERT_TRUE(typist.run(QStringLiteral("up Control_L")));
    ASSERT_TRUE(eventually([&] {
        const auto now = line.log();
        return now.back() == entry("-", kControl, true) && position(now, now.back(), true) > position(now, entry("+", kControl, true), true);
    })) << testing::PrintToString(line.log());
    tap.releaseHeldKeys();
    tap.stop();
}

TEST(X11KeyboardTap, AModifierPressedForTheUserIsLetGoWhenTheUserLetsGoBeforeOrAfterThePressWentOut)
{
    ASSERT_TRUE(run(QStringLiteral("setxkbmap"), {QStringLiteral("us")}).ok());
    constexpr unsigned kX = 53;
    struct Case {
        const char* name;
        // The user lets go while the press for them still waits behind our presses.
        bool letGoWhileQueued;
    };
    const std::vector<Case> cases{
        {"let go after the press for the user went out", false},
        {"let go while the press for the user waits behind ours", true},
    };
    Display* display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr);
    Typist& typist = Typist::shared();
    const int master = typistMaster(display);
    ASSERT_GT(master, 0);
    const std::string typistKeyboard = "@" + std::to_string(typist.deviceId());
    for (const Case& c : cases) {
        TargetWindow target;
        ASSERT_TRUE(target.start()) << c.name;
        TapHoldingAtG holding;
        RecordingXTestLine& line = holding.line;
        PacedKeySender& sender = holding.sender;
        X11KeyboardTap& tap = holding.tap;
        ASSERT_TRUE(holding.start());
        ASSERT_TRUE(typist.run(QStringLiteral("down g"))) << c.name;
        ASSERT_TRUE(eventually([&] { return holding.held.load(); })) << c.name;
        ASSERT_TRUE(typist.run(QStringLiteral("up g"))) << c.name;
        // Control goes down during the hold, and is down still when the hold is set aside while
        // our presses are on their way: the typist's master is given a Control after them.
        ASSERT_TRUE(typist.run(QStringLiteral("down Control_L"))) << c.name;
        const PacedBatch ours = strokesOf(kX, 5, std::chrono::milliseconds(80));
        sender.send([&](Display*) { return ours; });
        tap.setHeldKeysAside();
        // The press for the user is on its way once the sender has it.
        const auto pressedForUser = [&] {
            const auto log = line.log();
            return std::any_of(log.begin(), log.end(), [&](const std::string& e) { return e.front() == '+' && e.ends_with(typistKeyboard); });
        };
        ASSERT_TRUE(eventually(pressedForUser)) << c.name << ": " << testing::PrintToString(line.log());
        if (!c.letGoWhileQueued)
            sender.waitUntilSent();
        ASSERT_TRUE(typist.run(QStringLiteral("up Control_L"))) << c.name;
        sender.waitUntilSent();
        EXPECT_TRUE(target.waitForText(QStringLiteral("gxxxxx"))) << c.name << ": got \"" << target.text().toStdString() << "\"";
        // Nothing of Control is left down on the typist's master: what it types next is text.
        EXPECT_TRUE(eventually([&] {
            XkbStateRec state{};
            return XkbGetState(display, static_cast<unsigned>(master), &state) == Success && !(state.base_mods & ControlMask);
        })) << c.name << ": the sender had " << testing::PrintToString(line.log());
        ASSERT_TRUE(typist.run(QStringLiteral("type 0 y"))) << c.name;
        EXPECT_TRUE(target.waitForText(QStringLiteral("gxxxxxy"))) << c.name << ": got \"" << target.text().toStdString() << "\"";
        tap.releaseHeldKeys();
        tap.stop();
    }
    XCloseDisplay(display);
}

TEST(X11KeyboardTap, AModifierLetGoWhileTheGrabsEndIsNotPressedForTheUser)
{
    ASSERT_TRUE(run(QStringLiteral("setxkbmap"), {QStringLiteral("us")}).ok());
    constexpr unsigned kA = 38;
    Display* display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr);
    Typist& typist = Typist::shared();
    const int master = typistMaster(display);
    ASSERT_GT(master, 0);
    TargetWindow target;
    ASSERT_TRUE(target.start());
    TapHoldingAtG holding;
    RecordingXTestLine& line = holding.line;
    PacedKeySender& sender = holding.sender;
    X11KeyboardTap& tap = holding.tap;
    ASSERT_TRUE(holding.start());
    // "a" goes down before the hold and up during it: its master is owed the release, which the
    // hold sends once the grabs have ended, and before it looks at what is still down.
    ASSERT_TRUE(typist.run(QStringLiteral("down a")));
    ASSERT_TRUE(typist.run(QStringLiteral("down g")));
    ASSERT_TRUE(eventually([&] { return holding.held.load(); }));
    ASSERT_TRUE(typist.run(QStringLiteral("up g")));
    ASSERT_TRUE(typist.run(QStringLiteral("up a")));
    ASSERT_TRUE(typist.run(QStringLiteral("down Control_L")));
    line.stopAt("-" + std::to_string(kA) + "@" + std::to_string(typist.deviceId()));
    tap.setHeldKeysAside();
    ASSERT_TRUE(eventually([&] { return line.stopped(); })) << testing::PrintToString(line.log());
    // The grabs have ended: the user lets go of Control now, before the hold has read that.
    ASSERT_TRUE(typist.run(QStringLiteral("up Control_L")));
    line.goOn();
    sender.waitUntilSent();
    ASSERT_TRUE(target.waitForText(QStringLiteral("ag"))) << target.text().toStdString();
    EXPECT_TRUE(eventually([&] {
        XkbStateRec state{};
        return XkbGetState(display, static_cast<unsigned>(master), &state) == Success && !(state.base_mods & ControlMask);
    })) << "the sender had " << testing::PrintToString(line.log());
    ASSERT_TRUE(typist.run(QStringLiteral("type 0 y")));
    EXPECT_TRUE(target.waitForText(QStringLiteral("agy"))) << "got \"" << target.text().toStdString() << "\"";
    tap.releaseHeldKeys();
    tap.stop();
    XCloseDisplay(display);
}

TEST(X11KeyboardTap, TheKeysTypedRightAfterAShortcutTheWatchCaughtWaitBehindIt)
{
    // From the end of a hold until the clipboard is back, the watch catches a shortcut the user
    // types; it lets go of the keyboard when the shortcut's key is let go, before the tap has read
    // it (a busy tap reads late), or as the watch ends. The keys typed after it must still reach
    // the target after it: select all, then the next keys, leave just what those type.
    ASSERT_TRUE(run(QStringLiteral("setxkbmap"), {QStringLiteral("us")}).ok());
    struct Next {
        const char* name;
        QStringList keys;
        QString expected;
    };
    const std::vector<Next> nexts{
        {"BackSpace", {"BackSpace"}, QString()},
        {"text", {"x"}, QStringLiteral("x")},
        {"Return then text", {"Return", "x"}, QStringLiteral("\nx")},
        {"a capital", {"shift+m"}, QStringLiteral("M")},
    };
    struct When {
        const char* name;
        bool readsLate;
        bool watchEnds;
    };
    const std::vector<When> whens{
        {"the tap reads it late, the watch on", true, false},
        {"the tap reads it late, the watch ends meanwhile", true, true},
        {"the watch ends as it is typed", false, true},
    };
    const std::vector<int> gaps{0, 15};
    TargetWindow target;
    ASSERT_TRUE(target.start());
    TapThatReadsLate late;
    ASSERT_TRUE(late.start());
    X11KeyboardTap& tap = late.tap;
    Typist& typist = Typist::shared();
    for (const bool busy : {false, true}) {
        std::optional<CpuHog> hog;
        if (busy) {
            ASSERT_TRUE(hog.emplace().running());
        }
        for (const When& when : whens) {
            for (const int gap : gaps) {
                for (const Next& next : nexts) {
                    const std::string name = std::string(busy ? "beside a CPU hog, " : "quiet, ") + when.name + ", " + next.name
                        + ", " + std::to_string(gap) + " ms after";
                    ASSERT_TRUE(pressKeys({QStringLiteral("ctrl+a"), QStringLiteral("BackSpace")})) << name;
                    ASSERT_TRUE(target.waitForText(QString())) << name << ": not cleared, \"" << target.text().toStdString() << "\"";
                    // A hold, and the watch from its end on.
                    late.armed.store(true);
                    ASSERT_TRUE(typeText(QStringLiteral("heldg"))) << name;
                    ASSERT_TRUE(eventually([&] { return !late.armed.load() && tap.holdsKeys(); })) << name;
                    tap.releaseHeldKeysBeforeShortcut();
                    ASSERT_TRUE(target.waitForText(QStringLiteral("heldg"))) << name << ": got \"" << target.text().toStdString() << "\"";
                    ASSERT_TRUE(eventually([&] { return !tap.holdsKeys(); })) << name;
                    if (when.readsLate) {
                        ASSERT_TRUE(late.readLate()) << name;
                    }
                    QStringList keys{QStringLiteral("ctrl+a")};
                    keys << next.keys;
                    const int typed = typist.keys(keys, gap);
                    if (when.watchEnds && !when.readsLate)
                        tap.releaseHeldKeys();
                    ASSERT_TRUE(typist.waitFor(typed)) << name;
                    if (when.watchEnds && when.readsLate)
                        tap.releaseHeldKeys();
                    late.goOn();
                    // The clipboard is back.
                    tap.releaseHeldKeys();
                    EXPECT_TRUE(target.waitForText(next.expected) && eventually([&] { return !tap.holdsKeys(); }))
                        << name << ": got \"" << target.text().toStdString() << "\"";
                    // No modifier of the shortcut is left down.
                    ASSERT_TRUE(typeText(QStringLiteral("y"))) << name;
                    EXPECT_TRUE(target.waitForText(next.expected + QStringLiteral("y")))
                        << name << ": then got \"" << target.text().toStdString() << "\"";
                }
            }
        }
    }
    tap.stop();
}
