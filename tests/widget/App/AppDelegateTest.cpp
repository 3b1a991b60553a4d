#include "App/AppDelegate.h"
#include "App/SnippetRecords.h"
#include "FakeShellServices.h"
#include "Foundation/NotificationCenter.h"
#include "Foundation/Scheduler.h"
#include "Foundation/UserDefaults.h"
#include "Library/LibraryKeys.h"
#include "Platform/CheckForUpdatesViewModel.h"
#include "Platform/fake/FakeSoftwareUpdater.h"
#include "support/TestEnvironment.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QToolBar>

#include <gtest/gtest.h>

using namespace quillmark;
using namespace quillmark::test;
using namespace std::chrono_literals;

namespace {

StoredSnippet snippet(std::optional<QString> abbreviation, std::optional<QString> body, bool rich = false,
                      std::optional<QByteArray> rtf = std::nullopt)
{
    return {std::move(abbreviation), std::move(body), rich, std::move(rtf)};
}

struct RecordCase {
    const char* name;
    StoredSnippet input;
    std::optional<SnippetRecord> expected;
};

TEST(SnippetRecords, EachStoredSnippetBecomesARecordOrIsLeftOut)
{
    const QByteArray rtf = QByteArrayLiteral("{\\rtf1 hi}");
    const std::vector<RecordCase> cases = {
        {"absent abbreviation", snippet(std::nullopt, QStringLiteral("body")), std::nullopt},
        {"empty abbreviation", snippet(QString(), QStringLiteral("body")), std::nullopt},
        {"absent body", snippet(QStringLiteral(";a"), std::nullopt), std::nullopt},
        {"empty body expands to nothing", snippet(QStringLiteral(";a"), QString()),
         SnippetRecord{QStringLiteral(";a"), QString(), false, std::nullopt}},
        {"rich with RTF", snippet(QStringLiteral(";r"), QStringLiteral("hi"), true, rtf),
         SnippetRecord{QStringLiteral(";r"), QStringLiteral("hi"), true, rtf}},
        {"rich without RTF", snippet(QStringLiteral(";r"), QStringLiteral("hi"), true, std::nullopt),
         SnippetRecord{QStringLiteral(";r"), QStringLiteral("hi"), true, std::nullopt}},
        {"plain with left-over RTF", snippet(QStringLiteral(";p"), QStringLiteral("hi"), false, rtf),
         SnippetRecord{QStringLiteral(";p"), QStringLiteral("hi"), false, std::nullopt}},
        {"abbreviation of spaces is kept", snippet(QStringLiteral("  "), QStringLiteral("x")),
         SnippetRecord{QStringLiteral("  "), QStringLiteral("x"), false, std::nullopt}},
    };
    for (const RecordCase& c : cases) {
        const auto records = makeSnippetRecords({c.input});
        if (!c.expected) {
            EXPECT_TRUE(records.empty()) << c.name;
            continue;
        }
        ASSERT_EQ(records.size(), 1u) << c.name;
        EXPECT_EQ(records[0], *c.expected) << c.name;
    }
}

TEST(SnippetRecords, KeepFetchOrderAndSkipOnlyTheUnexpandable)
{
    const auto records = makeSnippetRecords({snippet(QStringLiteral("new"), QStringLiteral("1")),
                                             snippet(QString(), QStringLiteral("2")),
                                             snippet(QStringLiteral("newish"), std::nullopt),
                                             snippet(QStringLiteral("old"), QStringLiteral("3"))});
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].abbreviation, QStringLiteral("new"));
    EXPECT_EQ(records[1].abbreviation, QStringLiteral("old"));
}

class AppDelegateTest : public ::testing::Test {
protected:
    AppDelegateTest()
        : engine(log), store(log), defaults(QDir(testHome()).filePath(QStringLiteral("prefs.json")))
    {
    }

    AppDelegate::Dependencies dependencies()
    {
        return {
            .engine = engine,
            .store = store,
            .defaults = defaults,
            .scheduler = scheduler,
            .center = center,
            .updater = updater,
            .playExpansionSound = [this] { log.add(QStringLiteral("sound.playExpansionSound")); },
            .activateApplication = [this] { log.add(QStringLiteral("activate")); },
            .startSettingsSync = [this] { log.add(QStringLiteral("settingsSync.start")); },
            .checkMoveToApplications = [this] { log.add(QStringLiteral("checkMoveToApplications")); },
            .showWelcomeIfNeeded = [this] { log.add(QStringLiteral("welcome.showIfNeeded")); },
            .toolbarFilterTarget = &filterTarget,
        };
    }

