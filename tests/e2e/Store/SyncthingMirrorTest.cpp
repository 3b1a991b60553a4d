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
#include "Foundation/SnippetLimits.h"
#include "Store/CloudEvent.h"
#include "Store/StoreKeys.h"
#include "Store/CloudEvent.h"
#include "Store/DataModel.h"
#include "Store/PersistenceController.h"
#include "Store/SyncFileCodec.h"
#include "Store/SyncFolderLayout.h"
#include "Store/SyncFolderMirror.h"
#include "Store/SyncSchema.h"
#include "Store/SyncFolderSetting.h"
#include "Store/SyncMirrorThread.h"
#include "Store/ViewContext.h"

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QStandardPaths>
#include <QTest>

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>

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
// the mirror on a thread of its own as in the application. `copiedFrom` names a computer whose
// data folder this one was copied from (store and device name).
// `device`, when given, is the name this computer's earlier run had in the folder (its data folder
// is kept between runs).
struct Computer {
    Computer(const QString& name, const QString& folder, const Computer* copiedFrom = nullptr, const QString& deviceName = QString())
        : defaults(test::testHome() + QStringLiteral("/%1/preferences.json").arg(name))
    {
        defaults.setBool(StoreKeys::iCloudSyncEnabled.key, true);
        defaults.setString(StoreKeys::syncFolderPath.key, folder);
        const QString storePath = test::testHome() + QStringLiteral("/%1/Quillmark.sqlite").arg(name);
        QDir().mkpath(test::testHome() + QLatin1Char('/') + name);
        if (copiedFrom) {
            for (const char* part : {"", "-wal", "-shm"}) {
                const QString from = copiedFrom->context.storePath() + QLatin1String(part);
                if (QFileInfo::exists(from)) {
                    EXPECT_TRUE(QFile::copy(from, storePath + QLatin1String(part)));
                }
            }
            // On the other computer the sync folder is at the same place: this one's copy of it.
            sqlite3* db = nullptr;
            EXPECT_EQ(sqlite3_open(QFile::encodeName(storePath).constData(), &db), SQLITE_OK);
            const QByteArray sql = QStringLiteral("UPDATE SyncMirrorValue SET value = '%1' WHERE key = 'folder'").arg(QDir::cleanPath(folder)).toUtf8();
            EXPECT_EQ(sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr), SQLITE_OK);
            sqlite3_close(db);
        }
        EXPECT_TRUE(context.open(storePath, model()));
        device = copiedFrom ? copiedFrom->device : !deviceName.isEmpty() ? deviceName : SyncFolderLayout::newDeviceName();
        mirror = std::make_unique<SyncMirrorThread>(std::make_unique<SyncFolderMirror>(
            SyncFolderMirror::Dependencies{context, model(), defaults, SystemClock::shared(), Scheduler::main(), device}));
        QObject::connect(mirror.get(), &StoreMirror::deviceRenewed, mirror.get(), [this] { ++renewals; }, Qt::DirectConnection);
        QObject::connect(mirror.get(), &StoreMirror::deviceRenewalCompleted, mirror.get(), [this] { ++renewalsCompleted; }, Qt::DirectConnection);
        QObject::connect(
            mirror.get(), &StoreMirror::eventChanged, mirror.get(),
            [this](const QVariantMap& info) {
                const auto event = info.value(CloudEvent::userInfoKey).value<CloudEvent>();
                if (event.type == CloudEvent::import && event.endDate)
                    lastImportError = event.error ? event.error->code() : 0;
                if (event.error && event.error->code() == static_cast<int>(CloudErrorCode::zoneNotFound))
                    ++ownFolderGoneTold;
            },
            Qt::DirectConnection);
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

    SnippetEntity* add(const QString& abbreviation, const QString& body)
    {
        SnippetEntity* made = context.insertSnippet();
        made->setId(QUuid::createUuid());
        made->setAbbreviation(abbreviation);
        made->setExpandedText(body);
        made->setCreatedAt(QDateTime::currentDateTimeUtc());
        made->setUpdatedAt(QDateTime::currentDateTimeUtc());
        EXPECT_FALSE(context.save());
        return made;
    }

    UserDefaults defaults;
    ViewContext context{SystemClock::shared()};
    QString device;
    std::unique_ptr<SyncMirrorThread> mirror;
    std::atomic<int> renewals{0};
    std::atomic<int> renewalsCompleted{0};
    // The error code the last finished import reported, 0 for none, -1 before any.
    std::atomic<int> lastImportError{-1};
    // How often the mirror said that this device's folder was removed.
    std::atomic<int> ownFolderGoneTold{0};
};

