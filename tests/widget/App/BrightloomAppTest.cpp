#include "App/AboutDialog.h"
#include "App/AppKeys.h"
#include "App/BrightloomApp.h"
#include "App/MainWindow.h"
#include "App/MenuBarContentView.h"
#include "App/SyncOnboardingView.h"
#include "App/TrayPopupPlacement.h"
#include "FakeShellServices.h"
#include "Foundation/ApplicationVersion.h"
#include "Foundation/NotificationCenter.h"
#include "Foundation/Scheduler.h"
#include "Foundation/UserDefaults.h"
#include "Library/ContentView.h"
#include "Library/ContentViewModel.h"
#include "Library/LibraryKeys.h"
#include "Store/StoreKeys.h"
#include "Platform/CheckForUpdatesViewModel.h"
#include "Platform/fake/FakeSoftwareUpdater.h"
#include "support/FocusChecks.h"
#include "support/LayoutChecks.h"
#include "support/ScopedFont.h"
#include "support/ScopedPalette.h"
#include "support/TestEnvironment.h"
#include "support/TestStore.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QScreen>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QTest>

#include <gtest/gtest.h>

using namespace quillmark;
using namespace quillmark::test;
using namespace std::chrono_literals;

namespace {

// Two screens before the application exists: a large one first, and beside it a 1600 by 1000
// screen at twice the scale, which leaves 800 by 500 for windows.
const bool kScreensConfigured = [] {
    const QString path = QDir::temp().filePath(QStringLiteral("quillmark-app-screens-%1.json").arg(QCoreApplication::applicationPid()));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(R"({"screens": [
        {"name": "large", "x": 0, "y": 0, "width": 1920, "height": 1200, "logicalDpi": 96, "dpr": 1},
        {"name": "small", "x": 1920, "y": 0, "width": 1600, "height": 1000, "logicalDpi": 192, "dpr": 1}]})");
    file.close();
    qputenv("QT_QPA_PLATFORM", QByteArray("offscreen:configfile=") + QFile::encodeName(path));
    return true;
}();

class BrightloomAppTest : public ::testing::Test {
protected:
    BrightloomAppTest() : engine(log), store(log), defaults(QDir(testHome()).filePath(QStringLiteral("prefs.json")))
    {
        center.addObserver(LibraryKeys::openSettingsPanel, &observerContext,
                           [this] { log.add(QStringLiteral("post.openSettingsPanel")); });
    }

    std::unique_ptr<BrightloomApp> makeApp(bool trayAvailable = false)
    {
        return std::make_unique<BrightloomApp>(BrightloomApp::Services{
            .engine = engine,
            .store = store,
            .defaults = defaults,
            .scheduler = scheduler,
            .center = center,
            .updater = updater,
            .makeMainContent =
                [this](CheckForUpdatesViewModel&) {
                    ++contentsMade;
                    return static_cast<QWidget*>(new MainWindowPlaceholder(center));
                },
            .terminate = [this] { log.add(QStringLiteral("terminate")); },
            .isSystemTrayAvailable = [trayAvailable] { return trayAvailable; },
        });
    }

    CallLog log;
    FakeExpansionEngine engine;
    FakeSnippetStore store;
    UserDefaults defaults;
    VirtualScheduler scheduler;
    NotificationCenter center;
    FakeSoftwareUpdater updater;
    QObject observerContext;
    int contentsMade = 0;
};

TEST_F(BrightloomAppTest, MainWindowIsCreatedOnceWithItsSizeRules)
{
    auto app = makeApp();
    EXPECT_EQ(app->mainWindow(), nullptr);
    app->openMainWindow();
    MainWindow* window = app->mainWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->objectName(), QStringLiteral("main"));
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Quillmark"));
    EXPECT_EQ(window->size(), QSize(960, 620));
    EXPECT_TRUE(window->isVisible());

    // The content cannot be made smaller than 820 by 520.
    window->resize(300, 200);
    EXPECT_GE(window->centralWidget()->width(), 820);
    EXPECT_GE(window->centralWidget()->height(), 520);

    window->close();
    EXPECT_FALSE(window->isVisible());
    app->openMainWindow();
    EXPECT_EQ(app->mainWindow(), window);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(contentsMade, 1);
}

