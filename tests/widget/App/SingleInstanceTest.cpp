#include "App/SingleInstance.h"

#include "support/TestEnvironment.h"

#include <QDir>
#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace quillmark;
using namespace quillmark::test;

TEST(SingleInstance, ASecondStartAsksTheFirstToShowItself)
{
    const QString dir = QDir(testHome()).filePath(QStringLiteral("runtime"));
    SingleInstance first(QStringLiteral("1"), dir);
    ASSERT_TRUE(first.claim());
    QSignalSpy requests(&first, &SingleInstance::activationRequested);

    SingleInstance second(QStringLiteral("1"), dir);
    EXPECT_FALSE(second.claim());
    EXPECT_TRUE(waitUntil([&] { return requests.count() == 1; }));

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

TEST(SingleInstance, KeysAreSafeFileNameParts)
{
    EXPECT_EQ(SingleInstance::keyForDisplay(QStringLiteral(":0")), QStringLiteral("_0"));
    EXPECT_EQ(SingleInstance::keyForDisplay(QStringLiteral("localhost:10.0")), QStringLiteral("localhost_10.0"));
    EXPECT_EQ(SingleInstance::keyForDisplay(QStringLiteral("../../x")), QStringLiteral(".._.._x"));
    EXPECT_EQ(SingleInstance::keyForDisplay(QString()), QStringLiteral("default"));
}
