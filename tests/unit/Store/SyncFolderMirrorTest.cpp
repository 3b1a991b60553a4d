#include "StoreTestSupport.h"
#include "SyncDeviceFixture.h"
#include "support/TestEnvironment.h"

#include "Store/StoreKeys.h"
#include "Store/PersistenceController.h"
#include "Store/SyncCompactor.h"
#include "Store/SyncFolderLayout.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QCoreApplication>
#include <QProcess>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace quillmark;
using quillmark::test::SyncDevice;

namespace {

QString sharedFolder()
{
    return test::testHome() + QStringLiteral("/Shared/QuillmarkSync");
}

// Each device tells the other what it has, in both directions.
void exchange(SyncDevice& a, SyncDevice& b)
{
    a.mirror->exportNow();
    b.mirror->importNow();
    b.mirror->exportNow();
    a.mirror->importNow();
}

QStringList filesIn(const QString& folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

void writeRaw(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

struct TwoDevices : ::testing::Test {
    TwoDevices()
    {
        QDir().mkpath(QFileInfo(sharedFolder()).absolutePath());
        a.start();
        b.start();
        a.takeEvents();
        b.takeEvents();
    }
    SyncDevice a{QStringLiteral("a"), sharedFolder()};
    SyncDevice b{QStringLiteral("b"), sharedFolder()};
};

TEST_F(TwoDevices, CreateEditTrashAndDeletePropagate)
{
    CategoryEntity* work = a.addCategory(QStringLiteral("Work"));
    SnippetEntity* sig = a.addSnippet(QStringLiteral("sig"), work);
    sig->setTitle(QStringLiteral("Signature"));
    sig->setExpandedTextRTF(QByteArray("{\\rtf1 bold}"));
    sig->setIsRichText(true);
    a.save();
    QSignalSpy remote(b.mirror.get(), &StoreMirror::remoteChange);
    exchange(a, b);

    SnippetEntity* arrived = b.snippet(QStringLiteral("sig"));
    ASSERT_TRUE(arrived) << "merged into the running view context";
    EXPECT_EQ(arrived->id(), sig->id());
    EXPECT_EQ(arrived->title(), QStringLiteral("Signature"));
    EXPECT_EQ(arrived->expandedText(), QStringLiteral("body of sig"));
    EXPECT_EQ(arrived->expandedTextRTF(), QByteArray("{\\rtf1 bold}"));
    EXPECT_TRUE(arrived->isRichText());
    EXPECT_EQ(arrived->createdAt(), sig->createdAt());
    ASSERT_TRUE(arrived->category());
    EXPECT_EQ(arrived->category()->name(), QStringLiteral("Work"));
    EXPECT_EQ(remote.count(), 1);
    EXPECT_EQ(b.takeEvents(), (QStringList{"import started", "import finished"}));
    EXPECT_EQ(a.takeEvents(), (QStringList{"export started", "export finished"})) << "nothing of b's to read back";

    sig->setTitle(QStringLiteral("Sign-off"));
    a.save();
    exchange(a, b);
    EXPECT_EQ(arrived->title(), QStringLiteral("Sign-off"));

    a.clock.advance(1000);
    sig->setTrashedAt(a.clock.now());
    work->setTrashedAt(a.clock.now());
    a.save();
    exchange(a, b);
    EXPECT_EQ(arrived->trashedAt(), a.clock.now());
    EXPECT_EQ(arrived->category()->trashedAt(), a.clock.now());

    a.context->deleteObject(sig);
    a.context->deleteObject(work);
    a.save();
    exchange(a, b);
    EXPECT_TRUE(b.abbreviations().empty());
    EXPECT_FALSE(b.category(QStringLiteral("Work")));

    b.reopen();
    EXPECT_TRUE(b.abbreviations().empty()) << "the store file agrees with the context";
}

TEST_F(TwoDevices, ImportsAreWrittenToTheStoreFileAndSurviveARestartWithoutBeingSentBack)
{
    a.addSnippet(QStringLiteral("addr"));
    a.save();
    exchange(a, b);
    a.takeEvents();
    b.takeEvents();

    b.reopen();
    EXPECT_EQ(b.abbreviations(), std::vector<QString>{QStringLiteral("addr")});
    b.start();
    EXPECT_EQ(b.takeEvents(), (QStringList{"setup started", "setup finished"}))
        << "nothing read twice, nothing imported exported again";
    a.mirror->importNow();
    EXPECT_TRUE(a.takeEvents().isEmpty());
}

TEST_F(TwoDevices, EditsOfDifferentFieldsMerge)
{
    SnippetEntity* mine = a.addSnippet(QStringLiteral("hi"));
    a.save();
    exchange(a, b);
    SnippetEntity* theirs = b.snippet(QStringLiteral("hi"));
    ASSERT_TRUE(theirs);

    mine->setTitle(QStringLiteral("Greeting"));
    a.save();
    theirs->setExpandedText(QStringLiteral("Hello there"));
    b.save();
    a.mirror->exportNow();
    b.mirror->exportNow();
    a.mirror->importNow();
    b.mirror->importNow();

    for (SnippetEntity* s : {mine, theirs}) {
        EXPECT_EQ(s->title(), QStringLiteral("Greeting"));
        EXPECT_EQ(s->expandedText(), QStringLiteral("Hello there"));
    }
}

TEST_F(TwoDevices, TheSameFieldGoesToTheLaterClockUnderSkewedWallClocks)
{
    SnippetEntity* mine = a.addSnippet(QStringLiteral("x"));
    a.save();
    exchange(a, b);
    SnippetEntity* theirs = b.snippet(QStringLiteral("x"));
    ASSERT_TRUE(theirs);

    // a's wall clock runs an hour ahead of b's.
    a.clock.advance(3'600'000);

    // Concurrent edits: neither has seen the other's, so the later clock — a's — wins everywhere.
    mine->setTitle(QStringLiteral("a, concurrently"));
    a.save();
    b.clock.advance(60'000);
    theirs->setTitle(QStringLiteral("b, concurrently"));
    b.save();
    a.mirror->exportNow();
    b.mirror->exportNow();
    a.mirror->importNow();
    b.mirror->importNow();
    EXPECT_EQ(mine->title(), QStringLiteral("a, concurrently"));
    EXPECT_EQ(theirs->title(), QStringLiteral("a, concurrently"));

    // An edit made after reading a's wins although b's wall clock is still an hour behind.
    b.clock.advance(60'000);
    theirs->setTitle(QStringLiteral("b, after reading a"));
    b.save();
    exchange(b, a);
    EXPECT_EQ(mine->title(), QStringLiteral("b, after reading a"));
    EXPECT_EQ(theirs->title(), QStringLiteral("b, after reading a"));
}

TEST_F(TwoDevices, DeleteBeatsAConcurrentEditAndStaysFinal)
{
    SnippetEntity* mine = a.addSnippet(QStringLiteral("gone"));
    a.save();
    exchange(a, b);
    SnippetEntity* theirs = b.snippet(QStringLiteral("gone"));
    ASSERT_TRUE(theirs);

    a.context->deleteObject(mine);
    a.save();
    // b edits later by every clock, and keeps editing without saving.
    b.clock.advance(3'600'000);
    theirs->setTitle(QStringLiteral("edited on b"));
    b.save();
    theirs->setExpandedText(QStringLiteral("unsaved on b"));

    a.mirror->exportNow();
    b.mirror->exportNow();
    a.mirror->importNow();
    b.mirror->importNow();
    EXPECT_TRUE(a.abbreviations().empty()) << "b's edit does not bring it back";
    EXPECT_TRUE(b.abbreviations().empty()) << "the delete wins over b's saved and unsaved edits";
    EXPECT_TRUE(theirs->isDeleted());

    b.save();
    exchange(b, a);
    EXPECT_TRUE(a.abbreviations().empty());
}

TEST_F(TwoDevices, ASnippetArrivingBeforeItsCategoryJoinsItWhenItComes)
{
    CategoryEntity* work = a.addCategory(QStringLiteral("Work"));
    a.save();
    a.mirror->exportNow();
    a.addSnippet(QStringLiteral("memo"), work);
    a.save();
    a.mirror->exportNow();

    // The file sync delivers the second batch first.
    const QString first = a.ownFolder() + QStringLiteral("/batch-0000000000000001.json");
    const QString aside = test::testHome() + QStringLiteral("/in-transit.json");
    ASSERT_TRUE(QFile::rename(first, aside));
    b.mirror->importNow();
    SnippetEntity* memo = b.snippet(QStringLiteral("memo"));
    ASSERT_TRUE(memo);
    EXPECT_EQ(memo->category(), nullptr);

    // b saves in the meantime; what it exports must not take the snippet out of its category.
    b.addSnippet(QStringLiteral("other"));
    b.save();
    b.mirror->exportNow();
    a.mirror->importNow();
    ASSERT_TRUE(a.snippet(QStringLiteral("memo")));
    EXPECT_EQ(a.snippet(QStringLiteral("memo"))->category(), work);

    ASSERT_TRUE(QFile::rename(aside, first));
    b.mirror->importNow();
    ASSERT_TRUE(memo->category());
    EXPECT_EQ(memo->category()->name(), QStringLiteral("Work"));
    b.reopen();
    ASSERT_TRUE(b.snippet(QStringLiteral("memo"))->category());
}

TEST_F(TwoDevices, ACorruptBatchIsReportedPerFileAndTheRestApplied)
{
    for (const char* abbreviation : {"one", "two", "three"}) {
        a.addSnippet(QString::fromLatin1(abbreviation));
        a.save();
        a.mirror->exportNow();
    }
    writeRaw(a.ownFolder() + QStringLiteral("/batch-0000000000000002.json"), QByteArray("{\"format\":\"quillmark-sync\", trunc"));
    b.mirror->importNow();

    EXPECT_EQ(b.abbreviations(), (std::vector<QString>{QStringLiteral("one"), QStringLiteral("three")}));
    ASSERT_EQ(b.events.size(), 2u);
    const auto& error = b.events.back().error;
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code(), int(CloudErrorCode::partialFailure));
    ASSERT_EQ(error->partialErrorsByItemID().size(), 1u);
    EXPECT_EQ(error->partialErrorsByItemID()[0].first, a.deviceName + QStringLiteral("/batch-0000000000000002.json"));
    b.takeEvents();

    b.mirror->importNow();
    EXPECT_TRUE(b.takeEvents().isEmpty()) << "a damaged file is reported once";
}

TEST_F(TwoDevices, AnotherDevicesFilesAreNeverWrittenAndOnlyOurNamesAreRead)
{
    a.addSnippet(QStringLiteral("one"));
    a.save();
    a.mirror->exportNow();
    const QStringList before = filesIn(a.ownFolder());

    // What a file-sync engine or a stranger leaves around: temporary and conflict copies, a
    // folder that is no device's, and a device folder that is a link to somewhere else.
    writeRaw(a.ownFolder() + QStringLiteral("/.syncthing.batch-0000000000000002.json.tmp"), QByteArray("{}"));
    writeRaw(a.ownFolder() + QStringLiteral("/batch-0000000000000002.sync-conflict-20260101-120000-ABCDEFG.json"), QByteArray("{}"));
    QDir().mkpath(sharedFolder() + QStringLiteral("/../escape"));
    QDir().mkpath(sharedFolder() + QStringLiteral("/not-a-device"));
    const QString linked = sharedFolder() + QLatin1Char('/') + test::deviceName('e');
    ASSERT_TRUE(QFile::link(a.ownFolder(), linked));

    b.addSnippet(QStringLiteral("two"));
    b.save();
    b.mirror->exportNow();
    b.mirror->importNow();
    EXPECT_EQ(b.abbreviations(), (std::vector<QString>{QStringLiteral("one"), QStringLiteral("two")}));
    const auto& last = b.events.back();
    EXPECT_FALSE(last.error) << "nothing of the strangers was read";

    QStringList after = filesIn(a.ownFolder());
    after.removeAll(QStringLiteral(".syncthing.batch-0000000000000002.json.tmp"));
    after.removeAll(QStringLiteral("batch-0000000000000002.sync-conflict-20260101-120000-ABCDEFG.json"));
    EXPECT_EQ(after, before) << "b wrote nothing into a's folder";
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(b.ownFolder()).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
}

TEST(SyncFolderMirror, AMissingFolderIsReportedAndNotMadeWhereItsParentIsMissing)
{
    const QString unmounted = test::testHome() + QStringLiteral("/media/share/QuillmarkSync");
    SyncDevice a(QStringLiteral("a"), unmounted);
    a.start();
    EXPECT_EQ(a.takeEvents(), (QStringList{"setup started", "setup finished — 9"}));
    EXPECT_FALSE(QFileInfo::exists(unmounted));

    a.addSnippet(QStringLiteral("kept"));
    a.save();
    a.mirror->exportNow();
    EXPECT_EQ(a.takeEvents(), (QStringList{"export started", "export finished — 9"}));
    a.mirror->importNow();
    EXPECT_TRUE(a.takeEvents().isEmpty()) << "told once while it lasts";

    // The share comes back: the next look reads it and clears the state, the next export writes.
    QDir().mkpath(unmounted);
    a.mirror->importNow();
    EXPECT_EQ(a.takeEvents(), (QStringList{"import started", "import finished"}));
    a.mirror->exportNow();
    EXPECT_EQ(a.takeEvents(), (QStringList{"export started", "export finished"}));
    EXPECT_EQ(filesIn(a.ownFolder()), QStringList{QStringLiteral("batch-0000000000000001.json")});
}

TEST(SyncFolderMirror, TheDefaultFolderIsMadeAtSetupForTheUserOnly)
{
    SyncDevice a(QStringLiteral("a"), QStringLiteral("~/QuillmarkSync"));
    a.start();
    EXPECT_EQ(a.takeEvents(), (QStringList{"setup started", "setup finished"}));
    for (const QString& folder : {QDir::homePath() + QStringLiteral("/QuillmarkSync"), a.ownFolder()}) {
        struct stat info {};
        ASSERT_EQ(::stat(QFile::encodeName(folder).constData(), &info), 0) << folder.toStdString();
        EXPECT_EQ(info.st_mode & 0777, 0700u) << folder.toStdString();
    }
}

TEST_F(TwoDevices, OwnFolderRemovedIsReportedAndWrittenAgainAsASnapshot)
{
    a.addSnippet(QStringLiteral("one"));
    a.save();
    exchange(a, b);
    a.takeEvents();
    b.takeEvents();

    ASSERT_TRUE(QDir(a.ownFolder()).removeRecursively());
    a.addSnippet(QStringLiteral("two"));
    a.save();
    a.mirror->exportNow();
    EXPECT_EQ(a.takeEvents(), (QStringList{"export started", "export finished — 26", "export started", "export finished"}));
    EXPECT_EQ(filesIn(a.ownFolder()), QStringList{QStringLiteral("snapshot-0000000000000002.json")});

    // b had read batch 1; batch 2 never existed as a batch: it reads the snapshot instead.
    b.mirror->importNow();
    EXPECT_EQ(b.takeEvents(), (QStringList{"import started", "import finished — 21", "import started", "import finished"}));
    EXPECT_EQ(b.abbreviations(), (std::vector<QString>{QStringLiteral("one"), QStringLiteral("two")}));
}

TEST_F(TwoDevices, CompactionReplacesTheBatchesAndEveryReaderEndsEqual)
{
    SnippetEntity* counter = a.addSnippet(QStringLiteral("n"));
    a.save();
    exchange(a, b);
    b.takeEvents();
    // Batch 1 went out with the exchange; this makes one more than a folder may gather.
    for (int i = 0; i < SyncCompactor::batchLimit; ++i) {
        counter->setTitle(QString::number(i));
        a.save();
        a.mirror->exportNow();
    }
    const QStringList files = filesIn(a.ownFolder());
    EXPECT_EQ(files, QStringList{QStringLiteral("snapshot-%1.json").arg(SyncCompactor::batchLimit + 1, 16, 10, QLatin1Char('0'))});

    b.mirror->importNow();
    EXPECT_EQ(b.takeEvents(), (QStringList{"import started", "import finished — 21", "import started", "import finished"}));
    EXPECT_EQ(b.snippet(QStringLiteral("n"))->title(), QString::number(SyncCompactor::batchLimit - 1));

    SyncDevice c(QStringLiteral("c"), sharedFolder());
    c.start();
    EXPECT_EQ(c.takeEvents().filter(QStringLiteral("— ")), QStringList()) << "a new device reads the snapshot without error";
    ASSERT_TRUE(c.snippet(QStringLiteral("n")));
    EXPECT_EQ(c.snippet(QStringLiteral("n"))->title(), QString::number(SyncCompactor::batchLimit - 1));
}

TEST_F(TwoDevices, UnsavedEditsWinAndAnImportIsNotASave)
{
    SnippetEntity* mine = a.addSnippet(QStringLiteral("x"));
    a.save();
    exchange(a, b);
    SnippetEntity* theirs = b.snippet(QStringLiteral("x"));
    ASSERT_TRUE(theirs);

    theirs->setTitle(QStringLiteral("b typing"));
    mine->setTitle(QStringLiteral("a saved"));
    mine->setExpandedText(QStringLiteral("a body"));
    a.save();
    QSignalSpy saves(b.context.get(), &ViewContext::didSave);
    a.mirror->exportNow();
    b.mirror->importNow();
    EXPECT_EQ(theirs->title(), QStringLiteral("b typing"));
    EXPECT_EQ(theirs->expandedText(), QStringLiteral("a body"));
    EXPECT_TRUE(b.context->hasChanges());
    EXPECT_EQ(saves.count(), 0);

    b.save();
    exchange(b, a);
    EXPECT_EQ(mine->title(), QStringLiteral("b typing")) << "saved after a's: the later write";
    EXPECT_EQ(mine->expandedText(), QStringLiteral("a body"));
}

TEST_F(TwoDevices, ExportsFollowSavesAfterAShortDelayAndStopWhenSyncIsSwitchedOff)
{
    a.addSnippet(QStringLiteral("one"));
    a.save();
    a.addSnippet(QStringLiteral("two"));
    a.save();
    a.scheduler.advance(SyncFolderMirror::exportDelay - std::chrono::milliseconds(1));
    EXPECT_TRUE(filesIn(a.ownFolder()).isEmpty());
    a.scheduler.advance(std::chrono::milliseconds(1));
    EXPECT_EQ(filesIn(a.ownFolder()), QStringList{QStringLiteral("batch-0000000000000001.json")}) << "two saves, one file";

    a.defaults->setBool(StoreKeys::iCloudSyncEnabled.key, false);
    a.addSnippet(QStringLiteral("three"));
    a.save();
    a.scheduler.advance(std::chrono::minutes(10));
    a.mirror->exportNow();
    EXPECT_EQ(filesIn(a.ownFolder()), QStringList{QStringLiteral("batch-0000000000000001.json")});
    b.mirror->importNow();
    EXPECT_TRUE(b.snippet(QStringLiteral("two")));
    EXPECT_FALSE(b.snippet(QStringLiteral("three"))) << "nothing leaves a device with sync off";
}

TEST_F(TwoDevices, FolderChangesStartAnImport)
{
    a.addSnippet(QStringLiteral("watched"));
    a.save();
    a.mirror->exportNow();
    ASSERT_TRUE(test::waitUntil([&] { return b.scheduler.pendingCount() > 1; }))
        << "the folder watcher schedules a look (beside the slow timer)";
    b.scheduler.advance(SyncFolderMirror::importDelay);
    EXPECT_EQ(b.abbreviations(), std::vector<QString>{QStringLiteral("watched")});
}

TEST(SyncFolderMirror, AFullDiskIsReportedAsQuotaExceededAndTheExportIsRetried)
{
    const QString tiny = qEnvironmentVariable("QUILLMARK_TEST_FULL_DISK");
    if (tiny.isEmpty()) {
        // Runs itself again in a mount namespace of its own, with a 64 KiB file system as the folder.
        const QString folder = test::testHome() + QStringLiteral("/tiny");
        QDir().mkpath(folder);
        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QUILLMARK_TEST_FULL_DISK"), folder);
        child.setProcessEnvironment(environment);
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.start(QStringLiteral("unshare"),
                    {QStringLiteral("-rm"), QStringLiteral("sh"), QStringLiteral("-c"),
                     QStringLiteral("mount -t tmpfs -o size=64k tmpfs \"$1\" || exit 77; exec \"$2\" --gtest_filter=\"$3\""),
                     QStringLiteral("sh"), folder, QCoreApplication::applicationFilePath(),
                     QStringLiteral("SyncFolderMirror.AFullDiskIsReportedAsQuotaExceededAndTheExportIsRetried")});
        ASSERT_TRUE(child.waitForFinished(60000));
        const QByteArray output = child.readAll();
        if (child.exitCode() == 77 || output.contains("unshare failed") || output.contains("Operation not permitted"))
            GTEST_SKIP() << "no mount namespace here: " << output.toStdString();
        EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
        EXPECT_TRUE(output.contains("[  PASSED  ] 1 test")) << output.toStdString();
        return;
    }

    SyncDevice a(QStringLiteral("a"), tiny + QStringLiteral("/QuillmarkSync"));
    a.start();
    a.takeEvents();
    const QString fillerPath = tiny + QStringLiteral("/filler");
    {
        QFile filler(fillerPath);
        ASSERT_TRUE(filler.open(QIODevice::WriteOnly));
        const QByteArray block(4096, 'x');
        while (filler.write(block) == block.size() && filler.flush()) {
        }
    }
    a.addSnippet(QStringLiteral("big"))->setExpandedText(QString(8000, QLatin1Char('y')));
    a.save();
    a.mirror->exportNow();
    EXPECT_EQ(a.takeEvents(), (QStringList{"export started", "export finished — 25"}));
    EXPECT_EQ(filesIn(a.ownFolder()), QStringList()) << "no partial file left behind";

    QFile::remove(fillerPath);
    a.mirror->exportNow();
    EXPECT_EQ(a.takeEvents(), (QStringList{"export started", "export finished"}));
    EXPECT_EQ(filesIn(a.ownFolder()), QStringList{QStringLiteral("batch-0000000000000001.json")});
}

} // namespace
