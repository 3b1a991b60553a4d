// A tap whose thread ends by itself (the X connection hung up, reading failed) is noticed on the
// main thread, reported as absent and started again after a delay that grows up to a bound. While
// the tap is healthy nothing of this runs on a timer.

#include "support/EngineHarness.h"

#include <QCoreApplication>
#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace quillmark;
using namespace std::chrono_literals;
using quillmark::test::EngineHarness;

namespace {

// The end report travels from the tap's thread to the main thread as a queued call.
void deliverEndReport()
{
    QCoreApplication::sendPostedEvents();
}

} // namespace

TEST(TextExpansionTapRecovery, AnEndedTapIsReportedAbsentAndRunsAgainAfterTheFirstDelay)
{
    EngineHarness h;
    h.engine->start();
    ASSERT_TRUE(h.engine->hasEventTap());
    EXPECT_EQ(h.scheduler.pendingCount(), 0u) << "a healthy tap needs no timer";
    h.records({{"sig", "Best", false, {}}});

    QSignalSpy tapChanged(h.engine.get(), &TextExpansionService::hasEventTapChanged);
    h.tap.endThread();
    EXPECT_EQ(tapChanged.count(), 0) << "nothing is read on the tap's thread";
    deliverEndReport();
    ASSERT_EQ(tapChanged.count(), 1);
    EXPECT_EQ(tapChanged.at(0).at(0), false);
    EXPECT_FALSE(h.engine->hasEventTap());

    h.scheduler.advance(TextExpansionService::kTapRestartFirstDelay - 1ms);
    EXPECT_EQ(h.tap.startCount, 1);
    h.scheduler.advance(1ms);
    EXPECT_EQ(h.tap.startCount, 2);
    EXPECT_TRUE(h.engine->hasEventTap());
    ASSERT_EQ(tapChanged.count(), 2);
    EXPECT_EQ(tapChanged.at(1).at(0), true);
    EXPECT_EQ(h.scheduler.pendingCount(), 0u) << "no timer once the tap runs again";

    h.type(QStringLiteral("sig"));
    h.scheduler.advance(50ms);
    EXPECT_EQ(h.poster.batches.size(), 1u) << "the restarted tap expands again";
}

TEST(TextExpansionTapRecovery, RestartsThatFailBackOffUpToTheBoundAndStopOnceOneSucceeds)
{
    EngineHarness h;
    h.engine->start();
    h.tap.failToStart = true;
    h.tap.endThread();
    deliverEndReport();

    // Delays between attempts: doubling from the first, never more than the bound.
    const std::vector<std::chrono::milliseconds> expected{1000ms, 2000ms, 4000ms, 8000ms, 16000ms, 30000ms, 30000ms};
    std::chrono::milliseconds last = h.scheduler.now();
    for (std::size_t attempt = 0; attempt < expected.size(); ++attempt) {
        const std::chrono::milliseconds due = h.scheduler.nextDueTime();
        ASSERT_GE(due.count(), 0) << "attempt " << attempt;
        EXPECT_EQ(due - last, expected[attempt]) << "attempt " << attempt;
        h.scheduler.advance(due - h.scheduler.now());
        last = due;
        EXPECT_FALSE(h.engine->hasEventTap());
    }

    h.tap.failToStart = false;
    h.scheduler.advance(TextExpansionService::kTapRestartMaxDelay);
    EXPECT_TRUE(h.engine->hasEventTap());
    EXPECT_EQ(h.scheduler.pendingCount(), 0u);
}

TEST(TextExpansionTapRecovery, ATapThatHandedOverKeysStartsOverAtTheFirstDelay)
{
    struct Case {
        const char* name;
        bool typedBeforeEnding;
        std::chrono::milliseconds secondDelay;
    };
    const std::vector<Case> cases{
        {"ended again before any key", false, 2000ms},
        {"worked, then ended", true, 1000ms},
    };
    for (const Case& c : cases) {
        EngineHarness h;
        h.engine->start();
        h.tap.endThread();
        deliverEndReport();
        h.scheduler.advance(1000ms);
        ASSERT_TRUE(h.engine->hasEventTap()) << c.name;

        if (c.typedBeforeEnding)
            h.type(QStringLiteral("x"));
        h.tap.endThread();
        deliverEndReport();
        EXPECT_EQ(h.scheduler.nextDueTime() - h.scheduler.now(), c.secondDelay) << c.name;
    }
}

TEST(TextExpansionTapRecovery, StopGivesUpAPendingRestartAndALateEndReportChangesNothing)
{
    EngineHarness h;
    h.engine->start();
    h.tap.endThread();
    deliverEndReport();
    h.engine->stop();
    h.scheduler.advance(60s);
    EXPECT_EQ(h.tap.startCount, 1) << "a stopped engine does not bring its tap back";

    // A tap that ends just before stop(): its report arrives after it and is stale.
    h.engine->startEventTap();
    ASSERT_EQ(h.tap.startCount, 2);
    h.tap.endThread();
    h.engine->stop();
    QSignalSpy tapChanged(h.engine.get(), &TextExpansionService::hasEventTapChanged);
    deliverEndReport();
    EXPECT_EQ(tapChanged.count(), 0);
    EXPECT_EQ(h.scheduler.pendingCount(), 0u);
}
