#include "ControllerFixture.h"
#include "StoreTestSupport.h"
#include "SyncDeviceFixture.h"
#include "support/QStringPrinter.h"
#include "support/TestEnvironment.h"

#include "Store/StoreKeys.h"
#include "Store/PersistenceController.h"
#include "Store/SyncCompactor.h"
#include "Store/SyncFileCodec.h"
#include "Store/SyncFolderLayout.h"
#include "Store/SyncFolderSetting.h"
#include "Store/SyncSchema.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QCoreApplication>
#include <QProcess>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <sqlite3.h>
#include <sys/stat.h>

using namespace quillmark;
using quillmark::test::bringInPlace;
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

// A snippet made and saved on `from`, then exchanged with `to`; `from`'s copy.
SnippetEntity* madeAndSent(SyncDevice& from, SyncDevice& to, const QString& abbreviation)
{
    SnippetEntity* made = from.addSnippet(abbreviation);
    from.save();
    exchange(from, to);
    return made;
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

QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QString batchName(qint64 sequence)
{
    return SyncFolderLayout::fileName(SyncFolderLayout::FileKind::Batch, sequence);
}

// The batch `sequence` of `fromFolder` as if `device` had written it as its batch `as`, every
// record's clock replaced by `clock` when one is given.
QByteArray rewritten(const QString& fromFolder, qint64 sequence, const QString& fromDevice, const QString& device, qint64 as,
                     std::optional<HlcTimestamp> clock = std::nullopt)
{
    QString error;
    auto batch = SyncFileCodec::decode(SyncFileCodec::Kind::Batch, readAll(fromFolder + QLatin1Char('/') + batchName(sequence)),
                                       fromDevice, sequence, error);
    EXPECT_TRUE(batch) << error.toStdString();
    if (!batch)
        return {};
    batch->device = device;
    batch->sequence = as;
    for (SyncRecord& record : batch->records)
        if (clock)
            record.clock = *clock;
    return SyncFileCodec::encode(SyncFileCodec::Kind::Batch, *batch);
}

// The clock of the first record of a device's latest batch.
HlcTimestamp latestClock(const SyncDevice& device)
{
    const QStringList files = filesIn(device.ownFolder()).filter(QStringLiteral("batch-"));
    if (files.isEmpty())
        return {};
    const qint64 sequence = SyncFolderLayout::parseFileName(files.last())->sequence;
    QString error;
    const auto batch = SyncFileCodec::decode(SyncFileCodec::Kind::Batch, readAll(device.ownFolder() + QLatin1Char('/') + files.last()),
                                             device.deviceName, sequence, error);
    return batch && !batch->records.empty() ? batch->records.front().clock : HlcTimestamp{};
}

// A sync folder of its own for one case of a table, so that no case reads what an earlier one left.
QString freshFolder(const QString& stem, int round)
{
    const QString folder = test::testHome() + QStringLiteral("/%1%2/QuillmarkSync").arg(stem, QString::number(round));
    QDir().mkpath(folder);
    return folder;
}

// Two devices started on such a folder, their names numbered by the case.
struct FreshPair {
    FreshPair(const QString& stem, int round, const QString& first, const QString& second)
        : folder(freshFolder(stem, round)), a(first + QString::number(round), folder), b(second + QString::number(round), folder)
    {
        a.start();
        b.start();
    }
    QString folder;
    SyncDevice a;
    SyncDevice b;
};

QString conflictCopyName(const QString& name, int n = 0)
{
    return name.chopped(5) + QStringLiteral(".sync-conflict-20260115-12000%1-ABCDEFG.json").arg(n);
}

// What a file-sync engine does between the computers' copies of the sync folder: every file
// reaches every copy; a file that has two versions keeps the one of `winner` (when it has one) under
// its name, and the other versions become conflict copies beside it, everywhere.
void replicate(const QStringList& folders, int winner = 0)
{
    std::map<QString, std::vector<std::pair<int, QByteArray>>> versions;
    for (int i = 0; i < folders.size(); ++i) {
        for (const QString& device : QDir(folders[i]).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            for (const QString& name : filesIn(folders[i] + QLatin1Char('/') + device)) {
                if (!name.startsWith(QLatin1Char('.')))
                    versions[device + QLatin1Char('/') + name].emplace_back(i, readAll(folders[i] + QLatin1Char('/') + device + QLatin1Char('/') + name));
            }
        }
    }
    for (const auto& [relative, found] : versions) {
        QByteArray kept = found.front().second;
        for (const auto& [folder, bytes] : found)
            if (folder == winner)
                kept = bytes;
        int copies = 0;
        for (const auto& [folder, bytes] : found) {
            if (bytes == kept)
                continue;
            for (const QString& each : folders)
                writeRaw(each + QLatin1Char('/') + conflictCopyName(relative, copies), bytes);
            ++copies;
        }
        for (const QString& each : folders) {
            QDir().mkpath(QFileInfo(each + QLatin1Char('/') + relative).absolutePath());
            if (readAll(each + QLatin1Char('/') + relative) != kept || !QFileInfo::exists(each + QLatin1Char('/') + relative))
                bringInPlace(each + QLatin1Char('/') + relative, kept);
        }
    }
}

// A second computer made by copying `original`'s data folder: its store and its device name. Its
// sync folder is `folder`, which stands for the same place on the other computer.
std::unique_ptr<SyncDevice> copyOf(const SyncDevice& original, const QString& name, const QString& folder)
{
    QDir().mkpath(test::testHome() + QLatin1Char('/') + name);
    const QString storePath = test::testHome() + QStringLiteral("/%1/Quillmark.sqlite").arg(name);
    for (const char* part : {"", "-wal", "-shm"}) {
        if (QFileInfo::exists(original.storePath + QLatin1String(part))) {
            EXPECT_TRUE(QFile::copy(original.storePath + QLatin1String(part), storePath + QLatin1String(part)));
        }
    }
    test::executeOnFile(storePath, QStringLiteral("UPDATE SyncMirrorValue SET value = '%1' WHERE key = 'folder'").arg(QDir::cleanPath(folder)));
    return std::make_unique<SyncDevice>(name, folder, original.deviceName);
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
    SnippetEntity* mine = madeAndSent(a, b, QStringLiteral("hi"));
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
    SnippetEntity* mine = madeAndSent(a, b, QStringLiteral("x"));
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

// A delete for good is final; an edit is a deliberate act too. The edit that came after the
// delete (by the clocks) survives as a new snippet on every device, live, though the window moved
// the snippet to Recently Deleted before deleting it there; one that came before is gone with the
// snippet.
TEST(SyncFolderMirror, ADeleteIsFinalAndALaterEditElsewhereLivesOnAsANewSnippet)
{
    enum class Edit { BeforeTheDelete, AfterTheDelete, SavedNotSent };
    struct Case {
        const char* what;
        Edit edit;
        bool kept;
    };
    const Case cases[] = {
        {"edited before the delete, which saw the edit", Edit::BeforeTheDelete, false},
        {"edited after the delete, by every clock", Edit::AfterTheDelete, true},
        {"edited and saved, not sent yet when the delete arrives", Edit::SavedNotSent, true},
    };
    int round = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ++round;
        FreshPair pair(QStringLiteral("Delete"), round, QStringLiteral("da"), QStringLiteral("db"));
        SyncDevice& a = pair.a;
        SyncDevice& b = pair.b;
        SnippetEntity* mine = madeAndSent(a, b, QStringLiteral("gone"));
        SnippetEntity* theirs = b.snippet(QStringLiteral("gone"));
        ASSERT_TRUE(theirs);
        const auto originalId = mine->id();

        // What the window does: Delete moves it to Recently Deleted, Delete Permanently there
        // deletes it.
        auto deleteForGood = [&] {
            mine->setTrashedAt(a.clock.now());
            a.save();
            a.mirror->exportNow();
            a.clock.advance(1'000);
            a.context->deleteObject(mine);
            a.save();
            a.mirror->exportNow();
        };
        if (c.edit == Edit::BeforeTheDelete) {
            theirs->setTitle(QStringLiteral("edited on b"));
            b.save();
            exchange(b, a);
            a.clock.advance(60'000);
            deleteForGood();
        } else {
            deleteForGood(); // the link is paused: b does not see it yet
            b.clock.advance(8'000);
            theirs->setTitle(QStringLiteral("edited on b"));
            b.save();
            if (c.edit == Edit::AfterTheDelete)
                b.mirror->exportNow();
        }
        theirs->setExpandedText(QStringLiteral("unsaved on b"));
        b.mirror->importNow();
        b.mirror->exportNow();
        a.mirror->importNow();

        for (SyncDevice* device : {&a, &b}) {
            SCOPED_TRACE(device->name.toStdString());
            const auto all = device->context->fetch(SnippetEntity::fetchRequest());
            ASSERT_EQ(all.size(), c.kept ? 1u : 0u);
            if (!c.kept)
                continue;
            SnippetEntity* copy = all.front();
            EXPECT_NE(copy->id(), originalId) << "the deleted snippet itself never comes back";
            EXPECT_EQ(copy->title(), QStringLiteral("edited on b"));
            EXPECT_EQ(copy->abbreviation(), QStringLiteral("gone"));
            EXPECT_EQ(copy->expandedText(), QStringLiteral("body of gone")) << "what b had saved; its unsaved typing went with the original";
            EXPECT_FALSE(copy->trashedAt()) << "live, not in Recently Deleted since " << copy->trashedAt()->toString(Qt::ISODate).toStdString();
        }
        EXPECT_TRUE(theirs->isDeleted());
        b.reopen();
        EXPECT_EQ(b.abbreviations().size(), c.kept ? 1u : 0u) << "the store file agrees";
    }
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

// Other sync clients write a file in place, over a while: what is half there now is whole later.
TEST_F(TwoDevices, ADamagedBatchIsReadAgainWhenItChangesAndReportedOnlyWhileItStaysDamaged)
{
    for (const char* abbreviation : {"one", "two", "three"}) {
        a.addSnippet(QString::fromLatin1(abbreviation));
        a.save();
        a.mirror->exportNow();
    }
    const QString second = a.ownFolder() + QStringLiteral("/batch-0000000000000002.json");
    QByteArray whole;
    {
        QFile file(second);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        whole = file.readAll();
    }
    struct Step {
        const char* what;
        int bytes;            // how much of the file is there; -1 for all of it
        qint64 waitMs;        // how long nothing changes before b looks
        bool restart;         // b starts again before it looks
        std::vector<QString> shown;
        bool reported;
    };
    const std::vector<QString> firstAndLast{QStringLiteral("one"), QStringLiteral("three")};
    const std::vector<QString> all{QStringLiteral("one"), QStringLiteral("three"), QStringLiteral("two")};
    const Step steps[] = {
        {"half written: the rest is read, the half file is not told yet", 20, 0, false, firstAndLast, false},
        {"still being written: a changed file is read again", 40, 0, false, firstAndLast, false},
        {"unchanged for a while: it is told, with its device and name", 40, SyncFolderMirror::damageSettleTime.count(), false,
         firstAndLast, true},
        {"after a restart it is still waited for, not skipped", 40, SyncFolderMirror::damageSettleTime.count(), true,
         firstAndLast, true},
        {"completed: it is taken and the error goes", -1, 0, false, all, false},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        writeRaw(second, step.bytes < 0 ? whole : whole.left(step.bytes));
        if (step.restart) {
            b.reopen();
            b.start();
        }
        b.mirror->importNow();
        if (step.waitMs > 0) {
            b.clock.advance(step.waitMs);
            b.mirror->importNow();
        }
        EXPECT_EQ(b.abbreviations(), step.shown);
        ASSERT_FALSE(b.events.empty());
        const auto& error = b.events.back().error;
        EXPECT_EQ(error.has_value(), step.reported);
        if (step.reported && error) {
            EXPECT_EQ(error->code(), int(CloudErrorCode::partialFailure));
            const QString name = a.deviceName + QStringLiteral("/batch-0000000000000002.json");
            EXPECT_TRUE(error->localizedDescription().contains(name)) << error->localizedDescription().toStdString();
            ASSERT_EQ(error->partialErrorsByItemID().size(), 1u);
            EXPECT_EQ(error->partialErrorsByItemID()[0].first, name);
            EXPECT_EQ(error->partialErrorsByItemID()[0].second.code(), int(CloudErrorCode::notAuthenticated))
                << "a code the sync status reports";
        }
        b.takeEvents();
    }
    b.mirror->importNow();
    EXPECT_TRUE(b.takeEvents().isEmpty()) << "nothing left to read";
}

// Whether a look within the import delay is due, beside the slow timer and the retries: the
// folder watcher saw a change.
bool lookDue(SyncDevice& device)
{
    QCoreApplication::processEvents();
    const auto next = device.scheduler.nextDueTime();
    return next.count() >= 0 && next <= device.scheduler.now() + SyncFolderMirror::importDelay;
}

bool lookScheduled(SyncDevice& device)
{
    return test::waitUntil([&] { return lookDue(device); });
}

// Found damaged at the first look after a start, a file is watched from then on: completed in
// place, as clients that write in place do, it is taken at once, not at the slow timer.
TEST_F(TwoDevices, ADamagedFileFoundAtStartIsTakenAsSoonAsItIsComplete)
{
    a.addSnippet(QStringLiteral("late"));
    a.save();
    a.mirror->exportNow();
    const QString path = a.ownFolder() + QLatin1Char('/') + batchName(1);
    const QByteArray whole = readAll(path);
    b.mirror.reset();
    writeRaw(path, whole.left(whole.size() / 2));
    b.reopen();
    b.start();
    EXPECT_TRUE(b.abbreviations().empty());
    b.clock.advance(SyncFolderMirror::damageSettleTime.count());
    b.mirror->importNow();
    ASSERT_TRUE(b.events.back().error) << "held back and told";
    ASSERT_FALSE(lookDue(b));

    writeRaw(path, whole);
    ASSERT_TRUE(lookScheduled(b)) << "the damaged file is watched";
    b.scheduler.advance(SyncFolderMirror::importDelay);
    EXPECT_EQ(b.abbreviations(), std::vector<QString>{QStringLiteral("late")});
    EXPECT_FALSE(b.events.back().error);
}

// A damaged file held back stays on the page until it is read whole or removed: a good export of
// this computer's own change does not clear it, and removing the file clears it at once.
TEST_F(TwoDevices, AHeldBackFileStaysToldUntilItIsReadOrRemoved)
{
    test::ControllerFixture page;
    QObject::connect(b.mirror.get(), &StoreMirror::eventChanged, b.mirror.get(),
                     [&](const QVariantMap& info) { page.controller->handleCloudKitEvent(info); });
    const auto shown = [&] {
        QCoreApplication::processEvents();
        return page.controller->syncError() ? page.controller->syncError()->localizedDescription() : QString();
    };
    for (const char* abbreviation : {"one", "two"}) {
        a.addSnippet(QString::fromLatin1(abbreviation));
        a.save();
        a.mirror->exportNow();
    }
    const QString path = a.ownFolder() + QLatin1Char('/') + batchName(1);
    writeRaw(path, readAll(path).left(30));
    b.mirror->importNow();
    b.clock.advance(SyncFolderMirror::damageSettleTime.count());
    b.mirror->importNow();
    const QString held = a.deviceName + QStringLiteral("/") + batchName(1);

    struct Step {
        const char* what;
        std::function<void()> act;
        bool told;
    };
    const Step steps[] = {
        {"held back: told", [] {}, true},
        {"a good export of b's own change does not clear it",
         [&] {
             b.addSnippet(QStringLiteral("mine"));
             b.save();
             b.mirror->exportNow();
             ASSERT_EQ(filesIn(b.ownFolder()), QStringList{batchName(1)});
         },
         true},
        {"removed: no longer told, at the next look the watcher makes",
         [&] {
             QFile::remove(path);
             ASSERT_TRUE(lookScheduled(b));
             b.scheduler.advance(SyncFolderMirror::importDelay);
         },
         false},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.act();
        EXPECT_EQ(shown().contains(held), step.told) << shown().toStdString();
    }
    EXPECT_EQ(b.abbreviations(), (std::vector<QString>{QStringLiteral("mine"), QStringLiteral("two")}));
}

TEST_F(TwoDevices, AnotherDevicesFilesAreNeverWrittenAndOnlyOurNamesAreRead)
{
    a.addSnippet(QStringLiteral("one"));
    a.save();
    a.mirror->exportNow();
    const QStringList before = filesIn(a.ownFolder());

    // What a file-sync engine or a stranger leaves around: temporary files, a folder that is no
    // device's, and a device folder that is a link to somewhere else.
    writeRaw(a.ownFolder() + QStringLiteral("/.syncthing.batch-0000000000000002.json.tmp"), QByteArray("{}"));
    writeRaw(a.ownFolder() + QStringLiteral("/batch-0000000000000002.json.sync-conflict-20260101-120000-ABCDEFG"), QByteArray("{}"));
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
    after.removeAll(QStringLiteral("batch-0000000000000002.json.sync-conflict-20260101-120000-ABCDEFG"));
    EXPECT_EQ(after, before) << "b wrote nothing into a's folder";
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(b.ownFolder()).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
}

// Whatever lies in a device's own folder, its next file is one every reader takes; a file it
// never wrote there means another computer uses its name, and it moves to a name of its own.
TEST_F(TwoDevices, WhatTheOwnFolderHoldsNeverStopsTheExports)
{
    struct Case {
        const char* what;
        int ownBatches;        // batches a wrote before
        qint64 planted;        // a batch of the same name written by someone else; 0 for none
        bool readable;         // what the stranger wrote can be read (no reader takes a number past the limit)
        bool renamed;
    };
    const Case cases[] = {
        {"empty", 0, 0, false, false},
        {"its own batches", 3, 0, false, false},
        {"a stranger's largest 16-digit number", 1, 9999999999999999, false, true},
        {"a stranger's largest readable number", 1, SyncFolderLayout::maxSequence, true, true},
        {"a stranger's next number", 2, 3, true, true},
    };
    int round = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ++round;
        FreshPair pair(QStringLiteral("Own"), round, QStringLiteral("own"), QStringLiteral("reader"));
        SyncDevice& mine = pair.a;
        SyncDevice& reader = pair.b;
        for (int i = 0; i < c.ownBatches; ++i) {
            mine.addSnippet(QStringLiteral("old%1").arg(i));
            mine.save();
            mine.mirror->exportNow();
        }
        const QString oldDevice = mine.deviceName;
        const QString oldFolder = mine.ownFolder();
        if (c.planted) {
            // A copy of this computer elsewhere wrote a snippet of its own under this name.
            SyncDevice stranger(QStringLiteral("stranger%1").arg(round), test::testHome() + QStringLiteral("/Stranger%1").arg(round));
            stranger.start();
            stranger.addSnippet(QStringLiteral("theirs"));
            stranger.save();
            stranger.mirror->exportNow();
            writeRaw(oldFolder + QLatin1Char('/') + batchName(c.planted),
                     rewritten(stranger.ownFolder(), 1, stranger.deviceName, oldDevice, c.planted));
        }
        const QStringList before = filesIn(oldFolder);
        QSignalSpy renamed(mine.mirror.get(), &StoreMirror::deviceRenewed);
        mine.takeEvents();

        mine.addSnippet(QStringLiteral("new"));
        mine.save();
        mine.mirror->exportNow();
        EXPECT_EQ(mine.takeEvents().filter(QStringLiteral("— ")), QStringList()) << "the export went out";
        EXPECT_EQ(renamed.count(), c.renamed ? 1 : 0);
        EXPECT_EQ(mine.mirror->device() != oldDevice, c.renamed);
        const QString written = oldFolder.section(QLatin1Char('/'), 0, -2) + QLatin1Char('/') + mine.mirror->device();
        const QStringList files = filesIn(written);
        ASSERT_FALSE(files.isEmpty());
        EXPECT_TRUE(SyncFolderLayout::parseFileName(files.last())) << files.last().toStdString() << " is a name readers take";
        if (c.renamed) {
            EXPECT_EQ(filesIn(oldFolder), before) << "the other computer's files are left alone";
            EXPECT_EQ(files, QStringList{QStringLiteral("snapshot-0000000000000001.json")}) << "everything, under the new name";
        }

        reader.mirror->importNow();
        std::vector<QString> expected;
        for (int i = 0; i < c.ownBatches; ++i)
            expected.push_back(QStringLiteral("old%1").arg(i));
        expected.push_back(QStringLiteral("new"));
        if (c.readable)
            expected.push_back(QStringLiteral("theirs"));
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(reader.abbreviations(), expected);
        if (c.renamed) {
            mine.mirror->importNow();
            EXPECT_EQ(mine.snippet(QStringLiteral("theirs")) != nullptr, c.readable) << "the old folder is read as the other computer's";
        }
    }
}

// A store of a build that recorded its own files by their sizes: the files that match are its
// own, as they are now, and are told apart by their bytes from then on.
TEST(SyncFolderMirror, OwnFilesRecordedByAnOlderBuildStayItsOwn)
{
    struct Case {
        const char* what;
        qint64 sizeOff; // of the second file's recorded size against its real one
        bool renamed;
    };
    const Case cases[] = {{"as recorded", 0, false}, {"a file of another size than recorded", 1, true}};
    int round = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ++round;
        FreshPair pair(QStringLiteral("Older"), round, QStringLiteral("older"), QStringLiteral("peer"));
        SyncDevice& a = pair.a;
        for (const char* abbreviation : {"one", "two"}) {
            a.addSnippet(QString::fromLatin1(abbreviation));
            a.save();
            a.mirror->exportNow();
        }
        a.mirror.reset();
        QString sizes;
        for (qint64 n : {1, 2})
            sizes += QStringLiteral("%1 %2\n").arg(batchName(n)).arg(QFileInfo(a.ownFolder() + QLatin1Char('/') + batchName(n)).size() + (n == 2 ? c.sizeOff : 0));
        test::executeOnFile(a.storePath, QStringLiteral("DELETE FROM SyncMirrorFile; DELETE FROM SyncMirrorValue WHERE key = 'ownFilesKept';"
                                                        "INSERT INTO SyncMirrorValue (key, value) VALUES ('ownFiles', '%1')")
                                             .arg(sizes));
        a.reopen();
        QSignalSpy renamed(a.mirror.get(), &StoreMirror::deviceRenewed);
        a.start();
        EXPECT_EQ(renamed.count(), c.renamed ? 1 : 0);
        a.mirror->importNow();
        EXPECT_EQ(renamed.count(), c.renamed ? 1 : 0) << "the record now kept holds";
    }
}

// Past the largest number a reader takes, nothing is written and the failure is told, never a
// file no one can read.
TEST(SyncFolderMirror, AnExportWithNoNumberLeftFailsVisibly)
{
    const QString folder = test::testHome() + QStringLiteral("/Numbers/QuillmarkSync");
    QDir().mkpath(folder);
    SyncDevice a(QStringLiteral("na"), folder);
    a.start();
    a.mirror.reset();
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(a.storePath).constData(), &db), SQLITE_OK);
    const QByteArray sql = QStringLiteral("INSERT OR REPLACE INTO SyncMirrorValue (key, value) VALUES ('ownSequence', %1)")
                               .arg(SyncFolderLayout::maxSequence)
                               .toUtf8();
    EXPECT_EQ(sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
    a.reopen();
    a.start();
    a.takeEvents();

    a.addSnippet(QStringLiteral("one"));
    a.save();
    a.mirror->exportNow();
    ASSERT_FALSE(a.events.empty());
    ASSERT_TRUE(a.events.back().error);
    EXPECT_EQ(a.events.back().error->localizedDescription(),
              QStringLiteral("This device has used up its file numbers in the sync folder “%1”.").arg(SyncFolderSetting::abbreviated(folder)));
    EXPECT_EQ(filesIn(a.ownFolder()), QStringList());
}

// A home folder copied to a new computer brings the device name along; both computers then run.
TEST(SyncFolderMirror, ACopiedComputerTakesANewNameAndEveryoneEndsWithEverything)
{
    const QString folder = test::testHome() + QStringLiteral("/Copied/QuillmarkSync");
    QDir().mkpath(folder);
    SyncDevice original(QStringLiteral("original"), folder);
    original.start();
    original.addSnippet(QStringLiteral("before"))->setTitle(QStringLiteral("Made before the copy"));
    original.save();
    original.mirror->exportNow();

    QDir().mkpath(test::testHome() + QStringLiteral("/copy"));
    for (const char* part : {"", "-wal", "-shm"}) {
        if (QFileInfo::exists(original.storePath + QLatin1String(part))) {
            ASSERT_TRUE(QFile::copy(original.storePath + QLatin1String(part),
                                    test::testHome() + QStringLiteral("/copy/Quillmark.sqlite") + QLatin1String(part)));
        }
    }
    SyncDevice copy(QStringLiteral("copy"), folder, original.deviceName);
    copy.start();
    ASSERT_TRUE(copy.snippet(QStringLiteral("before"))) << "the copy holds the library";
    QSignalSpy copyRenamed(copy.mirror.get(), &StoreMirror::deviceRenewed);
    QSignalSpy originalRenamed(original.mirror.get(), &StoreMirror::deviceRenewed);

    original.addSnippet(QStringLiteral("on-original"));
    original.save();
    original.mirror->exportNow();
    copy.snippet(QStringLiteral("before"))->setExpandedText(QStringLiteral("edited on the copy"));
    copy.addSnippet(QStringLiteral("on-copy"));
    copy.save();
    copy.mirror->exportNow();
    // Whichever finds the other's files first moves; the other may follow when it finds the
    // first one's last files under the old name. Either way nothing is lost.
    EXPECT_GE(copyRenamed.count() + originalRenamed.count(), 1) << "at least one of the two moves to a new name";
    for (SyncDevice* device : {&original, &copy})
        device->mirror->importNow();
    original.mirror->exportNow();
    copy.mirror->exportNow();

    SyncDevice third(QStringLiteral("third"), folder);
    third.start();
    const std::vector<QString> all{QStringLiteral("before"), QStringLiteral("on-copy"), QStringLiteral("on-original")};
    for (SyncDevice* device : {&original, &copy, &third}) {
        SCOPED_TRACE(device->name.toStdString());
        device->mirror->importNow();
        EXPECT_EQ(device->abbreviations(), all);
        SnippetEntity* before = device->snippet(QStringLiteral("before"));
        ASSERT_TRUE(before);
        EXPECT_EQ(before->title(), QStringLiteral("Made before the copy")) << "no row with only some of its fields";
        EXPECT_EQ(before->expandedText(), QStringLiteral("edited on the copy"));
    }
}

// Two computers under one name (a copied home) each write their own batch of the same number; the
// batches have the same size. Where the versions meet, the file-sync engine keeps one under the
// name and the other as a conflict copy, and a third computer may have read either one first.
// Every computer ends with the same library, holding both edits as the clocks decide, and each of
// the two is told that it took a name of its own.
TEST(SyncFolderMirror, TwoVersionsOfOneBatchAreBothReadAndEveryComputerEndsTheSame)
{
    struct Case {
        const char* what;
        bool oneSnippet;    // both edit the title of the same snippet (the copy's edit is later)
        int winner;         // whose version keeps the name: 0 the original, 1 the copy
        bool thirdReadsFirst; // the third computer read the original's version before they met
    };
    const Case cases[] = {
        {"two snippets, the original's version keeps the name, the third read it first", false, 0, true},
        {"two snippets, the copy's version keeps the name, the third read the other first", false, 1, true},
        {"one snippet: the later edit wins everywhere", true, 0, false},
    };
    int round = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ++round;
        const QString base = test::testHome() + QStringLiteral("/Versions%1").arg(round);
        const QStringList folders{base + QStringLiteral("/o/QuillmarkSync"), base + QStringLiteral("/c/QuillmarkSync"),
                                  base + QStringLiteral("/t/QuillmarkSync")};
        for (const QString& folder : folders)
            QDir().mkpath(folder);
        SyncDevice original(QStringLiteral("vo%1").arg(round), folders[0]);
        original.start();
        original.addSnippet(QStringLiteral("one"));
        original.addSnippet(QStringLiteral("two"));
        original.save();
        original.mirror->exportNow();
        replicate(folders);
        auto copy = copyOf(original, QStringLiteral("vc%1").arg(round), folders[1]);
        copy->start();
        SyncDevice third(QStringLiteral("vt%1").arg(round), folders[2]);
        third.start();
        ASSERT_EQ(third.abbreviations(), (std::vector<QString>{QStringLiteral("one"), QStringLiteral("two")}));
        QSignalSpy originalRenamed(original.mirror.get(), &StoreMirror::deviceRenewed);
        QSignalSpy copyRenamed(copy->mirror.get(), &StoreMirror::deviceRenewed);
        QSignalSpy originalDone(original.mirror.get(), &StoreMirror::deviceRenewalCompleted);
        QSignalSpy copyDone(copy->mirror.get(), &StoreMirror::deviceRenewalCompleted);

        // Apart from each other, each edits a title; the two batches come out the same size.
        original.snippet(QStringLiteral("one"))->setTitle(QStringLiteral("Title O"));
        original.save();
        original.mirror->exportNow();
        copy->clock.advance(1000);
        copy->snippet(c.oneSnippet ? QStringLiteral("one") : QStringLiteral("two"))->setTitle(QStringLiteral("Title C"));
        copy->save();
        copy->mirror->exportNow();
        const QString batch = QStringLiteral("/%1/%2").arg(original.deviceName, batchName(2));
        ASSERT_TRUE(QFileInfo::exists(folders[0] + batch) && QFileInfo::exists(folders[1] + batch))
            << filesIn(folders[0] + QLatin1Char('/') + original.deviceName).join(QLatin1Char(' ')).toStdString() << " | "
            << filesIn(folders[1] + QLatin1Char('/') + original.deviceName).join(QLatin1Char(' ')).toStdString();
        ASSERT_NE(readAll(folders[0] + batch), readAll(folders[1] + batch));
        ASSERT_EQ(QFileInfo(folders[0] + batch).size(), QFileInfo(folders[1] + batch).size());
        if (c.thirdReadsFirst) {
            QDir().mkpath(QFileInfo(folders[2] + batch).absolutePath());
            writeRaw(folders[2] + batch, readAll(folders[0] + batch));
            third.mirror->importNow();
            ASSERT_EQ(third.snippet(QStringLiteral("one"))->title(), QStringLiteral("Title O"));
        }

        // The versions meet; then everyone looks, writes and meets again until nothing changes.
        replicate(folders, c.winner);
        for (int exchange = 0; exchange < 4; ++exchange) {
            for (SyncDevice* device : {&original, copy.get(), &third}) {
                device->mirror->importNow();
                device->mirror->exportNow();
            }
            replicate(folders);
        }
        for (SyncDevice* device : {&original, copy.get(), &third}) {
            SCOPED_TRACE(device->name.toStdString());
            device->mirror->importNow();
            EXPECT_EQ(device->abbreviations(), (std::vector<QString>{QStringLiteral("one"), QStringLiteral("two")}));
            if (c.oneSnippet) {
                EXPECT_EQ(device->snippet(QStringLiteral("one"))->title(), QStringLiteral("Title C")) << "the later edit";
            } else {
                EXPECT_EQ(device->snippet(QStringLiteral("one"))->title(), QStringLiteral("Title O"));
                EXPECT_EQ(device->snippet(QStringLiteral("two"))->title(), QStringLiteral("Title C"));
            }
        }
        EXPECT_EQ(originalRenamed.count(), 1) << "the original found a version it never wrote";
        EXPECT_EQ(copyRenamed.count(), 1) << "and so did the copy";
        EXPECT_EQ(originalDone.count(), 1) << "nothing was lost, told once it was so";
        EXPECT_EQ(copyDone.count(), 1);
        EXPECT_NE(original.mirror->device(), copy->mirror->device());
    }
}

// Another computer found under this one's name (here by the shared settings, through a key-value
// file this device never wrote) leaves its files in the old name's folder. That nothing was lost
// is said only once they are all read, the key-value file too; one that cannot be read is told in
// words meanwhile.
TEST(SyncFolderMirror, ARenewalSaysNothingWasLostOnlyOnceTheOldNamesSettingsFileIsReadToo)
{
    const QString folder = test::testHome() + QStringLiteral("/RenewalSettings/QuillmarkSync");
    QDir().mkpath(folder);
    SyncDevice a(QStringLiteral("renewalSettings"), folder);
    a.start();
    a.addSnippet(QStringLiteral("kept"));
    a.save();
    a.mirror->exportNow();
    const QString old = a.mirror->device();
    const QString planted = a.ownFolder() + QStringLiteral("/keyvalues-0000000000000009.json");
    writeRaw(planted, "garbage");

    QSignalSpy done(a.mirror.get(), &StoreMirror::deviceRenewalCompleted);
    a.mirror->renewDeviceName(old);
    ASSERT_NE(a.mirror->device(), old);
    auto lookAndSend = [&] {
        a.mirror->importNow();
        a.mirror->exportNow();
        a.clock.advance(SyncFolderMirror::damageSettleTime.count());
        a.mirror->importNow();
    };
    auto lastImportError = [&]() -> std::optional<StoreError> {
        for (auto it = a.events.rbegin(); it != a.events.rend(); ++it)
            if (it->type == CloudEvent::import && it->endDate)
                return it->error;
        return std::nullopt;
    };
    lookAndSend();
    EXPECT_EQ(done.count(), 0) << "the old name's settings file is not read";
    const auto error = lastImportError();
    ASSERT_TRUE(error.has_value());
    const QString name = old + QStringLiteral("/keyvalues-0000000000000009.json");
    EXPECT_TRUE(error->localizedDescription().contains(name + QStringLiteral(" (not JSON"))) << error->localizedDescription().toStdString();

    ASSERT_TRUE(QFile::remove(planted));
    lookAndSend();
    EXPECT_EQ(done.count(), 1) << "all of it read, or gone";
    EXPECT_FALSE(lastImportError().has_value());
}

// A batch of `device` that gives the snippet `id` the title `title` at `clock`.
QByteArray titleBatch(const QString& device, qint64 sequence, const QUuid& id, const QString& title, const HlcTimestamp& clock)
{
    SyncRecord record{EntityKind::Snippet, id, clock, false, {{*SyncSchema::fieldIndex(EntityKind::Snippet, QStringLiteral("title")), title}}};
    return SyncFileCodec::encode(SyncFileCodec::Kind::Batch, SyncBatch{device, sequence, {record}});
}

// Another device's file read once may later hold another version (a file-sync engine brought the
// other one in its place or set it beside as a conflict copy, or someone planted one): it is read
// too and its records go by their clocks; the same bytes again are not read twice.
TEST_F(TwoDevices, AnotherVersionOfAFileAlreadyReadIsReadToo)
{
    struct Case {
        const char* what;
        bool asCopy;       // beside the file rather than in its place
        qint64 shiftMs;    // of the other version's clock against the first one's
        const char* shown; // b's title afterwards
    };
    const Case cases[] = {
        {"in its place, written later", false, 5000, "Other"},
        {"in its place, written earlier", false, -5000, "First"},
        {"beside it as a conflict copy, written later", true, 5000, "Other"},
        {"beside it, the same bytes again", true, 0, "First"},
    };
    SnippetEntity* made = madeAndSent(a, b, QStringLiteral("x"));
    const QUuid id = *made->id();
    const QString stranger = test::deviceName('d');
    const QString folder = sharedFolder() + QLatin1Char('/') + stranger;
    QDir().mkpath(folder);
    qint64 sequence = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ++sequence;
        const HlcTimestamp first{b.clock.now().toMSecsSinceEpoch() + sequence * 60000, 0, stranger};
        const QString path = folder + QLatin1Char('/') + batchName(sequence);
        const QByteArray firstBytes = titleBatch(stranger, sequence, id, QStringLiteral("First"), first);
        writeRaw(path, firstBytes);
        b.mirror->importNow();
        ASSERT_EQ(b.snippet(QStringLiteral("x"))->title(), QStringLiteral("First"));
        b.takeEvents();

        const QByteArray other = c.shiftMs == 0 ? firstBytes
                                                : titleBatch(stranger, sequence, id, QStringLiteral("Other"),
                                                             HlcTimestamp{first.millis + c.shiftMs, 0, stranger});
        if (c.asCopy)
            writeRaw(conflictCopyName(path), other);
        else
            bringInPlace(path, other);
        b.mirror->importNow();
        EXPECT_EQ(b.snippet(QStringLiteral("x"))->title(), QString::fromLatin1(c.shown));
        EXPECT_TRUE(b.takeEvents().filter(QStringLiteral("— ")).isEmpty());
        b.mirror->importNow();
        EXPECT_EQ(b.takeEvents(), QStringList()) << "each version is read once";
    }
}

