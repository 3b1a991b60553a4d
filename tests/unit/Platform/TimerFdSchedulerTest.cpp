// The expansion's scheduler keeps the main queue's promises: work runs on the event loop, never
// before its delay, not after a cancel nor once its context is gone, and may end its own context.

#include "Platform/linux/TimerFdScheduler.h"
#include "support/TestEnvironment.h"

#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace std::chrono_literals;
using quillmark::ScheduledWork;
using quillmark::TimerFdScheduler;

TEST(TimerFdScheduler, RunsNoEarlierThanItsDelayAndHonoursItsContext)
{
    TimerFdScheduler scheduler;
    auto context = std::make_unique<QObject>();
    QObject survivor;
    bool orphanRan = false;
    bool cancelledRan = false;
    bool zeroRan = false;
    qint64 elapsedNs = -1;
    QElapsedTimer clock;
    clock.start();
    scheduler.after(20ms, context.get(), [&] { orphanRan = true; });
    ScheduledWork cancelled = scheduler.after(20ms, &survivor, [&] { cancelledRan = true; });
    cancelled.cancel();
    // Dropping the handle does not cancel the work.
    (void)scheduler.after(1050ms, &survivor, [&] { elapsedNs = clock.nsecsElapsed(); });
    // Even without a delay, work runs on the event loop, not on the caller's stack.
    ScheduledWork zero = scheduler.after(0ms, &survivor, [&] { zeroRan = true; });
    EXPECT_FALSE(zeroRan);
    EXPECT_TRUE(zero.isPending());
    context.reset();
    ASSERT_TRUE(quillmark::test::waitUntil([&] { return elapsedNs >= 0; }));
    // Whole seconds and the milliseconds beyond them both count.
    EXPECT_GE(elapsedNs, 1050'000'000);
    EXPECT_TRUE(zeroRan);
    EXPECT_FALSE(zero.isPending());
    EXPECT_FALSE(orphanRan);
    EXPECT_FALSE(cancelledRan);
    EXPECT_FALSE(cancelled.isPending());
}

TEST(TimerFdScheduler, WorkMayDestroyItsOwnContextAndRepeatingWorkRepeats)
{
    TimerFdScheduler scheduler;
    auto* context = new QObject;
    bool ran = false;
    ScheduledWork once = scheduler.after(1ms, context, [&] {
        delete context;
        ran = true;
    });
    QObject owner;
    int ticks = 0;
    ScheduledWork repeating = scheduler.every(5ms, &owner, [&] { ++ticks; });
    EXPECT_TRUE(quillmark::test::waitUntil([&] { return ran && ticks >= 3; }));
    EXPECT_FALSE(once.isPending());
    EXPECT_TRUE(repeating.isPending());
    repeating.cancel();
}

// The timer wakes the loop a little before the work is due; the work itself still waits for its
// time. Many items, so that one woken early and run at once cannot pass by a lucky late wake.
TEST(TimerFdScheduler, WorkWokenBeforeItsTimeStillStartsNoEarlier)
{
    TimerFdScheduler scheduler;
    QObject owner;
    QElapsedTimer clock;
    clock.start();
    struct Item {
        qint64 dueNs = 0;
        qint64 ranNs = -1;
    };
    std::vector<Item> items(20);
    for (std::size_t i = 0; i < items.size(); ++i) {
        const auto delay = std::chrono::milliseconds(20 + 2 * static_cast<int>(i));
        items[i].dueNs = clock.nsecsElapsed() + std::chrono::nanoseconds(delay).count();
        (void)scheduler.after(delay, &owner, [&items, &clock, i] { items[i].ranNs = clock.nsecsElapsed(); });
    }
    ASSERT_TRUE(quillmark::test::waitUntil([&] { return items.back().ranNs >= 0; }));
    for (std::size_t i = 0; i < items.size(); ++i) {
        ASSERT_GE(items[i].ranNs, 0) << "item " << i;
        EXPECT_GE(items[i].ranNs, items[i].dueNs) << "item " << i << " ran early";
    }
}
