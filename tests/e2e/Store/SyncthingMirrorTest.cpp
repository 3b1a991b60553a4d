// Two stores on two sync folders that two real Syncthing instances replicate between them, as two
// computers of one user would: what one store saves appears in the other, and back.
#include "SyncthingPeer.h"

#include "AppSession.h"
#include "support/TargetWindow.h"
#include "support/TestEnvironment.h"
#include "support/TestTransports.h"
#include "support/XSession.h"

#include "AI/AIService.h"
#include "App/AppKeys.h"
#include "Editor/EditorBody.h"
#include "Editor/PlainTextView.h"
#include "Editor/SnippetEditorView.h"
#include "Foundation/Preferences.h"
#include "Library/EditorState.h"
#include "Platform/fake/FakeProcessLauncher.h"
#include "Platform/fake/FakeSecretStore.h"

#include "Foundation/Clock.h"
#include "Foundation/Scheduler.h"
#include "Foundation/UserDefaults.h"
#include "Store/StoreKeys.h"
#include "Store/DataModel.h"
#include "Store/PersistenceController.h"
#include "Store/SyncFolderLayout.h"
#include "Store/SyncFolderMirror.h"
#include "Store/SyncFolderSetting.h"
#include "Store/ViewContext.h"

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QStandardPaths>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

using namespace quillmark;
using quillmark::e2e::RunningApp;
using quillmark::e2e::SyncthingPeer;
using quillmark::e2e::TargetWindow;
using quillmark::e2e::XSession;

namespace {

const DataModel& model()
{
    static const DataModel m = *DataModel::load(DataModel::defaultResourcePath());
    return m;
}

// One computer: its store, its preferences and its mirror on its own copy of the sync folder,
// running on the real main queue as in the application.
struct Computer {
    Computer(const QString& name, const QString& folder)
        : defaults(test::testHome() + QStringLiteral("/%1/preferences.json").arg(name))
    {
        defaults.setBool(StoreKeys::iCloudSyncEnabled.key, true);
        defaults.setString(StoreKeys::syncFolderPath.key, folder);
        QDir().mkpath(test::testHome() + QLatin1Char('/') + name);
        EXPECT_TRUE(context.open(test::testHome() + QStringLiteral("/%1/Quillmark.sqlite").arg(name), model()));
        mirror = std::make_unique<SyncFolderMirror>(
            SyncFolderMirror::Dependencies{context, model(), defaults, SystemClock::shared(), Scheduler::main(), SyncFolderLayout::newDeviceName()});
        mirror->start();
    }
    ~Computer() { mirror.reset(); }

    SnippetEntity* snippet(const QString& abbreviation)
    {
        for (SnippetEntity* s : context.fetch(SnippetEntity::fetchRequest()))
            if (s->abbreviation() == abbreviation)
                return s;
        return nullptr;
    }