// What another device's clock says is untrusted: one far ahead of this computer's must not carry
// every later edit of this computer with it, up to and past the largest clock a reader accepts.
TEST(SyncFolderMirror, ClocksFarAheadAreNotTakenOnAndEveryEditStillArrives)
{
    struct Case {
        const char* what;
        qint64 aheadMs;      // of the planted clock beyond b's wall clock; -1 for the reader's limit
        bool inStore;        // the clock is already in b's stored state (kept from an earlier run)
        bool applied;        // the planted title lands in b's library
    };
    const Case cases[] = {
        {"an hour ahead", 3'600'000, false, true},
        {"three days ahead", 3LL * 24 * 3'600'000, false, false},
        {"at the reader's limit", -1, false, false},
        {"at the limit, kept from an earlier run", -1, true, false},
    };
    int round = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ++round;
        FreshPair pair(QStringLiteral("Clocks"), round, QStringLiteral("ca"), QStringLiteral("cb"));
        SyncDevice& a = pair.a;
        SyncDevice& b = pair.b;
        SnippetEntity* made = madeAndSent(a, b, QStringLiteral("x"));
        const qint64 wall = b.clock.now().toMSecsSinceEpoch();
        const HlcTimestamp planted = c.aheadMs < 0 ? HlcTimestamp{HybridLogicalClock::maxMillis, HybridLogicalClock::maxCounter, test::deviceName('d')}
                                                   : HlcTimestamp{wall + c.aheadMs, 0, test::deviceName('d')};
        if (c.inStore) {
            b.mirror.reset();
            sqlite3* db = nullptr;
            ASSERT_EQ(sqlite3_open(QFile::encodeName(b.storePath).constData(), &db), SQLITE_OK);
            const QByteArray sql = QStringLiteral("UPDATE SyncMirrorValue SET value = %1 WHERE key = 'clockMillis';"
                                                  "UPDATE SyncMirrorValue SET value = %2 WHERE key = 'clockCounter';")
                                       .arg(planted.millis)
                                       .arg(planted.counter)
                                       .toUtf8();
            EXPECT_EQ(sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr), SQLITE_OK);
            sqlite3_close(db);
            b.reopen();
            b.start();
        } else {
            made->setTitle(QStringLiteral("planted"));
            a.save();
            a.mirror->exportNow();
            const QString stranger = pair.folder + QLatin1Char('/') + test::deviceName('d');
            QDir().mkpath(stranger);
            writeRaw(stranger + QLatin1Char('/') + batchName(1), rewritten(a.ownFolder(), 2, a.deviceName, test::deviceName('d'), 1, planted));
            QFile::remove(a.ownFolder() + QLatin1Char('/') + batchName(2));
            b.mirror->importNow();
        }
        ASSERT_TRUE(b.snippet(QStringLiteral("x")));
        EXPECT_EQ(b.snippet(QStringLiteral("x"))->title() == QStringLiteral("planted"), c.applied);

        b.clock.advance(1000);
        b.snippet(QStringLiteral("x"))->setExpandedText(QStringLiteral("edited on b"));
        b.save();
        b.mirror->exportNow();
        const HlcTimestamp written = latestClock(b);
        EXPECT_LE(written.millis, HybridLogicalClock::maxMillis);
        if (!c.applied)
            EXPECT_EQ(written.millis, b.clock.now().toMSecsSinceEpoch()) << "b's own clock, not the stranger's";
        else
            EXPECT_GT(written, planted) << "an edit after reading a change wins over it";
        a.takeEvents();
        a.mirror->importNow();
        EXPECT_EQ(a.takeEvents(), (QStringList{"import started", "import finished"}));
        EXPECT_EQ(made->expandedText(), QStringLiteral("edited on b"));
    }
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

    // The share comes back: the next look reads it, clears the state and sends what waited.
    QDir().mkpath(unmounted);
    a.mirror->importNow();
    EXPECT_EQ(a.takeEvents(), (QStringList{"import started", "import finished", "export started", "export finished"}));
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

