#include "Foundation/Scheduler.h"

#include "support/TestEnvironment.h"

#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <memory>

using namespace std::chrono_literals;
using quillmark::MainQueueScheduler;
using quillmark::ScheduledWork;
using quillmark::VirtualScheduler;

TEST(VirtualScheduler, RunsDueItemsInTimeThenSchedulingOrder)
{
    VirtualScheduler scheduler;
    QObject context;
    QStringList log;
    scheduler.after(600ms, &context, [&] { log << QStringLiteral("600"); });
    scheduler.after(50ms, &context, [&] { log << QStringLiteral("50a"); });
    scheduler.after(50ms, &context, [&] {
        log << QStringLiteral("50b");
        // Work scheduled by work runs in the same advance when it falls due within it.
        scheduler.after(10ms, &context, [&] { log << QStringLiteral("60@") + QString::number(scheduler.now().count()); });
    });
    scheduler.advance(100ms);
    EXPECT_EQ(log, (QStringList{QStringLiteral("50a"), QStringLiteral("50b"), QStringLiteral("60@60")}));
    EXPECT_EQ(scheduler.now(), 100ms);
    scheduler.advance(499ms);
    EXPECT_EQ(log.size(), 3);
    scheduler.advance(1ms);
    EXPECT_EQ(log.last(), QStringLiteral("600"));
    EXPECT_EQ(scheduler.pendingCount(), 0u);
}

TEST(VirtualScheduler, WorkOfADestroyedContextOrACancelledHandleNeverRuns)
{
    VirtualScheduler scheduler;
    auto engine = std::make_unique<QObject>();
    QObject other;
    int runs = 0;
    scheduler.after(10ms, engine.get(), [&] { ++runs; });
    ScheduledWork cancelled = scheduler.after(10ms, &other, [&] { ++runs; });
    ScheduledWork kept = scheduler.after(10ms, &other, [&] { runs += 100; });
    EXPECT_TRUE(cancelled.isPending());
    engine.reset();
    cancelled.cancel();
    EXPECT_FALSE(cancelled.isPending());
    scheduler.advance(1s);
    EXPECT_EQ(runs, 100);
    EXPECT_FALSE(kept.isPending()) << "one-shot work is no longer pending once it ran";
}

TEST(VirtualScheduler, RepeatingWorkRunsEachIntervalUntilCancelled)
{
    VirtualScheduler scheduler;
    QObject context;
    int ticks = 0;
    ScheduledWork timer = scheduler.every(1500ms, &context, [&] { ++ticks; });
    scheduler.advance(4600ms);
    EXPECT_EQ(ticks, 3);
    timer.cancel();
    scheduler.advance(10s);
    EXPECT_EQ(ticks, 3);
}

TEST(MainQueueScheduler, RunsOnTheEventLoopAndHonoursItsContext)
{
    MainQueueScheduler scheduler;
    auto context = std::make_unique<QObject>();
    QObject survivor;
    bool orphanRan = false;
    bool cancelledRan = false;
    bool ran = false;
    scheduler.after(20ms, context.get(), [&] { orphanRan = true; });
    scheduler.after(20ms, &survivor, [&] { cancelledRan = true; }).cancel();
    // Dropping the handle does not cancel the work.
    (void)scheduler.after(30ms, &survivor, [&] { ran = true; });
    context.reset();
    ASSERT_TRUE(quillmark::test::waitUntil([&] { return ran; }));
    EXPECT_FALSE(orphanRan);
    EXPECT_FALSE(cancelledRan);
}

TEST(MainQueueScheduler, WorkMayDestroyItsOwnContext)
{
    MainQueueScheduler scheduler;
    auto* context = new QObject;
    bool ran = false;
    scheduler.after(1ms, context, [&] {
        delete context;
        ran = true;
    });
    EXPECT_TRUE(quillmark::test::waitUntil([&] { return ran; }));
}
