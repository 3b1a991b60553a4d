#include "Platform/KeyPoster.h"
#include "Platform/linux/PacedKeySender.h"

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <thread>

using namespace quillmark;
using namespace std::chrono_literals;

namespace {

// A clock that moves only when told to.
struct ManualClock {
    std::chrono::steady_clock::time_point now{};
};

// What the sender asks of the X server, as a log: "+38 8ms" is key 38 down, handled 8 ms after
// the request before; "-37@11" key 37 up through the XTEST keyboard with id 11, not the core one;
// "ping" a round trip to the focused window.
class RecordingLine final : public KeyEventLine {
public:
    std::optional<QString> focusedClass;
    // How many pings the target answers, at once.
    int answers = 1000;
    // How long the target takes to answer each of the first pings; the clock moves by that, or
    // by the limit when the answer would come later.
    std::vector<std::chrono::milliseconds> answerTimes;
    ManualClock* clock = nullptr;

    Display* display() override { return nullptr; }
    void fake(const FakeKeyEvent& event, std::chrono::milliseconds delay) override
    {
        std::string entry = (event.down ? "+" : "-") + std::to_string(event.keycode);
        if (event.device != FakeKeyEvent::kCoreKeyboard)
            entry += "@" + std::to_string(event.device);
        if (delay.count() > 0)
            entry += " " + std::to_string(delay.count()) + "ms";
        record(entry);
    }
    void flush() override {}
    void sync() override { record("sync"); }
    std::optional<QString> focusedAnsweringWindowClass() override { return focusedClass; }
    bool roundTrip(std::chrono::milliseconds limit) override
    {
        record("ping");
        if (!answerTimes.empty()) {
            const auto takes = answerTimes.front();
            answerTimes.erase(answerTimes.begin());
            clock->now += std::min(takes, limit);
            return takes <= limit;
        }
        return answers-- > 0;
    }

    std::vector<std::string> take()
    {
        std::lock_guard lock(m_mutex);
        return std::exchange(m_log, {});
    }

private:
    void record(std::string entry)
    {
        std::lock_guard lock(m_mutex);
        m_log.push_back(std::move(entry));
    }
    std::mutex m_mutex;
    std::vector<std::string> m_log;
};

struct SenderFixture {
    RecordingLine* line = nullptr;
    ManualClock clock;
    std::unique_ptr<PacedKeySender> sender;

    explicit SenderFixture(std::optional<QString> focusedClass = std::nullopt, int answers = 1000,
                           std::vector<std::chrono::milliseconds> answerTimes = {})
    {
        auto recording = std::make_unique<RecordingLine>();
        recording->focusedClass = std::move(focusedClass);
        recording->answers = answers;
        recording->answerTimes = std::move(answerTimes);
        recording->clock = &clock;
        line = recording.get();
        sender = std::make_unique<PacedKeySender>(std::move(recording), [this] { return clock.now; });
    }
    void send(const PacedBatch& batch)
    {
        sender->send([&](Display*) { return batch; });
    }
};

// Presses of the given keys, one stroke each, and the gap each asks for.
PacedBatch strokes(std::initializer_list<std::pair<unsigned, std::chrono::milliseconds>> keys)
{
    PacedBatch batch;
    for (const auto& [key, gap] : keys) {
        batch.beginStroke(gap);
        batch.add(key, true);
        batch.add(key, false);
    }
    return batch;
}

} // namespace

