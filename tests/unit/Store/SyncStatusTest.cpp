#include "ControllerFixture.h"
#include "Store/StoreKeys.h"
#include "StoreTestSupport.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <thread>

using namespace quillmark;
using quillmark::test::ControllerFixture;

namespace {

const QDateTime previousSync(QDate(2026, 1, 10), QTime(8, 0), Qt::UTC);
const QDateTime ended(QDate(2026, 1, 15), QTime(12, 0, 30, 250), Qt::UTC);

StoreError cloudError(CloudErrorCode code, const char* text = "cloud trouble")
{
    return StoreError(StoreError::cloudDomain, static_cast<int>(code), QString::fromUtf8(text));
}

StoreError partialFailure(std::vector<StoreError> items)
{
    StoreError error = cloudError(CloudErrorCode::partialFailure, "Partial failure");
    int n = 0;
    for (auto& item : items)
        error.addItemError(QStringLiteral("record-%1").arg(++n), std::move(item));
    return error;
}

QVariantMap userInfo(int type, std::optional<QDateTime> end, std::optional<StoreError> error = std::nullopt)
{
    return {{CloudEvent::userInfoKey, QVariant::fromValue(CloudEvent{type, end, std::move(error)})}};
}

struct EventCase {
    const char* name;
    QVariantMap info;
    QString line; // empty: no line at all
    bool syncing;
    bool errorSet;  // syncError after the event (it starts with an earlier error set)
    std::optional<StoreError> expectedError;
    bool dateMoved;
};

const StoreError earlier(StoreError::storeDomain, StoreError::saveFailed, QStringLiteral("earlier"));
const StoreError network = cloudError(CloudErrorCode::networkFailure, "The network connection was lost.");
const StoreError quotaPartial = partialFailure({cloudError(CloudErrorCode::serverRecordChanged), cloudError(CloudErrorCode::quotaExceeded)});
const StoreError benignPartial = partialFailure({cloudError(CloudErrorCode::serverRecordChanged), cloudError(CloudErrorCode::serverRecordChanged)});
const StoreError foreignItemPartial = partialFailure({StoreError(QStringLiteral("NSCocoaErrorDomain"), 9, QStringLiteral("x"))});
const StoreError foreign(QStringLiteral("NSCocoaErrorDomain"), 134060, QStringLiteral("A Core Data error occurred."));

class CloudEvents : public ::testing::TestWithParam<EventCase> {};

TEST_P(CloudEvents, BecomeOneLogLineAndThePublishedStatus)
{
    const EventCase c = GetParam();
    ControllerFixture f;
    // Start from a syncing state with an earlier error and an earlier sync date.
    f.controller->handleCloudKitEvent(userInfo(CloudEvent::import, previousSync));
    f.controller->handleCloudKitEvent(userInfo(CloudEvent::exportType, std::nullopt));
    ASSERT_TRUE(test::waitUntil([&] { return f.controller->isSyncing(); }));
    f.controller->setSyncError(earlier);
    f.logLines.clear();

    f.controller->handleCloudKitEvent(c.info);
    EXPECT_EQ(f.logLines, c.line.isEmpty() ? QStringList() : QStringList{c.line}) << "written at once, on the posting thread";
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();

    EXPECT_EQ(f.controller->isSyncing(), c.syncing);
    EXPECT_EQ(f.controller->syncError().has_value(), c.errorSet);
    if (c.expectedError) {
        EXPECT_EQ(f.controller->syncError(), c.expectedError);
    }
    EXPECT_EQ(f.controller->lastSyncDate(), c.dateMoved ? ended : previousSync);
}

INSTANTIATE_TEST_SUITE_P(
    Table, CloudEvents,
    ::testing::Values(
        EventCase{"ImportStarted", userInfo(CloudEvent::import, std::nullopt), QStringLiteral("[Sync] import started"), true, true,
                  earlier, false},
        EventCase{"ImportFinished", userInfo(CloudEvent::import, ended), QStringLiteral("[Sync] import finished"), false, false,
                  std::nullopt, true},
        EventCase{"SetupFinished", userInfo(CloudEvent::setup, ended), QStringLiteral("[Sync] setup finished"), false, false,
                  std::nullopt, true},
        EventCase{"ExportFailsWithNetworkError", userInfo(CloudEvent::exportType, ended, network),
                  QStringLiteral("[Sync] export finished — ERROR: ") + network.description(), false, true, network, false},
        EventCase{"StartedWithErrorStillReportsIt", userInfo(CloudEvent::exportType, std::nullopt, network),
                  QStringLiteral("[Sync] export started — ERROR: ") + network.description(), true, true, network, false},
        EventCase{"PartialFailureWithQuotaItemReportsTheOuterError", userInfo(CloudEvent::exportType, ended, quotaPartial),
                  QStringLiteral("[Sync] export finished — ERROR: ") + quotaPartial.description(), false, true, quotaPartial, false},
        EventCase{"PartialFailureOfServerRecordChangedOnly", userInfo(CloudEvent::exportType, ended, benignPartial),
                  QStringLiteral("[Sync] export finished — ERROR: ") + benignPartial.description(), false, true, earlier, false},
        EventCase{"PartialFailureWithoutItems", userInfo(CloudEvent::import, ended, partialFailure({})),
                  QStringLiteral("[Sync] import finished — ERROR: ") + partialFailure({}).description(), false, true, earlier, false},
        EventCase{"PartialFailureWithNonCloudItems", userInfo(CloudEvent::import, ended, foreignItemPartial),
                  QStringLiteral("[Sync] import finished — ERROR: ") + foreignItemPartial.description(), false, true, earlier, false},
        EventCase{"ErrorOfAnotherDomain", userInfo(CloudEvent::setup, ended, foreign),
                  QStringLiteral("[Sync] setup finished — ERROR: ") + foreign.description(), false, true, foreign, false},
        EventCase{"OtherTypeFinishedLeavesSyncingAlone", userInfo(7, ended), QStringLiteral("[Sync] unknown finished"), true,
                  false, std::nullopt, true},
        EventCase{"NoEventInUserInfo", QVariantMap{}, QString(), true, true, earlier, false},
        EventCase{"NotAnEventUnderTheKey", QVariantMap{{CloudEvent::userInfoKey, QStringLiteral("import")}}, QString(), true, true,
                  earlier, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CloudEvents, ThePartialFailureCodesThatCount)
{
    for (const auto code : {CloudErrorCode::notAuthenticated, CloudErrorCode::changeTokenExpired, CloudErrorCode::quotaExceeded,
                            CloudErrorCode::zoneNotFound}) {
        ControllerFixture f;
        const StoreError error = partialFailure({cloudError(code)});
        f.controller->handleCloudKitEvent(userInfo(CloudEvent::exportType, ended, error));
        ASSERT_TRUE(test::waitUntil([&] { return f.controller->syncError().has_value(); })) << int(code);
        EXPECT_EQ(f.controller->syncError(), error);
    }
}

TEST(CloudEvents, EventsFromAnotherThreadApplyOnTheMainThreadInOrder)
{
    ControllerFixture f;
    QSignalSpy syncing(f.controller.get(), &PersistenceController::isSyncingChanged);
    std::vector<bool> seen;
    QObject::connect(f.controller.get(), &PersistenceController::isSyncingChanged, f.controller.get(), [&] {
        EXPECT_EQ(QThread::currentThread(), qApp->thread());
        seen.push_back(f.controller->isSyncing());
    });
    std::thread poster([&] {
        f.controller->handleCloudKitEvent(userInfo(CloudEvent::import, std::nullopt));
        f.controller->handleCloudKitEvent(userInfo(CloudEvent::exportType, std::nullopt));
        f.controller->handleCloudKitEvent(userInfo(CloudEvent::import, ended));
    });
    poster.join();
    ASSERT_TRUE(test::waitUntil([&] { return seen.size() == 3; }));
    // The export still runs, but the last event handed over says finished.
    EXPECT_EQ(seen, (std::vector<bool>{true, true, false}));
    EXPECT_FALSE(f.controller->isSyncing());
}

class FakeMirror final : public StoreMirror {
public:
    using StoreMirror::StoreMirror;
};

TEST(CloudEvents, AMirrorIsAttachedOnlyWhenSyncWasOnAtLaunch)
{
    ControllerFixture f;
    FakeMirror* mirror = nullptr;
    f.makeMirror = [&](PersistenceController&) {
        auto m = std::make_unique<FakeMirror>();
        mirror = m.get();
        return m;
    };
    f.reopen();
    EXPECT_EQ(f.controller->mirror(), nullptr);

    f.defaults->setBool(StoreKeys::iCloudSyncEnabled.key, true);
    f.reopen();
    ASSERT_NE(mirror, nullptr);
    EXPECT_TRUE(f.controller->isSyncEnabled());
    emit mirror->eventChanged(userInfo(CloudEvent::setup, std::nullopt));
    EXPECT_EQ(f.logLines, QStringList{QStringLiteral("[Sync] setup started")});
    ASSERT_TRUE(test::waitUntil([&] { return f.controller->isSyncing(); }));

    // A remote change refreshes the context on its own queue.
    SnippetEntity* snippet = f.addSnippet(QStringLiteral("a"));
    f.controller->save();
    test::executeOnFile(f.storePath, QStringLiteral("UPDATE SnippetEntity SET title = 'from elsewhere'"));
    emit mirror->remoteChange();
    EXPECT_FALSE(snippet->title()) << "refreshed later through perform, not inside the handler";
    ASSERT_TRUE(test::waitUntil([&] { return snippet->title().has_value(); }));
    EXPECT_EQ(snippet->title(), QStringLiteral("from elsewhere"));
}

TEST(Relaunch, StoresThePreferenceFirstAndPassesThePathLiterally)
{
    for (const QString& path : {QStringLiteral("/opt/My Apps/quill\"mark $(touch /tmp/pwned) `id`;'x'/quillmark"),
                                QStringLiteral("/usr/bin/quillmark")}) {
        ControllerFixture f;
        f.controller.reset();
        bool storedBeforeLaunch = false;
        f.controller = std::make_unique<PersistenceController>(PersistenceController::Dependencies{
            .storePath = f.storePath,
            .clock = f.clock,
            .defaults = *f.defaults,
            .scheduler = f.scheduler,
            .launcher = f.launcher,
            .applicationPath = path,
            .terminate = [&] { ++f.terminations; },
        });

        f.launcher.succeeds = false; // a failed start must not stop the termination
        f.launcher.onStart = [&] {
            storedBeforeLaunch = UserDefaults(f.defaults->filePath()).boolValue(StoreKeys::iCloudSyncEnabled.key) == true;
        };
        f.controller->enableICloudSyncAndRelaunch();
        EXPECT_TRUE(storedBeforeLaunch) << "on disk before the relaunch starts";
        ASSERT_EQ(f.launcher.launches.size(), 1u);
        EXPECT_EQ(f.launcher.launches[0].program, QStringLiteral("/bin/sh"));
        EXPECT_EQ(f.launcher.launches[0].arguments,
                  (QStringList{QStringLiteral("-c"), PersistenceController::relaunchScript(), QStringLiteral("sh"), path,
                               QString::number(QCoreApplication::applicationPid())}));

        f.scheduler.advance(std::chrono::milliseconds(99));
        EXPECT_EQ(f.terminations, 0);
        f.scheduler.advance(std::chrono::milliseconds(1));
        EXPECT_EQ(f.terminations, 1);
    }
}

TEST(Relaunch, TheScriptWaitsForTheOldProcessAndRunsThePathLiterally)
{
    // A program at a path no shell would take literally; it records that it ran.
    const QString folder = test::testHome() + QStringLiteral("/My Apps/quill\"mark $(touch pwned) `id`;'x'");
    QDir().mkpath(folder);
    const QString program = folder + QStringLiteral("/quillmark");
    const QString marker = test::testHome() + QStringLiteral("/relaunched");
    {
        QFile file(program);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QStringLiteral("#!/bin/sh\ntouch '%1'\n").arg(marker).toUtf8());
    }
    QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    QProcess old;
    old.start(QStringLiteral("sleep"), {QStringLiteral("60")});
    ASSERT_TRUE(old.waitForStarted());
    QProcess relaunch;
    relaunch.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), PersistenceController::relaunchScript(), QStringLiteral("sh"), program,
                                               QString::number(old.processId())});
    ASSERT_TRUE(relaunch.waitForStarted());
    // Still waiting a good while after its first second, for as long as the old process lives.
    EXPECT_FALSE(relaunch.waitForFinished(2500));
    EXPECT_FALSE(QFileInfo::exists(marker));

    old.kill();
    old.waitForFinished();
    ASSERT_TRUE(relaunch.waitForFinished(15000));
    EXPECT_TRUE(QFileInfo::exists(marker));
    EXPECT_FALSE(QFileInfo::exists(folder + QStringLiteral("/pwned")));
    EXPECT_FALSE(QFileInfo::exists(QStringLiteral("pwned")));
}