// This device's folder removed from the sync folder — by hand, or by a file-sync service passing on
// a removal made on another computer — while nothing waits to be sent, or while the program was not
// running: it is noticed at the next look (the folder watcher's, or the start's), told, and written
// again whole, in files no larger than the readers' bound, so that a computer joining later gets
// every snippet.
TEST(SyncFolderMirror, AnOwnFolderRemovedIsNoticedToldAndWrittenAgainWhole)
{
    enum class Removed { WhileRunning, WhileRunningThenRefresh, WhileRunningThenMadeAgainEmpty, WhileOff };
    struct Case {
        const char* what;
        Removed removed;
    };
    const Case cases[] = {
        {"removed while running, nothing pending", Removed::WhileRunning},
        {"removed while running, the user presses Refresh", Removed::WhileRunningThenRefresh},
        {"removed while running and made again empty (another writer into it)", Removed::WhileRunningThenMadeAgainEmpty},
        {"removed while the program was off, then started", Removed::WhileOff},
    };
    constexpr qint64 bound = 64 * 1024;
    constexpr int snippets = 300; // of a little over 1 KB each: about five files' worth
    // One case; a failed assertion ends that case only.
    auto run = [&](const Case& c, int round) {
        const QString folder = freshFolder(QStringLiteral("OwnGone"), round);
        auto device = [&](const char* label) {
            auto made = std::make_unique<SyncDevice>(QStringLiteral("%1%2").arg(QLatin1String(label)).arg(round), folder);
            made->maxFileBytes = bound;
            made->reopen();
            return made;
        };
        auto a = device("og-a");
        auto b = device("og-b");
        for (int i = 0; i < snippets; ++i)
            a->addSnippet(QStringLiteral("s%1").arg(i))->setExpandedText(QString(1000, QLatin1Char('a' + i % 26)));
        a->save();
        a->start();
        b->start();
        ASSERT_EQ(b->abbreviations().size(), size_t(snippets));
        const QStringList before = filesIn(a->ownFolder());
        ASSERT_GT(before.size(), 1u) << "more than one file's worth";
        a->takeEvents();

        if (c.removed == Removed::WhileOff) {
            a->reopen(); // the program ends
            ASSERT_TRUE(QDir(a->ownFolder()).removeRecursively());
            a->start();
        } else {
            ASSERT_TRUE(QDir(a->ownFolder()).removeRecursively());
            if (c.removed == Removed::WhileRunningThenMadeAgainEmpty) {
                ASSERT_TRUE(QDir().mkpath(a->ownFolder()));
            }
            if (c.removed == Removed::WhileRunningThenRefresh) {
                a->mirror->synchronizeNow();
            } else {
                ASSERT_TRUE(lookScheduled(*a)) << "the folder watcher sees it go, with nothing saved";
            }
            a->scheduler.advance(SyncFolderMirror::importDelay + SyncFolderMirror::exportDelay);
        }

        const QStringList told = a->takeEvents();
        EXPECT_TRUE(told.contains(QStringLiteral("export finished — %1").arg(int(CloudErrorCode::zoneNotFound)))) << told.join(", ").toStdString();
        const QStringList exports = told.filter(QStringLiteral("export"));
        ASSERT_FALSE(exports.isEmpty());
        EXPECT_EQ(exports.last(), QStringLiteral("export finished")) << "and then it is back: " << told.join(", ").toStdString();
        const QStringList after = filesIn(a->ownFolder());
        ASSERT_FALSE(after.isEmpty()) << "written again";
        // A snapshot first, then the batches it did not fit into.
        std::map<qint64, SyncFolderLayout::FileKind> written;
        for (const QString& name : after)
            if (const auto parsed = SyncFolderLayout::parseFileName(name))
                written.emplace(parsed->sequence, parsed->kind);
        ASSERT_FALSE(written.empty()) << after.join(' ').toStdString();
        EXPECT_EQ(written.begin()->second, SyncFolderLayout::FileKind::Snapshot) << after.join(' ').toStdString();
        for (const QFileInfo& file : QDir(a->ownFolder()).entryInfoList(QDir::Files)) {
            EXPECT_LE(file.size(), bound) << file.fileName().toStdString();
        }
        for (const QString& name : after) {
            EXPECT_FALSE(before.contains(name)) << "under numbers of its own: " << name.toStdString();
        }

        auto joiner = device("og-c");
        joiner->start();
        EXPECT_EQ(joiner->abbreviations().size(), size_t(snippets)) << "a computer that joins gets every snippet";
        EXPECT_EQ(joiner->takeEvents().filter(QStringLiteral("— ")), QStringList());
        b->mirror->importNow();
        EXPECT_EQ(b->abbreviations().size(), size_t(snippets));

        // Written once: the next looks find it back.
        a->takeEvents();
        a->mirror->importNow();
        a->scheduler.advance(SyncFolderMirror::pollInterval);
        EXPECT_EQ(filesIn(a->ownFolder()), after);
    };
    int round = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        run(c, ++round);
    }
}