TEST_F(BrightloomAppTest, TheWindowOpensWithinTheAvailableAreaOfASmallScreen)
{
    ASSERT_TRUE(kScreensConfigured);
    const QList<QScreen*> screens = QGuiApplication::screens();
    ASSERT_EQ(screens.size(), 2);
    QScreen* small = screens.at(1);
    const QRect available = small->availableGeometry();
    ASSERT_LT(available.width(), 820) << "smaller than the content's minimum";

    auto app = makeApp();
    app->openMainWindow();
    MainWindow* window = app->mainWindow();
    window->close();
    window->setScreen(small);
    window->move(available.topLeft() + QPoint(300, 200));
    app->openMainWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    EXPECT_TRUE(available.contains(window->frameGeometry())) << "frame " << window->frameGeometry().width() << "x"
                                                             << window->frameGeometry().height() << " in " << available.width()
                                                             << "x" << available.height();
    EXPECT_TRUE(available.contains(window->geometry()));

    // Back on a screen that has the room, the next opening is the default size again.
    window->close();
    window->setScreen(screens.at(0));
    window->resize(MainWindow::defaultSize);
    window->move(100, 100);
    app->openMainWindow();
    EXPECT_EQ(window->size(), MainWindow::defaultSize);
    EXPECT_GE(window->centralWidget()->minimumWidth(), 820);
}

// One run of the application on a computer whose library and preferences outlive it: the real
// store and library window in the main window, the tray's services faked, the relaunch wired as
// the composition root wires it.
struct Instance {
    TestStore library{QDir(testHome()).filePath(QStringLiteral("relaunch/Quillmark.sqlite"))};
    CallLog log;
    FakeExpansionEngine engine{log};
    FakeSnippetStore snippets{log};
    NotificationCenter center;
    FakeSoftwareUpdater updater;
    std::unique_ptr<BrightloomApp> app;

    Instance()
    {
        app = std::make_unique<BrightloomApp>(BrightloomApp::Services{
            .engine = engine,
            .store = snippets,
            .defaults = *library.defaults,
            .scheduler = library.scheduler,
            .center = center,
            .updater = updater,
            .makeMainContent =
                [this](CheckForUpdatesViewModel&) -> QWidget* {
                    return new ContentView(nullptr, ContentView::Dependencies{
                                                        .persistence = *library.persistence,
                                                        .notifications = center,
                                                        .clock = library.clock,
                                                        .preferences = *library.preferences,
                                                        .scheduler = library.scheduler,
                                                        .makeSyncOnboardingSheet = SyncOnboardingView::factory(
                                                            {.scheduler = library.scheduler, .persistence = *library.persistence}),
                                                    });
                },
            .terminate = [] {},
            .isSystemTrayAvailable = [] { return true; },
        });
        QObject::connect(library.persistence.get(), &PersistenceController::aboutToRelaunch, app.get(),
                         &BrightloomApp::keepWindowForRelaunch);
        app->launch();
    }
    ~Instance() { app.reset(); }

    // The store's changes reach the window, as a turn of the event loop brings them.
    void settle()
    {
        library.context().processPendingChanges();
        QApplication::processEvents();
    }

    // The library window's content, while the main window exists.
    ContentView* content() const
    {
        return app->mainWindow() ? qobject_cast<ContentView*>(app->mainWindow()->centralWidget()) : nullptr;
    }
    ContentViewModel& vm() const { return content()->viewModel(); }
};

struct RelaunchCase {
    const char* name;
    // Takes the open window somewhere and starts the relaunch that switches sync on.
    std::function<void(Instance&)> goAndRelaunch;
    // Where the window is then, in the ids the next instance reads.
    std::function<LibraryPage(Instance&)> page;
};