    UserDefaults defaults;
    ViewContext context{SystemClock::shared()};
    std::unique_ptr<SyncFolderMirror> mirror;
};

TEST(SyncthingMirror, ASnippetMadeInOneStoreAppearsInTheOtherAndAnEditComesBack)
{
    if (QStandardPaths::findExecutable(QStringLiteral("syncthing")).isEmpty())
        GTEST_SKIP() << "syncthing is not installed (scripts/bootstrap installs it)";
    QElapsedTimer elapsed;
    elapsed.start();

    const QString folderA = test::testHome() + QStringLiteral("/a/QuillmarkSync");
    const QString folderB = test::testHome() + QStringLiteral("/b/QuillmarkSync");
    SyncthingPeer peerA;
    SyncthingPeer peerB;
    ASSERT_TRUE(peerA.generate(test::testHome() + QStringLiteral("/syncthing-a"))) << peerA.error().toStdString();
    ASSERT_TRUE(peerB.generate(test::testHome() + QStringLiteral("/syncthing-b"))) << peerB.error().toStdString();
    const int portA = SyncthingPeer::freePort();
    const int portB = SyncthingPeer::freePort();
    ASSERT_TRUE(portA && portB && portA != portB);
    ASSERT_TRUE(peerA.start(folderA, portA, peerB, portB)) << peerA.error().toStdString();
    ASSERT_TRUE(peerB.start(folderB, portB, peerA, portA)) << peerB.error().toStdString();

    Computer a(QStringLiteral("a"), folderA);
    Computer b(QStringLiteral("b"), folderB);

    SnippetEntity* made = a.context.insertSnippet();
    made->setId(QUuid::createUuid());
    made->setAbbreviation(QStringLiteral(";addr"));
    made->setExpandedText(QStringLiteral("Somewhere Street 12\n12345 Town"));
    made->setCreatedAt(QDateTime::currentDateTimeUtc());
    made->setUpdatedAt(QDateTime::currentDateTimeUtc());
    ASSERT_FALSE(a.context.save());

    // Both ways take about 5 s; on a loaded machine a leg took 20 s once (the two instances connect
    // and rescan on timers of their own).
    const bool arrived = test::waitUntil([&] { return b.snippet(QStringLiteral(";addr")) != nullptr; }, 120000);
    ASSERT_TRUE(arrived) << "A's Syncthing:\n" << peerA.log().toStdString() << "\nB's Syncthing:\n" << peerB.log().toStdString();
    SnippetEntity* copy = b.snippet(QStringLiteral(";addr"));
    EXPECT_EQ(copy->expandedText(), QStringLiteral("Somewhere Street 12\n12345 Town"));
    EXPECT_EQ(copy->id(), made->id());

    copy->setTitle(QStringLiteral("Home address"));
    ASSERT_FALSE(b.context.save());
    const bool returned = test::waitUntil([&] { return made->title() == QStringLiteral("Home address"); }, 120000);
    EXPECT_TRUE(returned) << "A's Syncthing:\n" << peerA.log().toStdString() << "\nB's Syncthing:\n" << peerB.log().toStdString();

    peerA.stop();
    peerB.stop();
    std::printf("two Syncthing instances: both ways in %lld ms\n", static_cast<long long>(elapsed.elapsed()));
}

// Two Syncthing instances that replicate a folder of A's and one of B's between them.
struct SyncthingPair {
    QString folderA = test::testHome() + QStringLiteral("/a/QuillmarkSync");
    QString folderB = test::testHome() + QStringLiteral("/b/QuillmarkSync");
    SyncthingPeer peerA;
    SyncthingPeer peerB;

    ::testing::AssertionResult start()
    {
        if (!peerA.generate(test::testHome() + QStringLiteral("/syncthing-a")))
            return ::testing::AssertionFailure() << peerA.error().toStdString();
        if (!peerB.generate(test::testHome() + QStringLiteral("/syncthing-b")))
            return ::testing::AssertionFailure() << peerB.error().toStdString();
        const int portA = SyncthingPeer::freePort();
        const int portB = SyncthingPeer::freePort();
        if (!portA || !portB || portA == portB)
            return ::testing::AssertionFailure() << "no two free ports";
        if (!peerA.start(folderA, portA, peerB, portB))
            return ::testing::AssertionFailure() << peerA.error().toStdString();
        if (!peerB.start(folderB, portB, peerA, portA))
            return ::testing::AssertionFailure() << peerB.error().toStdString();
        return ::testing::AssertionSuccess();
    }

    std::string logs() const
    {
        return "A's Syncthing:\n" + peerA.log().toStdString() + "\nB's Syncthing:\n" + peerB.log().toStdString();
    }

    ~SyncthingPair()
    {
        peerA.stop();
        peerB.stop();
    }
};

// A computer with the whole library behind its window: the store controller, which builds and
// starts the mirror as the application does, and the editor pane on one snippet.
struct LibraryComputer {
    LibraryComputer(const QString& name, const QString& folder)
        : defaults(test::testHome() + QStringLiteral("/%1/preferences.json").arg(name))
    {
        defaults.setBool(StoreKeys::iCloudSyncEnabled.key, true);
        defaults.setString(StoreKeys::syncFolderPath.key, folder);
        QDir().mkpath(test::testHome() + QLatin1Char('/') + name);
        persistence = std::make_unique<PersistenceController>(PersistenceController::Dependencies{
            .storePath = test::testHome() + QStringLiteral("/%1/Quillmark.sqlite").arg(name),
            .clock = SystemClock::shared(),
            .defaults = defaults,
            .scheduler = Scheduler::main(),
            .launcher = launcher,
            .terminate = [] {},
            .writeLogLine = [](const QString&) {},
            .makeMirror = [this](PersistenceController& controller) -> std::unique_ptr<StoreMirror> {
                auto made = std::make_unique<SyncFolderMirror>(SyncFolderMirror::Dependencies{
                    controller.viewContext(), model(), defaults, SystemClock::shared(), Scheduler::main(), SyncFolderLayout::newDeviceName()});
                mirror = made.get();
                QMetaObject::invokeMethod(made.get(), &SyncFolderMirror::start, Qt::QueuedConnection);
                return made;
            },
        });
    }