TEST_F(TwoDevices, CompactionReplacesTheBatchesAndEveryReaderEndsEqual)
{
    SnippetEntity* counter = madeAndSent(a, b, QStringLiteral("n"));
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
    SnippetEntity* mine = madeAndSent(a, b, QStringLiteral("x"));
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

// Runs the named test again in a mount namespace of its own, with a tmpfs at `folder`; false when
// this machine has no such namespaces (the test is then skipped).
void runInMountNamespace(const QString& folder, const char* mountOptions, const char* testName)
{
    QDir().mkpath(folder);
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QUILLMARK_TEST_MOUNT"), folder);
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QStringLiteral("unshare"),
                {QStringLiteral("-rm"), QStringLiteral("sh"), QStringLiteral("-c"),
                 QStringLiteral("mount -t tmpfs -o \"$4\" tmpfs \"$1\" || exit 77; exec \"$2\" --gtest_filter=\"$3\""),
                 QStringLiteral("sh"), folder, QCoreApplication::applicationFilePath(), QString::fromLatin1(testName),
                 QString::fromLatin1(mountOptions)});
    ASSERT_TRUE(child.waitForFinished(60000));
    const QByteArray output = child.readAll();
    if (child.exitCode() == 77 || output.contains("unshare failed") || output.contains("Operation not permitted"))
        GTEST_SKIP() << "no mount namespace here: " << output.toStdString();
    EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
    EXPECT_TRUE(output.contains("[  PASSED  ] 1 test")) << output.toStdString();
}