// Two Syncthing instances that replicate a folder of A's and one of B's between them. Their ports
// are free when chosen, but other tests run beside these: a port taken meanwhile means new ones.
struct SyncthingPair {
    // Folders of their own under `name`: another case's computers "a" and "b" are elsewhere.
    explicit SyncthingPair(const QString& name = QString())
        : folderA(test::testHome() + QStringLiteral("/%1a/QuillmarkSync").arg(name.isEmpty() ? QString() : name + QLatin1Char('-'))),
          folderB(test::testHome() + QStringLiteral("/%1b/QuillmarkSync").arg(name.isEmpty() ? QString() : name + QLatin1Char('-')))
    {
    }

    QString folderA;
    QString folderB;
    SyncthingPeer peerA;
    SyncthingPeer peerB;
    int portA = 0;
    int portB = 0;

    ::testing::AssertionResult start()
    {
        if (!peerA.generate(test::testHome() + QStringLiteral("/syncthing-a")))
            return ::testing::AssertionFailure() << peerA.error().toStdString();
        if (!peerB.generate(test::testHome() + QStringLiteral("/syncthing-b")))
            return ::testing::AssertionFailure() << peerB.error().toStdString();
        return startBoth();
    }

    // The link goes down: B's instance stops, and what either side writes meanwhile stays there.
    void pause() { peerB.stop(); }
    // B's instance first scans what was written on its side meanwhile, with no way to reach A:
    // one that met A before it had seen its own new file would take A's version over it unseen,
    // with no conflict copy. Then the link is back.
    ::testing::AssertionResult resume()
    {
        if (!peerB.start(folderB, portB, peerA, SyncthingPeer::freePort()) || !peerB.waitForInitialScan(60000))
            return ::testing::AssertionFailure() << "B's instance did not scan its folder:\n" << logs();
        peerB.stop();
        if (peerB.start(folderB, portB, peerA, portA))
            return ::testing::AssertionSuccess();
        if (!peerB.portTaken())
            return ::testing::AssertionFailure() << peerB.error().toStdString();
        peerA.stop();
        return startBoth();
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

private:
    ::testing::AssertionResult startBoth()
    {
        for (int attempt = 0; attempt < 5; ++attempt) {
            portA = SyncthingPeer::freePort();
            portB = SyncthingPeer::freePort();
            if (!portA || !portB || portA == portB)
                continue;
            if (!peerA.start(folderA, portA, peerB, portB)) {
                if (peerA.portTaken())
                    continue;
                return ::testing::AssertionFailure() << peerA.error().toStdString();
            }
            if (peerB.start(folderB, portB, peerA, portA))
                return ::testing::AssertionSuccess();
            peerA.stop();
            if (!peerB.portTaken())
                return ::testing::AssertionFailure() << peerB.error().toStdString();
        }
        return ::testing::AssertionFailure() << "no two free ports for Syncthing";
    }
};

// Three Syncthing instances, each linked to the other two, replicating A's, B's and C's copies
// of the folder.
struct SyncthingTrio {
    explicit SyncthingTrio(const QString& name)
    {
        for (int i = 0; i < 3; ++i)
            folders[i] = test::testHome() + QStringLiteral("/%1-%2/QuillmarkSync").arg(name).arg(QLatin1Char(char('a' + i)));
        m_name = name;
    }

    QString folders[3];
    SyncthingPeer peers[3];
    int ports[3] = {};

    ::testing::AssertionResult start()
    {
        for (int i = 0; i < 3; ++i)
            if (!peers[i].generate(test::testHome() + QStringLiteral("/syncthing-%1-%2").arg(m_name).arg(i)))
                return ::testing::AssertionFailure() << peers[i].error().toStdString();
        return startAll();
    }

    // Every link goes down: only A's instance runs, with nobody to reach.
    void pause()
    {
        peers[1].stop();
        peers[2].stop();
    }
    // B's and C's instances first scan what was written on their side meanwhile, alone (see
    // SyncthingPair::resume), then all three are linked again.
    ::testing::AssertionResult resume()
    {
        for (int i = 1; i < 3; ++i) {
            if (!peers[i].start(folders[i], ports[i], links(i, false)) || !peers[i].waitForInitialScan(60000))
                return ::testing::AssertionFailure() << "instance " << i << " did not scan its folder:\n" << logs();
            peers[i].stop();
        }
        for (int i = 1; i < 3; ++i) {
            if (peers[i].start(folders[i], ports[i], links(i, true)))
                continue;
            if (!peers[i].portTaken())
                return ::testing::AssertionFailure() << peers[i].error().toStdString();
            for (SyncthingPeer& peer : peers)
                peer.stop();
            return startAll();
        }
        return ::testing::AssertionSuccess();
    }