    SnippetEntity* snippet(const QString& abbreviation)
    {
        for (SnippetEntity* s : persistence->viewContext().fetch(SnippetEntity::fetchRequest()))
            if (s->abbreviation() == abbreviation)
                return s;
        return nullptr;
    }

    std::unique_ptr<SnippetEditorView> openEditor(SnippetEntity* snippet)
    {
        auto pane = std::make_unique<SnippetEditorView>(
            snippet, editorState,
            SnippetEditorView::Dependencies{*persistence, SystemClock::shared(), ai,
                                            MacroProcessor::Environment{.clock = SystemClock::shared(),
                                                                        .locale = QStringLiteral("en_US"),
                                                                        .timeZone = QStringLiteral("UTC"),
                                                                        .pasteboardText = [] { return std::optional<QString>(); }}},
            [] {}, [](SnippetEntity*) {});
        pane->resize(720, 620);
        pane->show();
        return pane;
    }

    struct NoMirror final : PreferenceMirror {
        void push(const QString&, const QVariant&) override {}
    };

    UserDefaults defaults;
    FakeProcessLauncher launcher;
    NoMirror preferenceMirror;
    Preferences preferences{defaults, preferenceMirror};
    FakeSecretStore secrets;
    test::NoNetwork network;
    AIService ai{AIService::Dependencies{preferences, secrets, network, {}, {}}};
    EditorState editorState;
    SyncFolderMirror* mirror = nullptr;
    std::unique_ptr<PersistenceController> persistence;
};

TEST(SyncthingMirror, AnOpenEditorFollowsARenameFromTheOtherComputerAndItsSaveKeepsIt)
{
    if (QStandardPaths::findExecutable(QStringLiteral("syncthing")).isEmpty())
        GTEST_SKIP() << "syncthing is not installed (scripts/bootstrap installs it)";
    SyncthingPair link;
    ASSERT_TRUE(link.start());
    Computer a(QStringLiteral("a"), link.folderA);
    LibraryComputer b(QStringLiteral("b"), link.folderB);

    SnippetEntity* made = a.context.insertSnippet();
    made->setId(QUuid::createUuid());
    made->setTitle(QStringLiteral("Old title"));
    made->setAbbreviation(QStringLiteral(";stale"));
    made->setExpandedText(QStringLiteral("First body"));
    made->setCreatedAt(QDateTime::currentDateTimeUtc());
    made->setUpdatedAt(QDateTime::currentDateTimeUtc());
    ASSERT_FALSE(a.context.save());
    ASSERT_TRUE(test::waitUntil([&] { return b.snippet(QStringLiteral(";stale")) != nullptr; }, 120000)) << link.logs();

    // B opens the snippet and leaves it alone while A renames it.
    auto pane = b.openEditor(b.snippet(QStringLiteral(";stale")));
    QApplication::processEvents();
    ASSERT_EQ(pane->titleField()->text(), QStringLiteral("Old title"));
    made->setTitle(QStringLiteral("New title"));
    made->setUpdatedAt(QDateTime::currentDateTimeUtc());
    ASSERT_FALSE(a.context.save());
    EXPECT_TRUE(test::waitUntil([&] { return pane->titleField()->text() == QStringLiteral("New title"); }, 120000))
        << "B's open editor kept showing the old title\n" << link.logs();
    EXPECT_FALSE(pane->isDirty());

    // B changes only the body and saves: the rename stays, on both computers.
    pane->plainTextView()->selectAll();
    QTest::keyClicks(pane->plainTextView(), "Second body");
    ASSERT_TRUE(pane->isDirty());
    pane->save();
    EXPECT_EQ(b.snippet(QStringLiteral(";stale"))->title(), QStringLiteral("New title"));
    EXPECT_TRUE(test::waitUntil([&] { return made->expandedText() == QStringLiteral("Second body"); }, 120000)) << link.logs();
    EXPECT_EQ(made->title(), QStringLiteral("New title")) << "B's save brought the old title back";
    EXPECT_EQ(pane->titleField()->text(), QStringLiteral("New title"));
}

// The running program on B, its sync folder replicated from A's: what A saves expands on B as soon
// as it has arrived, with no save or start on B, and what A puts in the trash stops expanding.
TEST(SyncthingMirror, WhatArrivesExpandsInTheRunningProgramAtOnce)
{
    if (QStandardPaths::findExecutable(QStringLiteral("syncthing")).isEmpty())
        GTEST_SKIP() << "syncthing is not installed (scripts/bootstrap installs it)";
    ASSERT_TRUE(XSession::current() && XSession::current()->startTray()) << "the tray keeps the library window closed";
    SyncthingPair link;
    ASSERT_TRUE(link.start());
    Computer a(QStringLiteral("a"), link.folderA);

    const auto save = [&](const QString& abbreviation, const QString& body) {
        SnippetEntity* snippet = a.snippet(abbreviation);
        if (!snippet) {
            snippet = a.context.insertSnippet();
            snippet->setId(QUuid::createUuid());
            snippet->setAbbreviation(abbreviation);
            snippet->setCreatedAt(QDateTime::currentDateTimeUtc());
        }
        snippet->setExpandedText(body);
        snippet->setUpdatedAt(QDateTime::currentDateTimeUtc());
    };
    // A fresh second computer: A's snippets are in B's copy of the folder before B first starts
    // with sync on.
    save(QStringLiteral(";arr"), QStringLiteral("first body"));
    ASSERT_FALSE(a.context.save());
    const auto arrivedFiles = [&] {
        int files = 0;
        for (QDirIterator it(link.folderB, {QStringLiteral("*.json")}, QDir::Files, QDirIterator::Subdirectories); it.hasNext(); it.next())
            ++files;
        return files;
    };
    ASSERT_TRUE(test::waitUntil([&] { return arrivedFiles() > 0; }, 120000)) << link.logs();

    {
        UserDefaults preferences(UserDefaults::standardFilePath());
        preferences.setBool(StoreKeys::iCloudSyncEnabled.key, true);
        preferences.setString(StoreKeys::syncFolderPath.key, link.folderB);
        preferences.setBool(AppKeys::hasShownWelcome.key, true);
        ASSERT_TRUE(preferences.synchronize());
    }
    RunningApp app;
    ASSERT_TRUE(app.start());
    TargetWindow target;
    ASSERT_TRUE(target.start());
    EXPECT_TRUE(target.typeUntil(QStringLiteral(";arr"), QStringLiteral("first body")))
        << "what the first import brought did not expand: " << target.text().toStdString();

    // A changes the body, then trashes the snippet and makes another in one save.
    save(QStringLiteral(";arr"), QStringLiteral("second body"));
    ASSERT_FALSE(a.context.save());
    EXPECT_TRUE(target.typeUntil(QStringLiteral(";arr"), QStringLiteral("second body")))
        << "the changed body did not expand: " << target.text().toStdString();
    a.snippet(QStringLiteral(";arr"))->setTrashedAt(QDateTime::currentDateTimeUtc());
    save(QStringLiteral(";fin"), QStringLiteral("finished"));
    ASSERT_FALSE(a.context.save());
    EXPECT_TRUE(target.typeUntil(QStringLiteral(";fin"), QStringLiteral("finished"))) << target.text().toStdString();
    EXPECT_TRUE(target.typeUntil(QStringLiteral(";arr ;fin"), QStringLiteral(";arr finished")))
        << "the trashed snippet still expanded: " << target.text().toStdString();
    app.stop();
}

} // namespace