// After a failure nothing waits for the next save or the slow timer: the mirror tries again
// within seconds, Refresh tries at once, and the folder is followed when it comes back.
TEST(SyncFolderMirror, AFailedExportIsTriedAgainWithinSecondsOrAtRefresh)
{
    struct Case {
        const char* what;
        bool refresh; // the user presses Refresh instead of waiting
    };
    const Case cases[] = {{"waiting", false}, {"Refresh", true}};
    int round = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ++round;
        const QString folder = freshFolder(QStringLiteral("Retry"), round);
        const QString away = folder + QStringLiteral(".away");
        SyncDevice a(QStringLiteral("ra%1").arg(round), folder);
        a.start();
        a.takeEvents();

        ASSERT_TRUE(QDir().rename(folder, away)) << "the share is unmounted, the folder moved away";
        a.addSnippet(QStringLiteral("waiting"));
        a.save();
        a.mirror->exportNow();
        ASSERT_TRUE(a.events.back().error);
        EXPECT_EQ(a.events.back().error->localizedDescription(), QStringLiteral("The sync folder “%1” is missing.").arg(SyncFolderSetting::abbreviated(folder)));
        a.takeEvents();

        ASSERT_TRUE(QDir().rename(away, folder));
        if (c.refresh)
            a.mirror->synchronizeNow();
        else
            a.scheduler.advance(SyncFolderMirror::retryDelay);
        EXPECT_EQ(filesIn(a.ownFolder()), QStringList{QStringLiteral("batch-0000000000000001.json")}) << "no save was needed";
        EXPECT_EQ(a.takeEvents().filter(QStringLiteral("— ")), QStringList());
    }
}