// Switching sync on relaunches the application, from the first-snippet offer or from the switch
// on the Backup & Sync page. The next instance opens the window again where it was, as large as it
// was and on the page the user left; once: a later launch is an ordinary one again.
TEST(BrightloomAppRelaunch, TheNextInstanceOpensTheWindowWhereItWasOnThePageTheUserLeft)
{
    ASSERT_TRUE(kScreensConfigured);
    const RelaunchCase cases[] = {
        {"the first-snippet offer",
         [](Instance& i) {
             SnippetEntity* first = i.library.snippet(QStringLiteral("Greeting"), QStringLiteral(";gr"), QStringLiteral("Hello"));
             i.library.persistence->save();
             i.settle();
             i.vm().snippetCreated(first);
             i.library.scheduler.advance(ContentViewModel::syncPromptDelay);
             auto* offer = qobject_cast<SyncOnboardingView*>(i.content()->syncOnboardingSheet());
             ASSERT_NE(offer, nullptr) << "the offer is shown";
             QTest::mouseClick(offer->enableSyncRow(), Qt::LeftButton);
             i.library.scheduler.advance(SyncOnboardingView::relaunchDelay);
         },
         [](Instance& i) {
             LibraryPage page;
             page.selectedSnippets = {*i.library.persistence->fetchActiveSnippets().front()->id()};
             return page;
         }},
        {"the switch on Backup & Sync, over a category",
         [](Instance& i) {
             i.library.preferences->write(LibraryKeys::hasShownSyncPrompt, true);
             CategoryEntity* work = i.library.category(QStringLiteral("Work"));
             i.library.snippet(QStringLiteral("Greeting"), QStringLiteral(";gr"), QStringLiteral("Hello"), work);
             i.library.persistence->save();
             i.settle();
             i.vm().selectCategory(work);
             i.vm().toggleSettings();
             i.vm().setSelectedSettingsSection(SettingsSection::backupSync);
             // What the switch runs 0.3 s after it moved (the page's own test covers that delay).
             i.library.persistence->enableICloudSyncAndRelaunch();
         },
         [](Instance& i) {
             LibraryPage page;
             page.settingsSection = SettingsSection::backupSync;
             page.category = i.library.persistence->fetchActiveSnippets().front()->category()->id();
             return page;
         }},
    };
    const QRect placed(QPoint(140, 90), QSize(1000, 660));
    for (const RelaunchCase& c : cases) {
        SCOPED_TRACE(c.name);
        QDir(testHome() + QStringLiteral("/relaunch")).removeRecursively();
        LibraryPage left;
        {
            Instance before;
            ASSERT_EQ(before.app->mainWindow(), nullptr) << "with a tray the launch opens no window";
            before.app->openMainWindow();
            MainWindow* window = before.app->mainWindow();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
            window->setGeometry(placed);
            QApplication::processEvents();
            ASSERT_EQ(window->geometry(), placed);
            c.goAndRelaunch(before);
            ASSERT_EQ(before.library.launcher.launches.size(), 1u) << "the relaunch has started";
            left = c.page(before);
        }
        {
            Instance after;
            MainWindow* window = after.app->mainWindow();
            ASSERT_NE(window, nullptr) << "the window comes back";
            EXPECT_TRUE(window->isVisible());
            EXPECT_EQ(window->geometry(), placed) << "where it was, as large as it was";
            ASSERT_NE(after.content(), nullptr);
            EXPECT_EQ(after.vm().page(), left) << "on the page the user left";
            EXPECT_TRUE(after.library.defaults->boolForKey(StoreKeys::iCloudSyncEnabled.key));
            EXPECT_FALSE(after.library.defaults->contains(AppKeys::reopenMainWindow.key));
            UserDefaults reread(QDir(testHome()).filePath(QStringLiteral("relaunch/preferences.json")));
            EXPECT_FALSE(reread.contains(AppKeys::reopenMainWindow.key)) << "taken on disk too";
        }
        Instance later;
        EXPECT_EQ(later.app->mainWindow(), nullptr) << "an ordinary launch";
    }
}

// A window the user closed before the relaunch stays closed: the next instance starts in the tray.
TEST(BrightloomAppRelaunch, AClosedWindowStaysClosed)
{
    QDir(testHome() + QStringLiteral("/relaunch")).removeRecursively();
    {
        Instance before;
        before.app->openMainWindow();
        before.app->mainWindow()->close();
        before.library.persistence->enableICloudSyncAndRelaunch();
        ASSERT_EQ(before.library.launcher.launches.size(), 1u);
    }
    Instance after;
    EXPECT_EQ(after.app->mainWindow(), nullptr);
}

TEST_F(BrightloomAppTest, ShowingAndClosingTheWindowSwitchesThePolicy)
{
    auto app = makeApp();
    app->launch();
    // Without a tray the window opens at launch, so the app is never invisible.
    ASSERT_NE(app->mainWindow(), nullptr);
    EXPECT_TRUE(app->mainWindow()->isVisible());
    EXPECT_EQ(app->delegate().activationPolicy(), ActivationPolicy::Regular);
    app->mainWindow()->close();
    scheduler.advance(50ms);
    EXPECT_EQ(app->delegate().activationPolicy(), ActivationPolicy::Accessory);
    app->openMainWindow();
    EXPECT_EQ(app->delegate().activationPolicy(), ActivationPolicy::Regular);
}