    std::unique_ptr<AppDelegate> launched()
    {
        auto delegate = std::make_unique<AppDelegate>(dependencies());
        QObject::connect(delegate.get(), &AppDelegate::activationPolicyChanged, delegate.get(), [this](ActivationPolicy p) {
            log.add(p == ActivationPolicy::Accessory ? QStringLiteral("policy.accessory") : QStringLiteral("policy.regular"));
        });
        delegate->applicationDidFinishLaunching();
        // Let queued deliveries (saves coming from the store) arrive.
        QCoreApplication::processEvents();
        scheduler.runDue();
        return delegate;
    }

    CallLog log;
    FakeExpansionEngine engine;
    FakeSnippetStore store;
    UserDefaults defaults;
    VirtualScheduler scheduler;
    NotificationCenter center;
    FakeSoftwareUpdater updater;
    QObject filterTarget;
};

TEST_F(AppDelegateTest, LaunchRunsItsStepsInOrder)
{
    defaults.setBool(QStringLiteral("bl_iCloudSyncEnabled"), true);
    store.active = {snippet(QStringLiteral(";a"), QStringLiteral("A")), snippet(QString(), QStringLiteral("B"))};
    auto delegate = launched();
    const QStringList expected = {
        QStringLiteral("policy.accessory"),
        QStringLiteral("store.purgeExpiredTrash"),
        QStringLiteral("store.fetchActiveSnippets"),
        QStringLiteral("engine.updateSnippets(1)"),
        QStringLiteral("engine.setOnExpansion"),
        QStringLiteral("engine.start"),
        QStringLiteral("settingsSync.start"),
        QStringLiteral("checkMoveToApplications"),
        QStringLiteral("welcome.showIfNeeded"),
    };
    // The purge's own save happens before the save observer exists: no second reload.
    EXPECT_EQ(log.entries, expected);
    EXPECT_EQ(delegate->activationPolicy(), ActivationPolicy::Accessory);
}

TEST_F(AppDelegateTest, PreferenceMirrorStartsOnlyWhenSyncIsOn)
{
    struct Case {
        const char* name;
        std::function<void(UserDefaults&)> set;
        bool starts;
    };
    const std::vector<Case> cases = {
        {"absent", [](UserDefaults&) {}, false},
        {"off", [](UserDefaults& d) { d.setBool(QStringLiteral("bl_iCloudSyncEnabled"), false); }, false},
        {"on", [](UserDefaults& d) { d.setBool(QStringLiteral("bl_iCloudSyncEnabled"), true); }, true},
    };
    for (const Case& c : cases) {
        defaults.remove(QStringLiteral("bl_iCloudSyncEnabled"));
        c.set(defaults);
        log.entries.clear();
        auto delegate = launched();
        EXPECT_EQ(log.count(QStringLiteral("settingsSync.start")), c.starts ? 1 : 0) << c.name;
    }
}

TEST_F(AppDelegateTest, EveryViewContextSaveReloadsOnceOnTheMainQueue)
{
    auto delegate = launched();
    store.active = {snippet(QStringLiteral(";new"), QStringLiteral("fresh"))};
    log.entries.clear();

    store.saveViewContext();
    store.saveViewContext();
    // Nothing happens inside the save itself.
    EXPECT_EQ(log.count(QStringLiteral("store.fetchActiveSnippets")), 0);
    QCoreApplication::processEvents();
    scheduler.runDue();
    EXPECT_EQ(log.count(QStringLiteral("store.fetchActiveSnippets")), 2);
    EXPECT_EQ(log.count(QStringLiteral("engine.updateSnippets(1)")), 2);
    ASSERT_EQ(engine.records.size(), 1u);
    EXPECT_EQ(engine.records[0].abbreviation, QStringLiteral(";new"));
}

TEST_F(AppDelegateTest, ALibraryOpenedInPlaceOfOneThatCouldNotBeGivesTheEngineItsRecords)
{
    store.libraryOpen = false;
    auto delegate = launched();
    EXPECT_TRUE(engine.records.empty());
    store.active = {snippet(QStringLiteral(";hi"), QStringLiteral("Hello"))};
    log.entries.clear();

    store.openLibrary();
    EXPECT_EQ(log.entries, (QStringList{QStringLiteral("store.fetchActiveSnippets"), QStringLiteral("engine.updateSnippets(1)")}));
    ASSERT_EQ(engine.records.size(), 1u);
    EXPECT_EQ(engine.records[0].abbreviation, QStringLiteral(";hi"));
}

TEST_F(AppDelegateTest, SavesBeforeLaunchDoNotReload)
{
    AppDelegate delegate(dependencies());
    store.saveViewContext();
    QCoreApplication::processEvents();
    scheduler.runDue();
    EXPECT_EQ(log.count(QStringLiteral("store.fetchActiveSnippets")), 0);
}

TEST_F(AppDelegateTest, AnEmptyFetchStillReachesTheEngine)
{
    engine.records = {SnippetRecord{QStringLiteral("stale"), QStringLiteral("x"), false, std::nullopt}};
    auto delegate = launched();
    EXPECT_TRUE(engine.records.empty());
    EXPECT_EQ(log.count(QStringLiteral("engine.updateSnippets(0)")), 1);
}