TEST(SyncStatus, ASaveFailureStaysUntilASaveSucceedsWhateverTheMirrorReports)
{
    ControllerFixture f;
    f.addSnippet(QStringLiteral("pending"));
    test::refuseWrites(f.storePath, QStringLiteral("SnippetEntity"));
    f.controller->save();
    ASSERT_TRUE(f.controller->syncError());
    const StoreError saveFailure = *f.controller->syncError();

    f.controller->handleCloudKitEvent(userInfo(CloudEvent::exportType, ended));
    QCoreApplication::processEvents();
    EXPECT_EQ(f.controller->syncError(), saveFailure) << "a clean sync says nothing about unsaved edits";
    EXPECT_EQ(f.controller->lastSyncDate(), ended);

    // A mirror failure meanwhile is shown; once the mirror is well again the save failure is back.
    f.controller->handleCloudKitEvent(userInfo(CloudEvent::import, ended, network));
    QCoreApplication::processEvents();
    EXPECT_EQ(f.controller->syncError(), network);
    f.controller->handleCloudKitEvent(userInfo(CloudEvent::import, ended));
    QCoreApplication::processEvents();
    EXPECT_EQ(f.controller->syncError(), saveFailure);

    test::allowWrites(f.storePath, QStringLiteral("SnippetEntity"));
    f.controller->save();
    EXPECT_FALSE(f.controller->syncError()) << "the edits are stored now";

    // A mirror error is not cleared by a save.
    f.controller->handleCloudKitEvent(userInfo(CloudEvent::exportType, ended, network));
    QCoreApplication::processEvents();
    f.addSnippet(QStringLiteral("more"));
    f.controller->save();
    EXPECT_EQ(f.controller->syncError(), network);
}

} // namespace
