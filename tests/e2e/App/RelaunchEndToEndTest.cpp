// Switching sync on from the offer that follows the library's first snippet relaunches the real
// program: the window that was open comes back in the new process where it was, as large as it
// was, on the snippet just made.

#include "AppSession.h"

#include "Foundation/UserDefaults.h"
#include "Store/StoreKeys.h"
#include "support/TargetWindow.h"
#include "support/XSession.h"

#include <gtest/gtest.h>

using namespace quillmark;
using namespace quillmark::e2e;

TEST(RelaunchEndToEnd, SyncSwitchedOnFromTheFirstSnippetsOfferBringsTheWindowBackWhereItWas)
{
    ASSERT_TRUE(ensureTray()) << qPrintable(XSession::current()->error());
    markWelcomeShown();
    RunningApp app;
    ASSERT_TRUE(app.start());
    ASSERT_TRUE(eventually([&] { return !app.trayIconWindow().isEmpty(); }, 30000)) << "it starts in the tray";
    ASSERT_TRUE(app.startSecondInstance()) << "a second start asks the first to show its window";
    const QString library = libraryWindow(app);
    ASSERT_FALSE(library.isEmpty()) << "the library window did not open";

    // A place and a size of the user's own.
    run(QStringLiteral("xdotool"), {QStringLiteral("windowsize"), QStringLiteral("--sync"), library, QStringLiteral("1000"), QStringLiteral("660")});
    run(QStringLiteral("xdotool"), {QStringLiteral("windowmove"), QStringLiteral("--sync"), library, QStringLiteral("170"), QStringLiteral("90")});
    QRect placed;
    ASSERT_TRUE(eventually([&] {
        placed = app.geometry(library);
        return placed.width() == 1000 && placed.height() == 660;
    })) << "the window manager did not resize the window";

    const QString sheet = openNewSnippetSheet(app, library);
    ASSERT_FALSE(sheet.isEmpty()) << "the New Snippet sheet did not open";
    ASSERT_TRUE(fillNewSnippetSheet(app, sheet, QStringLiteral("Greeting"), QStringLiteral(" ;gr "))) << "Create did not close the sheet";

    QString offer;
    ASSERT_TRUE(eventually([&] { return !(offer = app.windowTitled(QStringLiteral("First snippet saved!"))).isEmpty(); }))
        << "the sync offer did not open after the first snippet";
    ASSERT_TRUE(focusWindow(offer));
    // "Enable Folder Sync" is the first row that takes a click, under the header: walk down to it.
    const QRect area = app.geometry(offer);
    bool closed = false;
    for (int y = area.top() + 60; y < area.top() + 260 && !closed; y += 10) {
        ASSERT_TRUE(clickAt(QPoint(area.center().x(), y)));
        closed = eventually([&] { return app.windowTitled(QStringLiteral("First snippet saved!")).isEmpty(); }, 400);
    }
    ASSERT_TRUE(closed) << "no row of the offer took the click";

    const qint64 before = app.pid();
    ASSERT_TRUE(app.followRelaunch(QStringLiteral("Greeting")))
        << "no window came back after the relaunch, or not on the new snippet";
    EXPECT_NE(app.pid(), before) << "a new process";
    const QString back = app.windowTitled(QStringLiteral("Greeting"));
    ASSERT_FALSE(back.isEmpty());
    EXPECT_TRUE(eventually([&] { return app.geometry(back) == placed; }, 5000))
        << "where it was: " << placed.x() << "," << placed.y() << " " << placed.width() << "x" << placed.height() << "; now "
        << app.geometry(back).x() << "," << app.geometry(back).y() << " " << app.geometry(back).width() << "x"
        << app.geometry(back).height();
    snapshot(QStringLiteral("e2e-relaunch-window-back"));
    EXPECT_TRUE(UserDefaults(UserDefaults::standardFilePath()).boolForKey(StoreKeys::iCloudSyncEnabled.key)) << "sync is on";
}