TEST(SyncFolderMirror, TheWatcherFollowsTheFolderWhenItGoesAndComesBack)
{
    const QString folder = test::testHome() + QStringLiteral("/Followed/QuillmarkSync");
    const QString away = folder + QStringLiteral(".away");
    QDir().mkpath(folder);
    SyncDevice a(QStringLiteral("fa"), folder);
    SyncDevice b(QStringLiteral("fb"), folder);
    a.start();
    b.start();
    b.takeEvents();
    auto lookScheduled = [&] { return ::lookScheduled(b); };

    ASSERT_TRUE(QDir().rename(folder, away));
    ASSERT_TRUE(lookScheduled()) << "moving the folder away is noticed without a save";
    b.scheduler.advance(SyncFolderMirror::importDelay);
    ASSERT_FALSE(b.events.empty());
    ASSERT_TRUE(b.events.back().error);
    EXPECT_EQ(b.events.back().error->localizedDescription(), QStringLiteral("The sync folder “%1” is missing.").arg(SyncFolderSetting::abbreviated(folder)));
    b.takeEvents();

    QDir().mkpath(folder); // made again (not moved back): an empty folder
    ASSERT_TRUE(lookScheduled()) << "the folder's return is noticed";
    b.scheduler.advance(SyncFolderMirror::importDelay);
    EXPECT_EQ(b.takeEvents(), (QStringList{"import started", "import finished"}));

    a.addSnippet(QStringLiteral("after"));
    a.save();
    a.mirror->exportNow();
    ASSERT_TRUE(lookScheduled()) << "and watched again";
    b.scheduler.advance(SyncFolderMirror::importDelay);
    EXPECT_EQ(b.abbreviations(), std::vector<QString>{QStringLiteral("after")});
}

