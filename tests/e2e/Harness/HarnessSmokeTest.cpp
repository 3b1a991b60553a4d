#include "support/TargetWindow.h"

#include <gtest/gtest.h>

using namespace quillmark::e2e;

TEST(Harness, TypedTextArrivesInTheTarget)
{
    TargetWindow target;
    ASSERT_TRUE(target.start());
    ASSERT_TRUE(typeText(QStringLiteral("Hello, world 42")));
    EXPECT_TRUE(target.waitForText(QStringLiteral("Hello, world 42"))) << target.text().toStdString();
    ASSERT_TRUE(pressKeys({QStringLiteral("BackSpace"), QStringLiteral("BackSpace")}));
    EXPECT_TRUE(target.waitForText(QStringLiteral("Hello, world "))) << target.text().toStdString();
}