TEST_F(BrightloomAppTest, WithATrayTheLaunchOpensNoWindow)
{
    auto app = makeApp(true);
    app->launch();
    EXPECT_EQ(app->mainWindow(), nullptr);
    EXPECT_EQ(app->delegate().activationPolicy(), ActivationPolicy::Accessory);
    ASSERT_NE(app->trayMenu(), nullptr);
    QStringList items;
    for (QAction* action : app->trayMenu()->actions())
        if (!action->isSeparator())
            items << action->text();
    EXPECT_EQ(items, (QStringList{QStringLiteral("Open Snippets"), QStringLiteral("Settings"), QStringLiteral("Quit Quillmark")}));

    app->trayMenu()->actions().first()->trigger();
    ASSERT_NE(app->mainWindow(), nullptr);
    EXPECT_TRUE(app->mainWindow()->isVisible());
}

TEST_F(BrightloomAppTest, SettingsCommandOpensTheWindowAndPostsAfterATenthOfASecond)
{
    auto app = makeApp();
    EXPECT_EQ(app->settingsAction()->text(), QStringLiteral("Settings…"));
    EXPECT_EQ(app->settingsAction()->shortcut(), QKeySequence(QStringLiteral("Ctrl+,")));
    app->settingsAction()->trigger();
    ASSERT_NE(app->mainWindow(), nullptr);
    EXPECT_TRUE(app->mainWindow()->isVisible());
    scheduler.advance(99ms);
    EXPECT_EQ(log.count(QStringLiteral("post.openSettingsPanel")), 0);
    scheduler.advance(1ms);
    EXPECT_EQ(log.count(QStringLiteral("post.openSettingsPanel")), 1);
}

TEST_F(BrightloomAppTest, ApplicationMenuHasNoNewItemAndADisabledUpdateCheck)
{
    auto app = makeApp();
    app->openMainWindow();
    QStringList items;
    for (QAction* menuAction : app->mainWindow()->menuBar()->actions()) {
        for (QAction* action : menuAction->menu()->actions()) {
            if (action->isSeparator())
                continue;
            items << action->text();
        }
    }
    EXPECT_EQ(items, (QStringList{QStringLiteral("About Quillmark"), QStringLiteral("Check for Updates…"),
                                  QStringLiteral("Settings…"), QStringLiteral("Quit Quillmark")}));
    EXPECT_FALSE(app->checkForUpdatesAction()->isEnabled());
}

TEST_F(BrightloomAppTest, CheckForUpdatesFollowsTheUpdaterOneTurnLate)
{
    updater.setCanCheckForUpdates(true);
    auto app = makeApp();
    EXPECT_EQ(updater.calls, QStringList{QStringLiteral("start")}) << "building the commands starts the updater";
    QAction* command = app->checkForUpdatesAction();
    EXPECT_FALSE(command->isEnabled()) << "until the updater's first report reaches the main thread";
    QCoreApplication::processEvents();
    EXPECT_TRUE(command->isEnabled());

    command->trigger();
    EXPECT_EQ(updater.calls, (QStringList{QStringLiteral("start"), QStringLiteral("check")}));

    updater.setCanCheckForUpdates(false);
    QCoreApplication::processEvents();
    EXPECT_FALSE(command->isEnabled());
    command->trigger();
    EXPECT_EQ(updater.calls.count(QStringLiteral("check")), 1) << "a disabled command checks nothing";
}

