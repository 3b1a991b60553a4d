#include "BackupPageFixture.h"
#include "support/TestEnvironment.h"

#include "Settings/BackupFolderBookmark.h"
#include "Settings/SettingsKeys.h"
#include "Settings/SyncFolderRow.h"
#include "Store/SnippetEntity.h"
#include "Store/StoreKeys.h"
#include "Store/StoreMirror.h"
#include "Store/ViewContext.h"
#include "Widgets/BusyIndicator.h"
#include "Widgets/SymbolGlyph.h"
#include "Widgets/TextStyle.h"
#include "Widgets/ToggleSwitch.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <sqlite3.h>

using namespace quillmark;
using quillmark::test::BackupPageFixture;
using quillmark::test::waitUntil;

namespace {

const QString kFolderKey = SettingsKeys::backupFolderBookmark.key;
const QString kDateKey = SettingsKeys::lastBackupDate.key;

void chooseFolderInPreferences(BackupPageFixture& f, const QString& path)
{
    f.defaults->setBytes(kFolderKey, QFile::encodeName(path));
}

bool shows(const QWidget* widget)
{
    return widget && widget->isVisibleTo(widget->window());
}

struct ButtonState {
    bool enabled;
    bool spinning;
    QString text;
};

ButtonState stateOf(const BackupPageFixture& f, const char* button)
{
    auto* b = f.child<QPushButton>(button);
    auto* spinner = f.child<BusyIndicator>((std::string(button) + "Spinner").c_str());
    return {b->isEnabled(), shows(spinner), b->text()};
}

// What the status row's text shows of a message: a success's check mark is the symbol before it,
// and is not said twice.
QString besideItsSymbol(const QString& message)
{
    return message.startsWith(QStringLiteral("✓ ")) ? message.mid(2) : message;
}

TEST(BackupSyncSettingsView, WithoutAFolderTheBackupCannotBeStarted)
{
    struct Case {
        const char* name;
        std::function<void(BackupPageFixture&)> prepare;
        QString folder;
        bool showsDate;
        bool canBackUp;
    };
    const std::vector<Case> cases{
        {"never chosen, with a date left behind", [](BackupPageFixture& f) { f.defaults->setDate(kDateKey, f.clock.now()); }, "Not set", false, false},
        {"a folder that is gone",
         [](BackupPageFixture& f) {
             chooseFolderInPreferences(f, f.backups + QStringLiteral("/gone"));
             f.defaults->setDate(kDateKey, f.clock.now());
         },
         "Not set", true, false},
        {"a folder that is there", [](BackupPageFixture& f) { chooseFolderInPreferences(f, f.backups); }, "~/Backups", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BackupPageFixture f;
        c.prepare(f);
        f.open();
        EXPECT_EQ(f.text("folderText"), c.folder);
        if (c.showsDate)
            EXPECT_EQ(f.text("lastBackupText"), QStringLiteral("Jan 15, 2026, 12:00\u202fPM")) << "UTC zone in the tests";
        else
            EXPECT_EQ(f.text("lastBackupText"), QStringLiteral("Never"));
        EXPECT_EQ(f.child<QPushButton>("backUpButton")->isEnabled(), c.canBackUp);
        EXPECT_TRUE(f.child<QPushButton>("restoreButton")->isEnabled());
        EXPECT_FALSE(shows(f.child<QWidget>("statusRow")));
        EXPECT_EQ(f.defaults->contains(kFolderKey), c.folder != "Not set" || c.showsDate) << "the stored bytes stay";
    }
}

TEST(BackupSyncSettingsView, BackUpNowShowsItsProgressAndThenItsOutcome)
{
    struct Case {
        const char* name;
        BackupResult<QString> result;
        QString message;
        bool success;
    };
    const std::vector<Case> cases{
        {"written", QStringLiteral("/somewhere/Backups/Quillmark-Backup-2026-01-15.json"), "✓ Saved to Quillmark-Backup-2026-01-15.json", true},
        {"refused", BackupError(BackupError::Code::writeFailed, QStringLiteral("“Quillmark-Backup-2026-01-15.json” could not be written. No space left on device")),
         "Export failed: “Quillmark-Backup-2026-01-15.json” could not be written. No space left on device", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BackupPageFixture f;
        chooseFolderInPreferences(f, f.backups);
        BackupSyncSettingsView& page = f.open();
        // A message from before goes when the backup starts.
        f.restore.answer(BackupError(BackupError::Code::readFailed, QStringLiteral("earlier")));
        page.restoreFromFile(QStringLiteral("/x.json"));
        ASSERT_TRUE(waitUntil([&] { return page.backupStatusMessage().has_value(); }));

        f.child<QPushButton>("backUpButton")->click();
        ASSERT_TRUE(waitUntil([&] { return f.backup.calls() == 1; }));
        EXPECT_EQ(f.backup.lastArgument(), f.backups);
        EXPECT_TRUE(page.isBackingUp());
        const ButtonState busy = stateOf(f, "backUpButton");
        EXPECT_FALSE(busy.enabled);
        EXPECT_TRUE(busy.spinning);
        EXPECT_EQ(busy.text, QString());
        EXPECT_FALSE(shows(f.child<QWidget>("statusRow")));
        EXPECT_TRUE(stateOf(f, "restoreButton").enabled) << "a restore may run beside it";
        f.child<QPushButton>("backUpButton")->click();

        f.clock.advance(5000);
        f.backup.answer(c.result);
        ASSERT_TRUE(waitUntil([&] { return !page.isBackingUp(); }));
        EXPECT_EQ(f.backup.calls(), 1) << "a click while busy starts nothing";
        const ButtonState idle = stateOf(f, "backUpButton");
        EXPECT_TRUE(idle.enabled);
        EXPECT_FALSE(idle.spinning);
        EXPECT_EQ(idle.text, QStringLiteral("Back Up Now"));
        EXPECT_TRUE(shows(f.child<QWidget>("statusRow")));
        EXPECT_EQ(page.backupStatusMessage().value_or(QString()), c.message);
        EXPECT_EQ(f.text("statusText"), besideItsSymbol(c.message));
        if (c.success) {
            EXPECT_EQ(f.defaults->dateValue(kDateKey), f.clock.now());
            EXPECT_EQ(f.text("lastBackupText"), QStringLiteral("Jan 15, 2026, 12:00\u202fPM"));
        } else {
            EXPECT_FALSE(f.defaults->contains(kDateKey));
            EXPECT_EQ(f.text("lastBackupText"), QStringLiteral("Never"));
        }
    }
}

TEST(BackupSyncSettingsView, ARestoreReportsWhatItDidInOneLine)
{
    struct Case {
        BackupResult<RestoreResult> result;
        QString message;
    };
    const std::vector<Case> cases{
        {RestoreResult{1, 3, true}, "✓ 1 snippet added, 3 already existed, settings restored"},
        {RestoreResult{2, 0, false}, "✓ 2 snippets added"},
        {RestoreResult{0, 1, false}, "✓ 1 already existed"},
        {RestoreResult{0, 0, true}, "✓ settings restored"},
        {RestoreResult{0, 0, false}, "✓ Nothing new to restore"},
        {RestoreResult{0, 2, false, 1}, "✓ 2 already existed (1 is in Recently Deleted)"},
        {RestoreResult{0, 3, false, 3}, "✓ 3 already existed (3 are in Recently Deleted)"},
        {RestoreResult{0, 0, false, 0, 1}, "✓ 1 left out (its abbreviation can never be typed)"},
        {RestoreResult{2, 1, true, 1, 2, 2},
         "✓ 2 snippets added, 1 already existed (1 is in Recently Deleted), 2 left out (their abbreviations can never be "
         "typed), 2 bodies shortened to 1 MB, settings restored"},
        {BackupError(BackupError::Code::notABackup, QStringLiteral("The file is not a valid backup: “snippets” is missing.")),
         "Restore failed: The file is not a valid backup: “snippets” is missing."},
    };
    BackupPageFixture f;
    BackupSyncSettingsView& page = f.open();
    for (const Case& c : cases) {
        f.restore.answer(c.result);
        page.restoreFromFile(QStringLiteral("/backups/b.json"));
        ASSERT_TRUE(waitUntil([&] { return !page.isRestoring(); }));
        EXPECT_EQ(page.backupStatusMessage().value_or(QString()), c.message);
        EXPECT_EQ(f.text("statusText"), besideItsSymbol(c.message));
        f.restore.reset();
    }
}

TEST(BackupSyncSettingsView, TheStatusSymbolFollowsTheCheckMark)
{
    BackupPageFixture f;
    BackupSyncSettingsView& page = f.open();
    QWidget* row = f.child<QWidget>("statusRow");
    const QPalette palette = page.palette();
    const std::vector<std::tuple<BackupResult<RestoreResult>, QString, QColor>> cases{
        {RestoreResult{1, 0, false}, QStringLiteral("checkmark.circle.fill"), TextStyle::green(palette)},
        {BackupError(BackupError::Code::readFailed, QStringLiteral("gone")), QStringLiteral("exclamationmark.triangle.fill"),
         TextStyle::orange(palette)},
    };
    for (const auto& [result, symbol, color] : cases) {
        f.restore.answer(result);
        page.restoreFromFile(QStringLiteral("/b.json"));
        ASSERT_TRUE(waitUntil([&] { return !page.isRestoring(); }));
        const auto* shown = row->findChild<SymbolGlyph*>();
        ASSERT_NE(shown, nullptr);
        EXPECT_EQ(shown->symbol(), symbol);
        EXPECT_EQ(shown->color(), color);
        f.restore.reset();
    }
}

TEST(BackupSyncSettingsView, BackupAndRestoreRunSideBySideAndTheLastToFinishIsShown)
{
    BackupPageFixture f;
    chooseFolderInPreferences(f, f.backups);
    BackupSyncSettingsView& page = f.open();

    page.backUpNow();
    page.restoreFromFile(QStringLiteral("/b.json"));
    ASSERT_TRUE(waitUntil([&] { return f.backup.calls() == 1 && f.restore.calls() == 1; }));
    EXPECT_TRUE(stateOf(f, "backUpButton").spinning);
    const ButtonState restoring = stateOf(f, "restoreButton");
    EXPECT_TRUE(restoring.spinning);
    EXPECT_FALSE(restoring.enabled);

    f.restore.answer(RestoreResult{2, 0, false});
    ASSERT_TRUE(waitUntil([&] { return !page.isRestoring(); }));
    EXPECT_EQ(f.text("statusText"), QStringLiteral("2 snippets added"));
    EXPECT_TRUE(page.isBackingUp());
    EXPECT_EQ(stateOf(f, "restoreButton").text, QStringLiteral("Choose File…"));

    f.backup.answer(f.backups + QStringLiteral("/Quillmark-Backup-2026-01-15.json"));
    ASSERT_TRUE(waitUntil([&] { return !page.isBackingUp(); }));
    EXPECT_EQ(f.text("statusText"), QStringLiteral("Saved to Quillmark-Backup-2026-01-15.json"));
}

TEST(BackupSyncSettingsView, AnOutcomeThatArrivesAfterThePageIsGoneIsDropped)
{
    BackupPageFixture f;
    chooseFolderInPreferences(f, f.backups);
    f.open().backUpNow();
    ASSERT_TRUE(waitUntil([&] { return f.backup.calls() == 1; }));
    f.host.window.reset();
    f.page = nullptr;
    f.backup.answer(f.backups + QStringLiteral("/Quillmark-Backup-2026-01-15.json"));
    QTest::qWait(50);
    EXPECT_FALSE(f.defaults->contains(kDateKey));
}

TEST(BackupSyncSettingsView, TheSyncStatusRowShowsTheFirstRuleThatHolds)
{
    const StoreError error(StoreError::cloudDomain, int(CloudErrorCode::networkFailure), QStringLiteral("The network connection was lost."));
    struct Case {
        const char* name;
        bool enabled;
        bool syncing;
        bool failed;
        QString text;
        std::optional<QString> symbol; // none: the spinner
    };
    const std::vector<Case> cases{
        {"syncing, with an error too", true, true, true, "Syncing…", std::nullopt},
        {"an error, sync off", false, false, true, "Sync error: The network connection was lost.", QStringLiteral("exclamationmark.icloud.fill")},
        {"on", true, false, false, "Snippets are synced via the sync folder.", QStringLiteral("checkmark.icloud.fill")},
        {"off", false, false, false, "Folder sync is off. Snippets stored locally only.", QStringLiteral("xmark.icloud")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BackupPageFixture f;
        f.defaults->setBool(StoreKeys::iCloudSyncEnabled.key, c.enabled);
        f.open();
        if (c.failed)
            f.persistence->setSyncError(error);
        if (c.syncing)
            f.reportEvent(CloudEvent::import, false);
        QWidget* row = f.child<QWidget>("syncStatusRow");
        EXPECT_EQ(f.text("syncStatusText"), c.text);
        const auto* symbol = row->findChild<SymbolGlyph*>();
        const auto* spinner = row->findChild<BusyIndicator*>();
        EXPECT_EQ(shows(spinner), !c.symbol.has_value());
        if (c.symbol) {
            EXPECT_TRUE(shows(symbol));
            EXPECT_EQ(symbol->symbol(), *c.symbol);
        }
        EXPECT_EQ(f.child<ToggleSwitch>("syncSwitch")->isChecked(), c.enabled);
        EXPECT_EQ(shows(f.child<QWidget>("lastSyncedRow")), c.enabled);
        EXPECT_EQ(f.child<QToolButton>("refreshButton")->isEnabled(), !c.syncing);

        if (c.syncing) {
            // Once the work ends the error line comes back, if the error is still set.
            f.reportEvent(CloudEvent::import, true, error);
            EXPECT_EQ(f.text("syncStatusText"), QStringLiteral("Sync error: The network connection was lost."));
            EXPECT_TRUE(f.child<QToolButton>("refreshButton")->isEnabled());
        }
    }
}

TEST(BackupSyncSettingsView, TheLastSyncTimeIsLive)
{
    BackupPageFixture f;
    f.defaults->setBool(StoreKeys::iCloudSyncEnabled.key, true);
    f.open();
    EXPECT_EQ(f.text("lastSyncedText"), QStringLiteral("Not yet synced this session"));

    f.reportEvent(CloudEvent::exportType, true);
    EXPECT_EQ(f.text("lastSyncedText"), QStringLiteral("Last synced 0 sec ago"));
    f.clock.advance(125'000);
    EXPECT_TRUE(waitUntil([&] { return f.text("lastSyncedText") == QStringLiteral("Last synced 2 min, 5 sec ago"); }, 3000))
        << f.text("lastSyncedText").toStdString();
}

TEST(BackupSyncSettingsView, TurningSyncOnRelaunchesUnlessItIsTurnedOffWithinThreeTenths)
{
    {
        SCOPED_TRACE("on");
        BackupPageFixture f;
        f.open();
        f.child<ToggleSwitch>("syncSwitch")->click();
        EXPECT_TRUE(f.defaults->boolValue(StoreKeys::iCloudSyncEnabled.key).value_or(false));
        EXPECT_EQ(f.text("syncStatusText"), QStringLiteral("Snippets are synced via the sync folder."));
        EXPECT_TRUE(shows(f.child<QWidget>("lastSyncedRow")));
        EXPECT_TRUE(shows(f.child<QWidget>("syncFolderRow")));
        f.scheduler.advance(std::chrono::milliseconds(299));
        EXPECT_TRUE(f.launcher.launches.empty());
        f.scheduler.advance(std::chrono::milliseconds(1));
        EXPECT_EQ(f.launcher.launches.size(), 1u);
    }
    {
        SCOPED_TRACE("on and off again");
        BackupPageFixture f;
        f.open();
        auto* toggle = f.child<ToggleSwitch>("syncSwitch");
        toggle->click();
        f.scheduler.advance(std::chrono::milliseconds(200));
        toggle->click();
        f.scheduler.advance(std::chrono::milliseconds(2000));
        EXPECT_TRUE(f.launcher.launches.empty());
        EXPECT_EQ(f.defaults->boolValue(StoreKeys::iCloudSyncEnabled.key), std::optional<bool>(false));
        EXPECT_EQ(f.text("syncStatusText"), QStringLiteral("Folder sync is off. Snippets stored locally only."));
        EXPECT_FALSE(shows(f.child<QWidget>("lastSyncedRow")));
        EXPECT_FALSE(shows(f.child<QWidget>("syncFolderRow")));
    }
    {
        SCOPED_TRACE("on, then the page goes");
        BackupPageFixture f;
        f.open();
        f.child<ToggleSwitch>("syncSwitch")->click();
        f.host.window.reset();
        f.page = nullptr;
        f.scheduler.advance(std::chrono::milliseconds(300));
        EXPECT_EQ(f.launcher.launches.size(), 1u) << "leaving the page does not call the relaunch off";
    }
}

TEST(BackupSyncSettingsView, RefreshReadsWhatTheStoreFileHoldsNow)
{
    BackupPageFixture f;
    f.defaults->setBool(StoreKeys::iCloudSyncEnabled.key, true);
    SnippetEntity* snippet = f.persistence->viewContext().insertSnippet();
    snippet->setAbbreviation(QStringLiteral("before"));
    f.persistence->save();
    f.open();

    // Another writer of the file, as the mirror's imports are.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(f.persistence->viewContext().storePath().toUtf8().constData(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, "UPDATE SnippetEntity SET abbreviation = 'after'", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);

    f.child<QToolButton>("refreshButton")->click();
    EXPECT_EQ(snippet->abbreviation(), std::optional<QString>(QStringLiteral("before"))) << "it runs later on the context's queue";
    EXPECT_TRUE(waitUntil([&] { return snippet->abbreviation() == QStringLiteral("after"); }));
}

// The mirror as the page reaches it through the store controller.
class PageMirror final : public StoreMirror {
public:
    void synchronizeNow() override { ++looks; }
    int looks = 0;
};

TEST(BackupSyncSettingsView, RefreshAlsoLooksAtTheSyncFolderAndARenamedComputerIsTold)
{
    BackupPageFixture f;
    f.defaults->setBool(StoreKeys::iCloudSyncEnabled.key, true);
    PageMirror* mirror = nullptr;
    f.seed.reset();
    f.persistence.reset();
    f.persistence = std::make_unique<PersistenceController>(PersistenceController::Dependencies{
        .storePath = f.storePath,
        .clock = f.clock,
        .defaults = *f.defaults,
        .scheduler = f.scheduler,
        .launcher = f.launcher,
        .applicationPath = QStringLiteral("/opt/Quillmark/bin/quillmark"),
        .terminate = [] {},
        .writeLogLine = [](const QString&) {},
        .makeMirror = [&mirror](PersistenceController&) -> std::unique_ptr<StoreMirror> {
            auto made = std::make_unique<PageMirror>();
            mirror = made.get();
            return made;
        },
    });
    ASSERT_TRUE(mirror);
    f.open();
    EXPECT_FALSE(shows(f.child<QWidget>("syncNoticeRow")));

    f.child<QToolButton>("refreshButton")->click();
    EXPECT_EQ(mirror->looks, 1) << "a failed export or import is tried again at once";

    emit mirror->deviceRenewed();
    EXPECT_TRUE(waitUntil([&] { return shows(f.child<QWidget>("syncNoticeRow")); }));
    EXPECT_EQ(f.text("syncNoticeText"), QStringLiteral("Another computer was syncing under this one’s name, so this one now has a name of its own."))
        << "that nothing was lost is not known yet";
    EXPECT_EQ(f.text("syncStatusText"), QStringLiteral("Snippets are synced via the sync folder.")) << "the status line keeps its rules";

    emit mirror->deviceRenewalCompleted();
    EXPECT_TRUE(waitUntil([&] { return f.text("syncNoticeText").endsWith(QStringLiteral(" Nothing was lost.")); }));
    EXPECT_EQ(f.text("syncNoticeText"),
              QStringLiteral("Another computer was syncing under this one’s name, so this one now has a name of its own. Nothing was lost."));
    emit mirror->deviceRenewed();
    EXPECT_TRUE(waitUntil([&] { return !f.text("syncNoticeText").endsWith(QStringLiteral(" Nothing was lost.")); }))
        << "a second move is not seen through yet";
}

TEST(BackupSyncSettingsView, ChoosingAFolderStoresItsPath)
{
    BackupPageFixture f;
    f.open();
    const QString chosen = f.backups + QStringLiteral("/Chosen");
    QDir().mkpath(chosen);

    f.child<QPushButton>("chooseFolderButton")->click();
    QFileDialog* dialog = f.page->openDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->fileMode(), QFileDialog::Directory);
    EXPECT_TRUE(dialog->testOption(QFileDialog::ShowDirsOnly));
    EXPECT_EQ(dialog->labelText(QFileDialog::Accept), QStringLiteral("Choose"));
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Select a folder for Quillmark backups"));
    f.child<QPushButton>("chooseFolderButton")->click();
    EXPECT_EQ(f.page->findChildren<QFileDialog*>().size(), 1) << "a second click brings the open dialog forward";

    emit dialog->fileSelected(chosen);
    EXPECT_EQ(f.defaults->bytesValue(kFolderKey), std::optional<QByteArray>(QFile::encodeName(chosen)));
    EXPECT_EQ(f.text("folderText"), QStringLiteral("~/Backups/Chosen"));
    EXPECT_TRUE(f.child<QPushButton>("backUpButton")->isEnabled());
    dialog->reject();
    EXPECT_EQ(f.page->openDialog(), nullptr);

    // A folder that cannot take backups is not taken; the earlier one stays.
    f.child<QPushButton>("chooseFolderButton")->click();
    ASSERT_NE(f.page->openDialog(), nullptr);
    emit f.page->openDialog()->fileSelected(f.backups + QStringLiteral("/missing"));
    EXPECT_EQ(f.defaults->bytesValue(kFolderKey), std::optional<QByteArray>(QFile::encodeName(chosen)));
    EXPECT_EQ(f.text("folderText"), QStringLiteral("~/Backups/Chosen"));
}

// The program may be started from anywhere; a chooser that opens in that working directory sends
// the user looking for their home.
TEST(BackupSyncSettingsView, EveryChooserStartsInTheFolderAlreadyChosenOrElseInTheHome)
{
    const QString started = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(QStringLiteral("/")));
    struct Case {
        const char* name;
        bool folderChosen;
    };
    for (const Case c : {Case{"nothing chosen yet", false}, Case{"a folder chosen", true}}) {
        SCOPED_TRACE(c.name);
        BackupPageFixture f;
        f.defaults->setBool(StoreKeys::iCloudSyncEnabled.key, true);
        const QString chosen = f.backups + QStringLiteral("/Chosen");
        if (c.folderChosen) {
            QDir().mkpath(chosen);
            f.defaults->setBytes(kFolderKey, QFile::encodeName(chosen));
            f.defaults->setString(StoreKeys::syncFolderPath.key, chosen);
        }
        BackupSyncSettingsView& page = f.open();
        const QString expected = c.folderChosen ? chosen : QDir::homePath();
        ASSERT_NE(QDir::homePath(), QDir::currentPath());

        f.child<QPushButton>("chooseFolderButton")->click();
        ASSERT_NE(page.openDialog(), nullptr);
        EXPECT_EQ(page.openDialog()->directory().absolutePath(), expected) << "the backup folder's chooser";
        page.openDialog()->reject();

        f.child<QPushButton>("restoreButton")->click();
        ASSERT_NE(page.openDialog(), nullptr);
        EXPECT_EQ(page.openDialog()->directory().absolutePath(), expected) << "the restore's chooser";
        page.openDialog()->reject();

        auto* syncRow = page.findChild<SyncFolderRow*>();
        ASSERT_NE(syncRow, nullptr);
        syncRow->chooseFolder();
        ASSERT_TRUE(waitUntil([&] { return syncRow->openDialog() != nullptr; }));
        EXPECT_EQ(syncRow->openDialog()->directory().absolutePath(), expected) << "the sync folder's chooser";
        syncRow->openDialog()->reject();
    }
    QDir::setCurrent(started);
}

TEST(BackupSyncSettingsView, TheRestoreAsksForOneJsonFile)
{
    BackupPageFixture f;
    BackupSyncSettingsView& page = f.open();
    f.child<QPushButton>("restoreButton")->click();
    QFileDialog* dialog = page.openDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->fileMode(), QFileDialog::ExistingFile);
    EXPECT_EQ(dialog->mimeTypeFilters(), QStringList{QStringLiteral("application/json")});

    f.restore.answer(RestoreResult{1, 0, false});
    emit dialog->fileSelected(QStringLiteral("/media/usb/Quillmark-Backup-2026-01-01.json"));
    ASSERT_TRUE(waitUntil([&] { return f.restore.calls() == 1 && !page.isRestoring(); }));
    EXPECT_EQ(f.restore.lastArgument(), QStringLiteral("/media/usb/Quillmark-Backup-2026-01-01.json"));
    EXPECT_EQ(f.text("statusText"), QStringLiteral("1 snippet added"));
}

TEST(BackupFolderBookmark, OnlyAFolderThatCanTakeBackupsIsKept)
{
    const QString home = test::testHome();
    QDir().mkpath(home + QStringLiteral("/ok"));
    QFile file(home + QStringLiteral("/file"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    EXPECT_EQ(BackupFolderBookmark::make(home + QStringLiteral("/ok/")), std::optional(QFile::encodeName(home + QStringLiteral("/ok"))));
    EXPECT_EQ(BackupFolderBookmark::resolve(QFile::encodeName(home + QStringLiteral("/ok"))), std::optional(home + QStringLiteral("/ok")));
    for (const QString& path : {home + QStringLiteral("/missing"), home + QStringLiteral("/file"), QStringLiteral("ok"), QString()}) {
        EXPECT_EQ(BackupFolderBookmark::make(path), std::nullopt) << path.toStdString();
        EXPECT_EQ(BackupFolderBookmark::resolve(QFile::encodeName(path)), std::nullopt) << path.toStdString();
    }
    EXPECT_EQ(BackupFolderBookmark::displayPath(QDir::homePath()), QStringLiteral("~"));
    EXPECT_EQ(BackupFolderBookmark::displayPath(QDir::homePath() + QStringLiteral("x/y")), QDir::homePath() + QStringLiteral("x/y"))
        << "only whole folder names";
    EXPECT_EQ(BackupFolderBookmark::displayPath(QStringLiteral("/media/usb")), QStringLiteral("/media/usb"));
}

TEST(BackupSyncSettingsView, Screenshots)
{
    const StoreError error(StoreError::cloudDomain, int(CloudErrorCode::quotaExceeded), QStringLiteral("Your storage is full."));
    for (bool dark : {false, true}) {
        std::optional<test::DarkPalette> palette;
        if (dark)
            palette.emplace();
        const QString suffix = dark ? QStringLiteral("-dark") : QStringLiteral("-light");
        {
            BackupPageFixture f;
            f.open();
            f.screenshot(QStringLiteral("backup-sync-page-empty") + suffix);
        }
        {
            BackupPageFixture f;
            f.defaults->setBool(StoreKeys::iCloudSyncEnabled.key, true);
            chooseFolderInPreferences(f, f.backups);
            BackupSyncSettingsView& page = f.open();
            f.reportEvent(CloudEvent::import, true);
            f.backup.answer(f.backups + QStringLiteral("/Quillmark-Backup-2026-01-15.json"));
            page.backUpNow();
            ASSERT_TRUE(waitUntil([&] { return page.lastBackupDate().has_value(); }));
            f.screenshot(QStringLiteral("backup-sync-page-backed-up") + suffix);
        }
        {
            BackupPageFixture f;
            chooseFolderInPreferences(f, f.backups + QStringLiteral("/a/very/long/path/to/a/folder/on/an/external/drive/for/backups"));
            QDir().mkpath(f.backups + QStringLiteral("/a/very/long/path/to/a/folder/on/an/external/drive/for/backups"));
            BackupSyncSettingsView& page = f.open();
            f.persistence->setSyncError(error);
            f.restore.answer(BackupError(BackupError::Code::notABackup,
                                         QStringLiteral("The file is not a valid backup: “snippets[3].isRichText” must be true or false.")));
            page.restoreFromFile(QStringLiteral("/b.json"));
            ASSERT_TRUE(waitUntil([&] { return page.backupStatusMessage().has_value(); }));
            f.screenshot(QStringLiteral("backup-sync-page-errors") + suffix);
        }
        {
            BackupPageFixture f;
            f.defaults->setBool(StoreKeys::iCloudSyncEnabled.key, true);
            chooseFolderInPreferences(f, f.backups);
            BackupSyncSettingsView& page = f.open();
            f.reportEvent(CloudEvent::import, false);
            page.backUpNow();
            page.restoreFromFile(QStringLiteral("/b.json"));
            ASSERT_TRUE(waitUntil([&] { return f.backup.calls() == 1 && f.restore.calls() == 1; }));
            f.screenshot(QStringLiteral("backup-sync-page-busy") + suffix);
        }
    }
}

} // namespace
