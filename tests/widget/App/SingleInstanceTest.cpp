#include "App/SingleInstance.h"

#include "support/TestEnvironment.h"

#include <QDir>
#include <QSignalSpy>
#include <QThread>

#include <atomic>
#include <memory>

#include <gtest/gtest.h>

using namespace quillmark;
using namespace quillmark::test;

TEST(SingleInstance, ASecondStartAsksTheFirstToShowItself)
{
    const QString dir = QDir(testHome()).filePath(QStringLiteral("runtime"));
    SingleInstance first(QStringLiteral("1"), dir);
    ASSERT_TRUE(first.claim());
    QSignalSpy requests(&first, &SingleInstance::activationRequested);

    // In a thread of its own, as the other process it would be: it waits for the first's answer.
    std::atomic<int> secondClaimed{-1};
    std::unique_ptr<QThread> second(QThread::create([&] { secondClaimed = SingleInstance(QStringLiteral("1"), dir).claim(); }));
    second->start();
    EXPECT_TRUE(waitUntil([&] { return requests.count() == 1 && secondClaimed != -1; }));
    EXPECT_EQ(secondClaimed, 0);
    second->wait();

    // Another display is another session.
    SingleInstance elsewhere(QStringLiteral("2"), dir);
    EXPECT_TRUE(elsewhere.claim());
}

TEST(SingleInstance, TheLockIsFreedWhenTheInstanceEnds)
{
    const QString dir = QDir(testHome()).filePath(QStringLiteral("runtime"));
    {
        SingleInstance first(QStringLiteral("1"), dir);
        ASSERT_TRUE(first.claim());
    }
    SingleInstance next(QStringLiteral("1"), dir);
    EXPECT_TRUE(next.claim());
}

// The start that replaces a running instance (a moved copy): told to take over, it waits for the
// first to end and goes on as the running instance. Only one start is told so.
TEST(SingleInstance, TheStartThatArrivesWhileASuccessorIsAwaitedTakesOverOnceTheFirstEnds)
{
    const QString dir = QDir(testHome()).filePath(QStringLiteral("runtime"));
    auto first = std::make_unique<SingleInstance>(QStringLiteral("1"), dir);
    ASSERT_TRUE(first->claim());
    QSignalSpy arrived(first.get(), &SingleInstance::successorArrived);
    QSignalSpy shown(first.get(), &SingleInstance::activationRequested);
    first->awaitSuccessor();

    // In a thread of its own, as the other process it would be.
    std::atomic<int> claimed{-1};
    std::unique_ptr<QThread> successor(QThread::create([&] {
        SingleInstance next(QStringLiteral("1"), dir);
        claimed = next.claim();
        // Still the running instance for the test's next start to reach.
        while (claimed == 1 && !QThread::currentThread()->isInterruptionRequested())
            QThread::msleep(10);
    }));
    successor->start();
    ASSERT_TRUE(waitUntil([&] { return arrived.count() == 1; }));
    EXPECT_EQ(shown.count(), 0) << "not asked to open the window";
    EXPECT_FALSE(first->isAwaitingSuccessor()) << "one start only";
    QThread::msleep(300);
    EXPECT_EQ(claimed, -1) << "it waits while the first still runs";

    first.reset();
    ASSERT_TRUE(waitUntil([&] { return claimed != -1; }));
    EXPECT_EQ(claimed, 1) << "it goes on as the running instance";
    successor->requestInterruption();
    successor->wait();
}

TEST(SingleInstance, KeysAreSafeFileNameParts)
{
    EXPECT_EQ(SingleInstance::keyForDisplay(QStringLiteral(":0")), QStringLiteral("_0"));
    EXPECT_EQ(SingleInstance::keyForDisplay(QStringLiteral("localhost:10.0")), QStringLiteral("localhost_10.0"));
    EXPECT_EQ(SingleInstance::keyForDisplay(QStringLiteral("../../x")), QStringLiteral(".._.._x"));
    EXPECT_EQ(SingleInstance::keyForDisplay(QString()), QStringLiteral("default"));
}