TEST(PacedKeySender, EveryStrokeComesTheGapAfterTheOneBeforeAndAWordProcessorIsWaitedForStrokeByStroke)
{
    struct Case {
        const char* name;
        std::optional<QString> focusedClass;
        int answers;
        PacedBatch batch;
        std::vector<std::string> expected;
        std::vector<std::chrono::milliseconds> answerTimes = {};
    };
    PacedBatch withLead = strokes({{38, 0ms}});
    withLead.lead = {{50, false}};
    const std::vector<Case> cases{
        {"the first at once, the next a gap later", std::nullopt, 0, strokes({{38, 0ms}, {39, 0ms}, {40, 0ms}}),
         {"+38", "-38", "+39 8ms", "-39", "+40 8ms", "-40"}},
        {"a longer gap asked for is kept", std::nullopt, 0, strokes({{38, 0ms}, {39, 120ms}}), {"+38", "-38", "+39 120ms", "-39"}},
        {"a shorter one is the usual gap", std::nullopt, 0, strokes({{38, 0ms}, {39, 3ms}}), {"+38", "-38", "+39 8ms", "-39"}},
        {"the lead goes out with the first stroke", std::nullopt, 0, withLead, {"-50", "+38", "-38"}},
        {"a word processor takes each stroke before the next", QStringLiteral("AbiWord"), 1000, strokes({{38, 0ms}, {39, 0ms}}),
         {"+38", "-38", "ping", "+39 8ms", "-39", "ping"}},
        {"its class in any case", QStringLiteral("abiword"), 1000, strokes({{38, 0ms}}), {"+38", "-38", "ping"}},
        {"one that stops answering is not waited for again", QStringLiteral("AbiWord"), 0, strokes({{38, 0ms}, {39, 0ms}}),
         {"+38", "-38", "ping", "+39 8ms", "-39"}},
        // A busy machine keeps it from answering at once; a key sent meanwhile would be lost.
        {"one slow to answer is waited for", QStringLiteral("AbiWord"), 1000, strokes({{38, 0ms}, {39, 0ms}, {40, 0ms}}),
         {"+38", "-38", "ping", "+39 8ms", "-39", "ping", "+40 8ms", "-40", "ping"}, {400ms, 400ms}},
        {"until its answers have taken a second in all", QStringLiteral("AbiWord"), 1000, strokes({{38, 0ms}, {39, 0ms}, {40, 0ms}}),
         {"+38", "-38", "ping", "+39 8ms", "-39", "ping", "+40 8ms", "-40"}, {600ms, 600ms}},
        {"other applications are not waited for", QStringLiteral("Gedit"), 1000, strokes({{38, 0ms}, {39, 0ms}}),
         {"+38", "-38", "+39 8ms", "-39"}},
        {"no focused window that answers", std::nullopt, 1000, strokes({{38, 0ms}}), {"+38", "-38"}},
    };
    for (const Case& c : cases) {
        SenderFixture fixture(c.focusedClass, c.answers, c.answerTimes);
        fixture.send(c.batch);
        EXPECT_EQ(fixture.line->take(), c.expected) << c.name;
    }
}

TEST(PacedKeySender, ABatchWaitsOutTheGapAfterTheLastPressOfTheOneBefore)
{
    SenderFixture fixture;
    EXPECT_EQ(fixture.sender->busyFor(), 0ms);
    fixture.send(strokes({{38, 0ms}, {39, 0ms}, {40, 100ms}}));
    fixture.line->take();
    // 8 and 100 ms of gaps, then the gap after the last press.
    EXPECT_EQ(fixture.sender->busyFor(), 116ms);
    fixture.clock.now += 100ms;
    EXPECT_EQ(fixture.sender->busyFor(), 16ms);
    fixture.send(strokes({{41, 0ms}}));
    EXPECT_EQ(fixture.line->take(), (std::vector<std::string>{"+41 16ms", "-41"}));
    fixture.clock.now += 1s;
    EXPECT_EQ(fixture.sender->busyFor(), 0ms);
    fixture.send(strokes({{42, 0ms}}));
    EXPECT_EQ(fixture.line->take(), (std::vector<std::string>{"+42", "-42"}));
    // Nothing sent: the reckoning stays.
    const auto busy = fixture.sender->busyFor();
    fixture.send(PacedBatch{});
    EXPECT_EQ(fixture.sender->busyFor(), busy);
    EXPECT_TRUE(fixture.line->take().empty());
}