    std::string logs() const
    {
        std::string all;
        for (int i = 0; i < 3; ++i)
            all += std::string(1, char('A' + i)) + "'s Syncthing:\n" + peers[i].log().toStdString() + "\n";
        return all;
    }

    ~SyncthingTrio()
    {
        for (SyncthingPeer& peer : peers)
            peer.stop();
    }

private:
    // The other two instances, at their ports, or at ports where nothing listens.
    std::vector<SyncthingPeer::Link> links(int of, bool reachable) const
    {
        std::vector<SyncthingPeer::Link> others;
        for (int i = 0; i < 3; ++i)
            if (i != of)
                others.push_back({&peers[i], reachable ? ports[i] : SyncthingPeer::freePort()});
        return others;
    }

    ::testing::AssertionResult startAll()
    {
        for (int attempt = 0; attempt < 5; ++attempt) {
            for (int& port : ports)
                port = SyncthingPeer::freePort();
            if (!ports[0] || !ports[1] || !ports[2] || ports[0] == ports[1] || ports[1] == ports[2] || ports[0] == ports[2])
                continue;
            bool started = true;
            for (int i = 0; i < 3 && started; ++i) {
                started = peers[i].start(folders[i], ports[i], links(i, true));
                if (!started && !peers[i].portTaken())
                    return ::testing::AssertionFailure() << peers[i].error().toStdString();
            }
            if (started)
                return ::testing::AssertionSuccess();
            for (SyncthingPeer& peer : peers)
                peer.stop();
        }
        return ::testing::AssertionFailure() << "no three free ports for Syncthing";
    }