TEST(SyncFolderMirror, AReadOnlyFolderIsToldAsOneThatCannotBeWritten)
{
    const QString mounted = qEnvironmentVariable("QUILLMARK_TEST_MOUNT");
    if (mounted.isEmpty()) {
        runInMountNamespace(test::testHome() + QStringLiteral("/readonly"), "rw",
                            "SyncFolderMirror.AReadOnlyFolderIsToldAsOneThatCannotBeWritten");
        return;
    }
    const QString folder = mounted + QStringLiteral("/QuillmarkSync");
    SyncDevice a(QStringLiteral("a"), folder);
    a.start();
    a.takeEvents();
    ASSERT_EQ(QProcess::execute(QStringLiteral("mount"), {QStringLiteral("-o"), QStringLiteral("remount,ro"), mounted}), 0);
    a.addSnippet(QStringLiteral("kept"));
    a.save();
    a.mirror->exportNow();
    ASSERT_FALSE(a.events.empty());
    ASSERT_TRUE(a.events.back().error);
    EXPECT_EQ(a.events.back().error->code(), int(CloudErrorCode::notAuthenticated));
    EXPECT_TRUE(a.events.back().error->localizedDescription().startsWith(
        QStringLiteral("The sync folder “%1” cannot be written: ").arg(SyncFolderSetting::abbreviated(folder))))
        << a.events.back().error->localizedDescription().toStdString();
    a.takeEvents();

    ASSERT_EQ(QProcess::execute(QStringLiteral("mount"), {QStringLiteral("-o"), QStringLiteral("remount,rw"), mounted}), 0);
    a.scheduler.advance(SyncFolderMirror::retryDelay);
    EXPECT_EQ(filesIn(a.ownFolder()), QStringList{QStringLiteral("batch-0000000000000001.json")});
}

TEST(SyncFolderMirror, AFullDiskIsReportedAsQuotaExceededAndTheExportIsRetried)
{
    const QString tiny = qEnvironmentVariable("QUILLMARK_TEST_MOUNT");
    if (tiny.isEmpty()) {
        // A 64 KiB file system as the folder.
        runInMountNamespace(test::testHome() + QStringLiteral("/tiny"), "size=64k",
                            "SyncFolderMirror.AFullDiskIsReportedAsQuotaExceededAndTheExportIsRetried");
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