TEST(PacedKeySender, KeysTypedAlreadyGoAtOnceWithoutAskingForTheTarget)
{
    SenderFixture fixture(QStringLiteral("AbiWord"));
    fixture.send(strokes({{38, 0ms}}));
    fixture.line->take();
    const auto busy = fixture.sender->busyFor();
    ASSERT_GT(busy, 0ms);
    PacedBatch typed = strokes({{41, 0ms}, {42, 0ms}, {43, 120ms}});
    typed.typedAlready = true;
    fixture.send(typed);
    EXPECT_EQ(fixture.line->take(), (std::vector<std::string>{"+41", "-41", "+42 8ms", "-42", "+43 120ms", "-43"}));
    // The next of our own presses waits out the gap after the last of them.
    EXPECT_EQ(fixture.sender->busyFor(), 8ms + 120ms + KeyPoster::kKeyGap);
}

TEST(PacedKeySender, AfterAWordProcessorAnsweredOnlyTheGapIsLeftToWaitFor)
{
    SenderFixture fixture(QStringLiteral("AbiWord"));
    fixture.send(strokes({{38, 0ms}, {39, 0ms}, {40, 0ms}}));
    EXPECT_EQ(fixture.sender->busyFor(), KeyPoster::kKeyGap);
}

TEST(PacedKeySender, BatchesSentFromTwoThreadsGoOutWholeOneAfterTheOther)
{
    SenderFixture fixture;
    const auto sendMany = [&](unsigned key) {
        for (int i = 0; i < 200; ++i)
            fixture.send(strokes({{key, 0ms}, {key + 1, 0ms}}));
    };
    std::thread other(sendMany, 10);
    sendMany(20);
    other.join();
    const std::vector<std::string> log = fixture.line->take();
    ASSERT_EQ(log.size(), 2u * 2 * 200 * 2);
    for (std::size_t i = 0; i < log.size(); i += 4) {
        const std::string key = log[i].substr(1, 2);
        const std::string next = std::to_string(std::stoi(key) + 1);
        EXPECT_EQ(log[i + 1], "-" + key) << i;
        EXPECT_EQ(log[i + 2].substr(0, 3), "+" + next) << i;
        EXPECT_EQ(log[i + 3], "-" + next) << i;
    }
}

TEST(PacedKeySender, AHoldsOwnEventsGoAtOnceThroughTheirKeyboardsBehindThePressesQueuedBefore)
{
    // The erase under way in a word processor, then what a hold set aside sends: a release its
    // master missed and a modifier the user holds, pressed for them through their master's XTEST
    // keyboard.
    SenderFixture fixture(QStringLiteral("AbiWord"));
    fixture.send(strokes({{119, 0ms}, {119, 0ms}, {119, 0ms}}));
    fixture.send(PacedBatch::atOnce({{42, false, 11}, {37, false, 11}, {37, true, 11}}));
    fixture.send(strokes({{55, 0ms}}));
    EXPECT_EQ(fixture.line->take(), (std::vector<std::string>{"+119", "-119", "ping", "+119 8ms", "-119", "ping", "+119 8ms",
                                                              "-119", "ping", "-42@11", "-37@11", "+37@11", "+55 8ms", "-55", "ping"}));
}

