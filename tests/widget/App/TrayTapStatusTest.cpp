// The tray window over the real engine: when the key tap's thread ends by itself the status says
// that the keyboard is not watched, and it comes back once the engine has started the tap again.

#include "App/MenuBarContentView.h"
#include "App/TextExpansionEngine.h"
#include "FakeShellServices.h"
#include "Foundation/NotificationCenter.h"
#include "support/EngineHarness.h"

#include <QCoreApplication>
#include <QLabel>

#include <gtest/gtest.h>

using namespace quillmark;
using namespace quillmark::test;

TEST(TrayTapStatus, FollowsTheTapThroughItsEndAndRestart)
{
    EngineHarness h;
    TextExpansionEngine engine(*h.engine);
    CallLog log;
    FakeSnippetStore store(log);
    NotificationCenter center;
    MenuBarContentView view({.engine = engine, .store = store, .scheduler = h.scheduler, .center = center});
    view.show();
    auto* status = view.findChild<QLabel*>(QStringLiteral("statusText"));
    auto* warning = view.findChild<QWidget*>(QStringLiteral("accessibilityWarning"));
    ASSERT_TRUE(status && warning);

    h.engine->start();
    EXPECT_EQ(status->text(), QStringLiteral("Active"));
    EXPECT_FALSE(warning->isVisible());

    h.tap.endThread();
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(status->text(), QStringLiteral("Needs Keyboard Access"));
    EXPECT_TRUE(warning->isVisible());

    h.scheduler.advance(TextExpansionService::kTapRestartFirstDelay);
    EXPECT_EQ(h.tap.startCount, 2);
    EXPECT_EQ(status->text(), QStringLiteral("Active"));
    EXPECT_FALSE(warning->isVisible());
}