TEST_F(AppDelegateTest, ExpansionIsConfiguredOnceAndPlaysTheSound)
{
    auto delegate = launched();
    delegate->configureExpansion();
    delegate->configureExpansion();
    EXPECT_EQ(log.count(QStringLiteral("engine.start")), 1);
    EXPECT_EQ(log.count(QStringLiteral("engine.setOnExpansion")), 1);
    EXPECT_TRUE(delegate->expansionConfigured());

    ASSERT_TRUE(engine.onExpansion);
    engine.onExpansion();
    EXPECT_EQ(log.count(QStringLiteral("sound.playExpansionSound")), 1);

    // The callback holds the delegate weakly.
    delegate.reset();
    engine.onExpansion();
    EXPECT_EQ(log.count(QStringLiteral("sound.playExpansionSound")), 1);
}

TEST_F(AppDelegateTest, MainWindowAppearancesSwitchThePolicy)
{
    auto delegate = launched();
    log.entries.clear();

    center.post(LibraryKeys::mainWindowAppeared);
    EXPECT_EQ(log.entries, (QStringList{QStringLiteral("policy.regular"), QStringLiteral("activate")}));
    EXPECT_EQ(delegate->activationPolicy(), ActivationPolicy::Regular);

    center.post(LibraryKeys::mainWindowDisappeared);
    scheduler.advance(49ms);
    EXPECT_EQ(delegate->activationPolicy(), ActivationPolicy::Regular);
    scheduler.advance(1ms);
    EXPECT_EQ(delegate->activationPolicy(), ActivationPolicy::Accessory);
}

TEST_F(AppDelegateTest, AWindowThatReappearsWithinTheDelayKeepsTheRegularPolicy)
{
    auto delegate = launched();
    center.post(LibraryKeys::mainWindowAppeared);
    center.post(LibraryKeys::mainWindowDisappeared);
    scheduler.advance(20ms);
    center.post(LibraryKeys::mainWindowAppeared);
    scheduler.advance(1000ms);
    EXPECT_EQ(delegate->activationPolicy(), ActivationPolicy::Regular);
}

TEST_F(AppDelegateTest, LaunchInstallsTheSidebarToolbarFilter)
{
    QToolBar toolbar;
    QAction* before = toolbar.addAction(QStringLiteral("Before"));
    before->setObjectName(QStringLiteral("sidebarBeforeLaunch"));
    QCoreApplication::processEvents();
    EXPECT_TRUE(toolbar.actions().contains(before));

    auto deps = dependencies();
    // The toolbar stands in for the application object, whose filter sees every toolbar.
    deps.toolbarFilterTarget = &toolbar;
    AppDelegate delegate(std::move(deps));
    delegate.applicationDidFinishLaunching();
    QAction* sidebar = toolbar.addAction(QStringLiteral("Toggle"));
    sidebar->setObjectName(QStringLiteral("toggleSidebar"));
    QCoreApplication::processEvents();
    EXPECT_FALSE(toolbar.actions().contains(sidebar));
}

TEST_F(AppDelegateTest, TheBetaChoiceDecidesTheAllowedChannelsAtEachQuestion)
{
    AppDelegate delegate(dependencies());
    struct Case {
        const char* name;
        std::function<void()> store;
        QSet<QString> expected;
    };
    const std::vector<Case> cases = {
        {"absent", [&] { defaults.remove(QStringLiteral("betaUpdatesEnabled")); }, {}},
        {"off", [&] { defaults.setBool(QStringLiteral("betaUpdatesEnabled"), false); }, {}},
        {"on", [&] { defaults.setBool(QStringLiteral("betaUpdatesEnabled"), true); }, {QStringLiteral("beta")}},
        {"off again", [&] { defaults.setBool(QStringLiteral("betaUpdatesEnabled"), false); }, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.store();
        EXPECT_EQ(delegate.allowedUpdateChannels(), c.expected);
    }
}

TEST_F(AppDelegateTest, TheUpdaterStartsOnFirstUseWithTheDelegateAndOnlyOnce)
{
    AppDelegate delegate(dependencies());
    EXPECT_TRUE(updater.calls.isEmpty()) << "nothing starts the updater before it is asked for";

    CheckForUpdatesViewModel& model = delegate.checkForUpdatesViewModel();
    EXPECT_EQ(&delegate.checkForUpdatesViewModel(), &model);
    EXPECT_EQ(&model.updater(), &updater);
    EXPECT_EQ(&delegate.updaterController(), &updater);
    EXPECT_EQ(updater.calls, QStringList{QStringLiteral("start")});
    EXPECT_EQ(updater.delegate, &delegate);
}

} // namespace