TEST_F(BrightloomAppTest, AboutShowsTheIconNameAndVersionInOneWindow)
{
    for (const auto& [dark, fontScale] : {std::pair{false, 1.0}, {true, 1.0}, {false, 1.5}, {true, 1.5}}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        SCOPED_TRACE(fontScale);
        ScopedPalette palette(dark ? ScopedPalette::dark() : QApplication::palette());
        ScopedFont font(ScopedFont::scaled(fontScale));
        auto app = makeApp();
        app->openMainWindow();
        app->aboutAction()->trigger();
        AboutDialog* about = app->aboutDialog();
        ASSERT_NE(about, nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(about));
        EXPECT_EQ(about->windowTitle(), QStringLiteral("About Quillmark"));
        EXPECT_EQ(about->nameLabel()->text(), QStringLiteral("Quillmark"));
        EXPECT_EQ(about->versionLabel()->text(), QStringLiteral("Version ") + applicationVersion());
        ASSERT_FALSE(about->iconLabel()->pixmap().isNull());
        EXPECT_GE(about->iconLabel()->pixmap().deviceIndependentSize().width(), 48);
        const QStringList faults = layoutFaults(about);
        EXPECT_TRUE(faults.isEmpty()) << faults.join(QLatin1Char('\n')).toStdString();
        const QStringList unfocused = focusFaults(about);
        EXPECT_TRUE(unfocused.isEmpty()) << unfocused.join(QLatin1Char('\n')).toStdString();
        about->grab().save(artifactsDir() + QStringLiteral("/about%1%2.png").arg(fontScale > 1 ? QStringLiteral("-larger-font") : QString(),
                                                                                 dark ? QStringLiteral("-dark") : QString()));

        app->aboutAction()->trigger();
        EXPECT_EQ(app->aboutDialog(), about) << "one About window, brought forward";
        about->close();
        EXPECT_TRUE(waitUntil([&] { return app->aboutDialog() == nullptr; }));
    }
}

TEST_F(BrightloomAppTest, QuitGoesThroughTheGuard)
{
    auto app = makeApp();
    app->requestQuit();
    EXPECT_EQ(log.count(QStringLiteral("terminate")), 1);

    std::function<void()> held;
    app->setQuitGuard([&held](std::function<void()> proceed) { held = std::move(proceed); });
    app->quitAction()->trigger();
    EXPECT_EQ(log.count(QStringLiteral("terminate")), 1);
    ASSERT_TRUE(held);
    held();
    EXPECT_EQ(log.count(QStringLiteral("terminate")), 2);
}

TEST_F(BrightloomAppTest, TrayPopupQuitAlsoAsksTheGuard)
{
    auto app = makeApp(true);
    app->launch();
    int asked = 0;
    app->setQuitGuard([&asked](std::function<void()>) { ++asked; });
    app->showTrayWindow();
    ASSERT_NE(app->trayWindow(), nullptr);
    EXPECT_TRUE(app->trayWindow()->isVisible());
    app->trayWindow()->quit();
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(log.count(QStringLiteral("terminate")), 0);
    EXPECT_FALSE(app->trayWindow()->isVisible());
}

TEST_F(BrightloomAppTest, TheClickThatClosesThePopupDoesNotReopenIt)
{
    auto app = makeApp(true);
    app->launch();
    app->toggleTrayWindow();
    ASSERT_TRUE(app->trayWindow()->isVisible());

    // The press on the icon, outside the popup, closes it; the icon's click arrives just after.
    app->trayWindow()->hide();
    app->toggleTrayWindow();
    EXPECT_FALSE(app->trayWindow()->isVisible());

    // A later click opens it again, and one on the open popup's icon closes it.
    EXPECT_TRUE(waitUntil([&] {
        app->toggleTrayWindow();
        return app->trayWindow()->isVisible();
    }));
    app->toggleTrayWindow();
    EXPECT_FALSE(app->trayWindow()->isVisible());
}

TEST(TrayPopupPlacement, UnderTheIconOrPointerAndOnScreen)
{
    const QRect screen(0, 0, 1280, 800);
    const QSize popup(280, 200);
    struct Case {
        const char* name;
        QRect icon;
        QPoint pointer;
        QPoint expected;
    };
    const std::vector<Case> cases = {
        {"centred under an icon in a top panel", QRect(600, 0, 24, 24), {}, QPoint(472, 24)},
        {"kept inside the right edge", QRect(1250, 0, 24, 24), {}, QPoint(1000, 24)},
        {"kept inside the left edge", QRect(0, 0, 24, 24), {}, QPoint(0, 24)},
        {"above an icon in a bottom panel", QRect(600, 776, 24, 24), {}, QPoint(472, 576)},
        {"under the pointer without icon geometry", QRect(), QPoint(100, 10), QPoint(0, 11)},
        {"pointer near the bottom right", QRect(), QPoint(1279, 799), QPoint(1000, 599)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(trayPopupPosition(c.icon, c.pointer, popup, screen), c.expected) << c.name;
}

} // namespace