TEST(PacedKeySender, APressStandingInForTheUsersKeyIsLetGoOnceTheUserLetsGoOfTheirs)
{
    // Keyboard 7 is the user's, 11 an XTEST keyboard we press through; 37 is Control_L, 50 Shift_L.
    struct StandIn {
        int device;
        unsigned keycode;
        FakeKeyEvent release;
        int ownReleases;
    };
    struct Case {
        const char* name;
        std::vector<StandIn> standIns;
        // Releases seen, by keyboard and key.
        std::vector<std::pair<int, unsigned>> releases;
        std::vector<std::string> sent;
    };
    const std::vector<Case> cases{
        {"the user lets go", {{7, 37, {37, false, 0}, 0}}, {{7, 37}}, {"-37"}},
        {"once only", {{7, 37, {37, false, 0}, 0}}, {{7, 37}, {7, 37}}, {"-37"}},
        {"another key, or the key on another keyboard, lets go of nothing", {{7, 37, {37, false, 0}, 0}}, {{7, 50}, {11, 37}}, {}},
        {"through another master's XTEST keyboard", {{11, 37, {37, false, 11}, 0}}, {{11, 37}}, {"-37@11"}},
        // The user's keyboard is the one we press through: our own releases of the key come first,
        // in whatever order with the user's.
        {"our own releases are passed over", {{11, 37, {37, false, 11}, 2}}, {{11, 37}, {11, 37}}, {}},
        {"the user's after our own", {{11, 37, {37, false, 11}, 2}}, {{11, 37}, {11, 37}, {11, 37}}, {"-37@11"}},
        // Pressed again by a second batch before the user let go: one release, after both batches'.
        {"stood in for twice", {{11, 37, {37, false, 0}, 1}, {11, 37, {37, false, 0}, 1}}, {{11, 37}, {11, 37}, {11, 37}}, {"-37"}},
        {"two keys of the user's", {{7, 37, {37, false, 0}, 0}, {7, 50, {50, false, 0}, 0}}, {{7, 50}, {7, 37}}, {"-50", "-37"}},
    };
    for (const Case& c : cases) {
        SenderFixture fixture;
        for (const StandIn& standIn : c.standIns)
            fixture.sender->standInForUser(standIn.device, standIn.keycode, standIn.release, standIn.ownReleases);
        for (const auto& [device, keycode] : c.releases)
            fixture.sender->keyWentUp(device, keycode);
        EXPECT_EQ(fixture.line->take(), c.sent) << c.name;
    }
}

TEST(PacedKeySender, AKeyLetGoBetweenReadingTheKeyStatesAndStandingInForItIsNotStoodInFor)
{
    // Keyboard 7 is the user's; 37 is Control_L, 50 Shift_L. The count is read before the key
    // states; releases told before it, after it, and of other keys or keyboards.
    struct Case {
        const char* name;
        std::vector<std::pair<int, unsigned>> before;
        std::vector<std::pair<int, unsigned>> between;
        bool standsIn;
        // Sent when the user lets go of 37 on keyboard 7 afterwards.
        std::vector<std::string> sent;
    };
    const std::vector<Case> cases{
        {"no release meanwhile", {}, {}, true, {"-37"}},
        {"let go meanwhile", {}, {{7, 37}}, false, {}},
        {"let go before the key states were read, pressed again", {{7, 37}}, {}, true, {"-37"}},
        {"another key or keyboard let go meanwhile", {}, {{7, 50}, {8, 37}}, true, {"-37"}},
    };
    for (const Case& c : cases) {
        SenderFixture fixture;
        for (const auto& [device, keycode] : c.before)
            fixture.sender->keyWentUp(device, keycode);
        const std::uint64_t count = fixture.sender->releasesSoFar();
        for (const auto& [device, keycode] : c.between)
            fixture.sender->keyWentUp(device, keycode);
        EXPECT_EQ(fixture.sender->standInForUser(7, 37, {37, false, 0}, 0, count), c.standsIn) << c.name;
        fixture.sender->keyWentUp(7, 37);
        EXPECT_EQ(fixture.line->take(), c.sent) << c.name;
    }
}

TEST(PacedKeySender, TheReleaseOfAStandInGoesBehindThePressesQueuedBeforeIt)
{
    SenderFixture fixture;
    fixture.send(strokes({{119, 0ms}, {119, 0ms}}));
    fixture.sender->standInForUser(7, 37, {37, false, 0});
    fixture.sender->keyWentUp(7, 37);
    EXPECT_EQ(fixture.line->take(), (std::vector<std::string>{"+119", "-119", "+119 8ms", "-119", "-37"}));
}