    QString m_name;
};

TEST(SyncthingMirror, ASnippetMadeInOneStoreAppearsInTheOtherAndAnEditComesBack)
{
    if (QStandardPaths::findExecutable(QStringLiteral("syncthing")).isEmpty())
        GTEST_SKIP() << "syncthing is not installed (scripts/bootstrap installs it)";
    QElapsedTimer elapsed;
    elapsed.start();
    SyncthingPair link;
    ASSERT_TRUE(link.start());
    Computer a(QStringLiteral("a"), link.folderA);
    Computer b(QStringLiteral("b"), link.folderB);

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
    ASSERT_TRUE(arrived) << link.logs();
    SnippetEntity* copy = b.snippet(QStringLiteral(";addr"));
    EXPECT_EQ(copy->expandedText(), QStringLiteral("Somewhere Street 12\n12345 Town"));
    EXPECT_EQ(copy->id(), made->id());

    copy->setTitle(QStringLiteral("Home address"));
    ASSERT_FALSE(b.context.save());
    const bool returned = test::waitUntil([&] { return made->title() == QStringLiteral("Home address"); }, 120000);
    EXPECT_TRUE(returned) << link.logs();
    std::printf("two Syncthing instances: both ways in %lld ms\n", static_cast<long long>(elapsed.elapsed()));
}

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
                auto made = std::make_unique<SyncMirrorThread>(std::make_unique<SyncFolderMirror>(SyncFolderMirror::Dependencies{
                    controller.viewContext(), model(), defaults, SystemClock::shared(), Scheduler::main(), SyncFolderLayout::newDeviceName()}));
                mirror = made.get();
                QMetaObject::invokeMethod(made.get(), &SyncMirrorThread::start, Qt::QueuedConnection);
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
    SyncMirrorThread* mirror = nullptr;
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

// What an older version or a stranger writes can be more than a snippet can carry: the other
// computer takes it as a restore would (a snippet that could never expand is left out, a body too
// large is shortened) and tells which file of which computer held it; everything else arrives.
TEST(SyncthingMirror, SnippetsOverTheLimitsArriveBoundedAndAreTold)
{
    if (QStandardPaths::findExecutable(QStringLiteral("syncthing")).isEmpty())
        GTEST_SKIP() << "syncthing is not installed (scripts/bootstrap installs it)";
    SyncthingPair link;
    link.folderA = test::testHome() + QStringLiteral("/limits-a/QuillmarkSync");
    link.folderB = test::testHome() + QStringLiteral("/limits-b/QuillmarkSync");
    ASSERT_TRUE(link.start());
    Computer a(QStringLiteral("limits-a"), link.folderA);
    Computer b(QStringLiteral("limits-b"), link.folderB);
    std::mutex lock;
    QString told;
    QObject::connect(b.mirror.get(), &StoreMirror::eventChanged, b.mirror.get(), [&](const QVariantMap& info) {
        const auto event = info.value(CloudEvent::userInfoKey).value<CloudEvent>();
        if (event.type == CloudEvent::import && event.endDate && event.error) {
            const std::lock_guard<std::mutex> hold(lock);
            told = event.error->localizedDescription();
        }
    }, Qt::DirectConnection);

    // Stored on A past the editor, which would refuse them, in one save and so in one file.
    const QString longAbbreviation(SnippetLimits::kAbbreviationCharacters + 1, QLatin1Char('a'));
    const std::pair<QString, QString> made[] = {{longAbbreviation, QStringLiteral("never expands")},
                                                {QStringLiteral(";big"), QString(2 * SnippetLimits::kBodyBytes, QLatin1Char('b'))},
                                                {QStringLiteral(";fine"), QStringLiteral("arrives as it is")}};
    for (const auto& [abbreviation, body] : made) {
        SnippetEntity* snippet = a.context.insertSnippet();
        snippet->setId(QUuid::createUuid());
        snippet->setAbbreviation(abbreviation);
        snippet->setExpandedText(body);
        snippet->setCreatedAt(QDateTime::currentDateTimeUtc());
        snippet->setUpdatedAt(QDateTime::currentDateTimeUtc());
    }
    ASSERT_FALSE(a.context.save());

    const bool arrived = test::waitUntil([&] { return b.snippet(QStringLiteral(";fine")) && b.snippet(QStringLiteral(";big")); }, 120000);
    ASSERT_TRUE(arrived) << link.logs();
    EXPECT_EQ(b.snippet(QStringLiteral(";fine"))->expandedText(), QStringLiteral("arrives as it is"));
    EXPECT_EQ(b.snippet(QStringLiteral(";big"))->expandedText().value_or(QString()).size(), SnippetLimits::kBodyBytes);
    EXPECT_FALSE(b.snippet(longAbbreviation)) << "a snippet that could never expand is left out";
    const bool reported = test::waitUntil([&] {
        const std::lock_guard<std::mutex> hold(lock);
        return told.contains(a.device + QStringLiteral("/batch-"));
    }, 30000);
    const std::lock_guard<std::mutex> hold(lock);
    EXPECT_TRUE(reported) << told.toStdString();
    EXPECT_TRUE(told.contains(QStringLiteral("1 left out (its abbreviation can never be typed), 1 body shortened to 1 MB")))
        << told.toStdString();
}

// A home folder moved to a new computer brings the device name along. Both computers run: one of
// them finds the other's files in "its" folder and takes a new name; nothing is lost on either,
// and changes go both ways afterwards.
TEST(SyncthingMirror, ACopiedComputerTakesANewNameAndNothingIsLost)
{
    if (QStandardPaths::findExecutable(QStringLiteral("syncthing")).isEmpty())
        GTEST_SKIP() << "syncthing is not installed (scripts/bootstrap installs it)";
    SyncthingPair link(QStringLiteral("copied"));
    ASSERT_TRUE(link.start());
    const QString& folderA = link.folderA;
    const QString& folderB = link.folderB;
    const auto logs = [&] { return link.logs(); };
    Computer a(QStringLiteral("copied-a"), folderA);
    SnippetEntity* before = a.add(QStringLiteral(";before"), QStringLiteral("made before the copy"));
    // Written out before the copy, as a running computer would have.
    ASSERT_TRUE(test::waitUntil([&] { return QDir(folderA + QLatin1Char('/') + a.device).entryList(QDir::Files).size() > 0; }, 30000));
    Computer copy(QStringLiteral("copied-copy"), folderB, &a);
    ASSERT_TRUE(copy.snippet(QStringLiteral(";before")));

    a.add(QStringLiteral(";on-a"), QStringLiteral("made on a"));
    copy.add(QStringLiteral(";on-copy"), QStringLiteral("made on the copy"));
    copy.snippet(QStringLiteral(";before"))->setTitle(QStringLiteral("renamed on the copy"));
    ASSERT_FALSE(copy.context.save());

    auto holdsAll = [](Computer& c) {
        return c.snippet(QStringLiteral(";before")) && c.snippet(QStringLiteral(";on-a")) && c.snippet(QStringLiteral(";on-copy"))
            && c.snippet(QStringLiteral(";before"))->title() == QStringLiteral("renamed on the copy");
    };
    const bool converged = test::waitUntil([&] { return holdsAll(a) && holdsAll(copy); }, 180000);
    EXPECT_TRUE(converged) << logs();
    EXPECT_GE(a.renewals + copy.renewals, 1) << "at least one of them moved to a new name";
    for (Computer* c : {&a, &copy}) {
        SnippetEntity* s = c->snippet(QStringLiteral(";before"));
        ASSERT_TRUE(s);
        EXPECT_EQ(s->expandedText(), QStringLiteral("made before the copy")) << "no snippet with only some of its fields";
    }

    // After the move, an edit of either side still reaches the other.
    before->setExpandedText(QStringLiteral("edited on a afterwards"));
    ASSERT_FALSE(a.context.save());
    const bool arrived = test::waitUntil(
        [&] { return copy.snippet(QStringLiteral(";before"))->expandedText() == QStringLiteral("edited on a afterwards"); }, 120000);
    EXPECT_TRUE(arrived) << logs();
}

// A batch of the device `device` whose one record gives the snippet `id` these field values at
// `clock`.
QByteArray batchOf(const QString& device, qint64 sequence, const QUuid& id, const std::vector<std::pair<const char*, QString>>& fields,
                   const HlcTimestamp& clock)
{
    SyncRecord record{EntityKind::Snippet, id, clock, false, {}};
    for (const auto& [name, value] : fields)
        record.fields.emplace_back(*SyncSchema::fieldIndex(EntityKind::Snippet, QString::fromLatin1(name)), value);
    return SyncFileCodec::encode(SyncFileCodec::Kind::Batch, SyncBatch{device, sequence, {record}});
}

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The newest batch in a device folder, by name.
QString newestBatch(const QString& folder)
{
    const QStringList batches = QDir(folder).entryList({QStringLiteral("batch-*.json")}, QDir::Files, QDir::Name);
    return batches.isEmpty() ? QString() : batches.last();
}

// Another device's batch exists in two versions, one on each side of a link that is down (a second
// writer under one name, or a planted file). When the link is back, Syncthing keeps one under the
// name and the other as a conflict copy; both computers read both, the clocks decide, and both end
// the same.
TEST(SyncthingMirror, TwoVersionsOfOneBatchEndTheSameOnBothComputers)
{
    if (QStandardPaths::findExecutable(QStringLiteral("syncthing")).isEmpty())
        GTEST_SKIP() << "syncthing is not installed (scripts/bootstrap installs it)";
    SyncthingPair link(QStringLiteral("versions"));
    ASSERT_TRUE(link.start());
    Computer a(QStringLiteral("versions-a"), link.folderA);
    Computer b(QStringLiteral("versions-b"), link.folderB);
    const QUuid id = *a.add(QStringLiteral(";ver"), QStringLiteral("one snippet"))->id();
    ASSERT_TRUE(test::waitUntil([&] { return b.snippet(QStringLiteral(";ver")) != nullptr; }, 120000)) << link.logs();

    link.pause();
    const QString other = SyncFolderLayout::newDeviceName();
    const QString name = QStringLiteral("/%1/batch-0000000000000001.json").arg(other);
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    ASSERT_TRUE(writeFile(link.folderA + name, batchOf(other, 1, id, {{"title", QStringLiteral("Title A")}}, {now, 0, other})));
    ASSERT_TRUE(writeFile(link.folderB + name, batchOf(other, 1, id, {{"title", QStringLiteral("Title B")}}, {now + 1000, 0, other})));
    auto title = [](Computer& c) { return c.snippet(QStringLiteral(";ver"))->title().value_or(QString()); };
    ASSERT_TRUE(test::waitUntil([&] { return title(a) == QStringLiteral("Title A") && title(b) == QStringLiteral("Title B"); }, 60000))
        << "each side read its own version first";

    ASSERT_TRUE(link.resume());
    const bool equal = test::waitUntil([&] { return title(a) == QStringLiteral("Title B") && title(b) == QStringLiteral("Title B"); }, 180000);
    EXPECT_TRUE(equal) << "A shows " << title(a).toStdString() << ", B shows " << title(b).toStdString() << "\n" << link.logs();
    EXPECT_TRUE(test::waitUntil(
        [&] { return !QDir(link.folderA + QLatin1Char('/') + other).entryList({QStringLiteral("*.sync-conflict-*")}, QDir::Files).isEmpty(); },
        60000))
        << "Syncthing kept the other version as a conflict copy";
}

// A home copied to a second computer: apart from each other, each edits a title and writes a batch
// of the same number and the same size. When they meet again, both edits are on both computers and
// each is told that it took a name of its own, with nothing lost.
TEST(SyncthingMirror, ACopiedComputerWhoseBatchHasTheSameSizeIsFoundAndBothEditsSurvive)
{
    if (QStandardPaths::findExecutable(QStringLiteral("syncthing")).isEmpty())
        GTEST_SKIP() << "syncthing is not installed (scripts/bootstrap installs it)";
    SyncthingPair link(QStringLiteral("same"));
    ASSERT_TRUE(link.start());
    Computer a(QStringLiteral("same-a"), link.folderA);
    a.add(QStringLiteral(";one"), QStringLiteral("first"));
    a.add(QStringLiteral(";two"), QStringLiteral("second"));
    const QString ownA = link.folderA + QLatin1Char('/') + a.device;
    const QString ownB = link.folderB + QLatin1Char('/') + a.device;
    // Written out and replicated before the copy, as on a computer that ran for a while.
    ASSERT_TRUE(test::waitUntil(
        [&] {
            const QString newest = newestBatch(ownA);
            return !newest.isEmpty() && readFile(ownB + QLatin1Char('/') + newest) == readFile(ownA + QLatin1Char('/') + newest)
                && QDir(ownA).entryList(QDir::Files) == QDir(ownB).entryList(QDir::Files);
        },
        120000))
        << link.logs();
    Computer copy(QStringLiteral("same-copy"), link.folderB, &a);
    ASSERT_TRUE(copy.snippet(QStringLiteral(";one")) && copy.snippet(QStringLiteral(";two")));

    link.pause();
    const QString before = newestBatch(ownA);
    a.snippet(QStringLiteral(";one"))->setTitle(QStringLiteral("Title A"));
    ASSERT_FALSE(a.context.save());
    copy.snippet(QStringLiteral(";two"))->setTitle(QStringLiteral("Title C"));
    ASSERT_FALSE(copy.context.save());
    ASSERT_TRUE(test::waitUntil([&] { return newestBatch(ownA) != before && newestBatch(ownB) == newestBatch(ownA); }, 60000))
        << "each wrote the next batch of the one name: " << newestBatch(ownA).toStdString() << ", " << newestBatch(ownB).toStdString();
    const QString batch = QLatin1Char('/') + newestBatch(ownA);
    ASSERT_NE(readFile(ownA + batch), readFile(ownB + batch));
    ASSERT_EQ(QFileInfo(ownA + batch).size(), QFileInfo(ownB + batch).size()) << "two versions of one size";

    ASSERT_TRUE(link.resume());
    auto holdsBoth = [](Computer& c) {
        return c.snippet(QStringLiteral(";one"))->title() == QStringLiteral("Title A") && c.snippet(QStringLiteral(";two"))->title() == QStringLiteral("Title C");
    };
    const bool both = test::waitUntil([&] { return holdsBoth(a) && holdsBoth(copy) && a.renewalsCompleted > 0 && copy.renewalsCompleted > 0; },
                                      180000);
    EXPECT_TRUE(both) << "renewals " << a.renewals << "/" << copy.renewals << ", completed " << a.renewalsCompleted << "/"
                      << copy.renewalsCompleted << "\n" << link.logs();
    EXPECT_TRUE(holdsBoth(a) && holdsBoth(copy)) << "an edit was lost";
    std::printf("A: %s\nB: %s\n", qPrintable(QDir(ownA).entryList(QDir::Files).join(QLatin1Char(' '))),
                qPrintable(QDir(ownB).entryList(QDir::Files).join(QLatin1Char(' '))));
    EXPECT_GE(a.renewals, 1);
    EXPECT_GE(copy.renewals, 1) << "the copy is told";
}

// Started with a half-written batch of another device in its folder (a sync client that writes
// files in place was not done with it), the program takes the file soon after it is complete, not
// at the slow poll five minutes later.
TEST(SyncthingMirror, AHalfWrittenBatchFoundAtStartIsTakenSoonAfterItIsComplete)
{
    if (QStandardPaths::findExecutable(QStringLiteral("syncthing")).isEmpty())
        GTEST_SKIP() << "syncthing is not installed (scripts/bootstrap installs it)";
    SyncthingPair link(QStringLiteral("half"));
    ASSERT_TRUE(link.start());
    const QString other = SyncFolderLayout::newDeviceName();
    const QString path = link.folderB + QStringLiteral("/%1/batch-0000000000000001.json").arg(other);
    const QByteArray whole = batchOf(other, 1, QUuid::createUuid(),
                                     {{"abbreviation", QStringLiteral(";half")}, {"expandedText", QStringLiteral("completed later")}},
                                     {QDateTime::currentMSecsSinceEpoch(), 0, other});
    ASSERT_TRUE(writeFile(path, whole.left(whole.size() / 2)));

    Computer b(QStringLiteral("half-b"), link.folderB);
    const int partialFailure = static_cast<int>(CloudErrorCode::partialFailure);
    ASSERT_TRUE(test::waitUntil([&] { return b.lastImportError == partialFailure; }, 60000)) << "the half file is told as held back";
    ASSERT_TRUE(writeFile(path, whole));
    EXPECT_TRUE(test::waitUntil([&] { return b.snippet(QStringLiteral(";half")) != nullptr; }, 120000))
        << "the completed file waited for the slow poll\n" << link.logs();
    EXPECT_TRUE(test::waitUntil([&] { return b.lastImportError == 0; }, 30000)) << "and is no longer told";
}

// A's device folder removed on B's computer, and by Syncthing on A's: A, running with nothing
// waiting to be sent, notices, says so and writes all it has again; a computer that joins
// afterwards gets every snippet.
TEST(SyncthingMirror, ADeviceFolderRemovedElsewhereIsWrittenAgainForAComputerThatJoinsLater)
{
    if (QStandardPaths::findExecutable(QStringLiteral("syncthing")).isEmpty())
        GTEST_SKIP() << "syncthing is not installed (scripts/bootstrap installs it)";
    SyncthingPair link(QStringLiteral("gone"));
    ASSERT_TRUE(link.start());
    Computer a(QStringLiteral("gone-a"), link.folderA);
    Computer b(QStringLiteral("gone-b"), link.folderB);
    constexpr int snippets = 40;
    for (int i = 0; i < snippets; ++i) {
        SnippetEntity* made = a.context.insertSnippet();
        made->setId(QUuid::createUuid());
        made->setAbbreviation(QStringLiteral(";gone%1").arg(i));
        made->setExpandedText(QStringLiteral("body %1").arg(i));
        made->setCreatedAt(QDateTime::currentDateTimeUtc());
        made->setUpdatedAt(QDateTime::currentDateTimeUtc());
    }
    ASSERT_FALSE(a.context.save());
    auto holdsAll = [](Computer& each) {
        for (int i = 0; i < snippets; ++i)
            if (!each.snippet(QStringLiteral(";gone%1").arg(i)))
                return false;
        return true;
    };
    ASSERT_TRUE(test::waitUntil([&] { return holdsAll(b); }, 120000)) << link.logs();

    const QString onB = link.folderB + QLatin1Char('/') + a.device;
    ASSERT_TRUE(QDir(onB).removeRecursively());
    const bool back = test::waitUntil(
        [&] { return !QDir(onB).entryList({QStringLiteral("snapshot-*.json")}, QDir::Files).isEmpty(); }, 120000);
    ASSERT_TRUE(back) << "A's folder was not written again: A holds "
                      << QDir(link.folderA + QLatin1Char('/') + a.device).entryList(QDir::Files).join(' ').toStdString() << "\n" << link.logs();
    EXPECT_GE(a.ownFolderGoneTold, 1) << "A said its folder was removed";

    Computer joiner(QStringLiteral("gone-joiner"), link.folderB);
    EXPECT_TRUE(test::waitUntil([&] { return holdsAll(joiner); }, 120000)) << "a computer that joins gets every snippet";
}

// Three computers, every link paused: A deletes a snippet for good (moved to Recently Deleted,
// then emptied from there), B edits it afterwards. When the links are back there is one live
// snippet holding B's edit, under one id on all three, whether C ran meanwhile or was started only
// after; C, which edited nothing, writes nothing of it.
TEST(SyncthingMirror, APurgeBeatenByALaterEditEndsAsOneSnippetOnThreeComputers)
{
    if (QStandardPaths::findExecutable(QStringLiteral("syncthing")).isEmpty())
        GTEST_SKIP() << "syncthing is not installed (scripts/bootstrap installs it)";
    struct Case {
        const char* what;
        bool thirdOff; // C is not running during the partition and starts after it
    };
    const Case cases[] = {{"all three running", false}, {"C off during the partition, started after", true}};
    const QString edited = QStringLiteral("edited on b after the purge");
    // One case; a failed assertion ends that case only.
    auto run = [&](const Case& k, const QString& stem) {
        SyncthingTrio links(stem);
        ASSERT_TRUE(links.start());
        Computer a(stem + QStringLiteral("-a"), links.folders[0]);
        Computer b(stem + QStringLiteral("-b"), links.folders[1]);
        auto c = std::make_unique<Computer>(stem + QStringLiteral("-c"), links.folders[2]);
        const QString cDevice = c->device;
        const QUuid original = *a.add(QStringLiteral(";purged"), QStringLiteral("seed body"))->id();
        ASSERT_TRUE(test::waitUntil([&] { return b.snippet(QStringLiteral(";purged")) && c->snippet(QStringLiteral(";purged")); }, 120000))
            << links.logs();

        links.pause();
        if (k.thirdOff)
            c.reset();
        const QString ownA = links.folders[0] + QLatin1Char('/') + a.device;
        const QString ownB = links.folders[1] + QLatin1Char('/') + b.device;
        const QString ownC = links.folders[2] + QLatin1Char('/') + cDevice;
        const QStringList writtenByC = QDir(ownC).entryList(QDir::Files);
        SnippetEntity* doomed = a.snippet(QStringLiteral(";purged"));
        const QString beforeTrash = newestBatch(ownA);
        doomed->setTrashedAt(QDateTime::currentDateTimeUtc());
        ASSERT_FALSE(a.context.save());
        ASSERT_TRUE(test::waitUntil([&] { return newestBatch(ownA) != beforeTrash; }, 30000)) << "A wrote its move to the trash";
        const QString beforePurge = newestBatch(ownA);
        a.context.deleteObject(doomed);
        ASSERT_FALSE(a.context.save());
        ASSERT_TRUE(test::waitUntil([&] { return newestBatch(ownA) != beforePurge; }, 30000)) << "A wrote its purge";
        const QStringList writtenByA = QDir(ownA).entryList(QDir::Files);
        const QString beforeEdit = newestBatch(ownB);
        b.snippet(QStringLiteral(";purged"))->setExpandedText(edited);
        ASSERT_FALSE(b.context.save());
        ASSERT_TRUE(test::waitUntil([&] { return newestBatch(ownB) != beforeEdit; }, 30000)) << "B wrote its edit";

        ASSERT_TRUE(links.resume());
        if (k.thirdOff)
            c = std::make_unique<Computer>(stem + QStringLiteral("-c"), links.folders[2], nullptr, cDevice);
        // The id of the one snippet of that abbreviation, when it is the only one, holds the edit and
        // is live (not in Recently Deleted).
        auto kept = [&](Computer& each) -> std::optional<QUuid> {
            std::vector<SnippetEntity*> found;
            for (SnippetEntity* s : each.context.fetch(SnippetEntity::fetchRequest()))
                if (s->abbreviation() == QStringLiteral(";purged"))
                    found.push_back(s);
            if (found.size() != 1 || found.front()->expandedText() != edited || found.front()->trashedAt())
                return std::nullopt;
            return found.front()->id();
        };
        auto describe = [&] {
            std::string told;
            for (Computer* each : {&a, &b, c.get()}) {
                told += "\n" + each->device.left(6).toStdString() + ":";
                for (SnippetEntity* s : each->context.fetch(SnippetEntity::fetchRequest()))
                    told += " [" + s->id()->toString().toStdString() + " " + s->expandedText().value_or(QString()).toStdString()
                        + (s->trashedAt() ? ", in Recently Deleted" : "") + "]";
            }
            return told;
        };
        const bool one = test::waitUntil(
            [&] {
                const auto onA = kept(a);
                return onA && onA == kept(b) && onA == kept(*c);
            },
            180000);
        ASSERT_TRUE(one) << describe() << "\n" << links.logs();
        EXPECT_NE(kept(a), original) << "the deleted snippet itself never comes back";

        // Something B writes later reaches everyone: by then every computer has read all it will
        // read of the purge and the edit, and A and C have written nothing of them.
        b.add(QStringLiteral(";later"), QStringLiteral("after the merge"));
        ASSERT_TRUE(test::waitUntil([&] { return a.snippet(QStringLiteral(";later")) && c->snippet(QStringLiteral(";later")); }, 120000))
            << links.logs();
        EXPECT_TRUE(kept(a) && kept(a) == kept(b) && kept(a) == kept(*c)) << describe();
        EXPECT_EQ(QDir(ownC).entryList(QDir::Files), writtenByC) << "C edited nothing, and wrote nothing";
        EXPECT_EQ(QDir(ownA).entryList(QDir::Files), writtenByA) << "A wrote nothing after its purge";
    };
    int round = 0;
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        run(k, QStringLiteral("purge%1").arg(++round));
    }
}

} // namespace
