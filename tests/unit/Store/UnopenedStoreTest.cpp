// A store file that cannot be opened: what the controller says about it, that it is left as it
// was, and the way out (the file set aside under a dated name, a new store opened in the same view
// context, so that everyone who holds the context follows).

#include "ControllerFixture.h"
#include "StoreTestSupport.h"

#include "Store/SnippetEntity.h"
#include "Store/StoreKeys.h"
#include "Store/StoreMirror.h"
#include "support/FileBytes.h"
#include "support/FileModeChecks.h"
#include "support/SmallFileSystem.h"
#include "support/StoreFaults.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QSignalSpy>

#include <functional>
#include <map>

#include <gtest/gtest.h>

using namespace quillmark;
using namespace quillmark::test;

namespace {

const QByteArray damagedBytes = QByteArray("\x13\x37 not a database, but the user's own bytes \x00\xff", 44).repeated(300);

// A store of this build with one snippet, closed again.
void writeStore(const QString& path)
{
    ControllerFixture f(path);
    f.addSnippet(QStringLiteral(";kept"));
    f.controller->save();
    ASSERT_FALSE(f.context().hasChanges());
}

QStringList folderListing(const QString& path)
{
    QStringList names = QDir(QFileInfo(path).absolutePath()).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot);
    names.removeAll(QFileInfo(path).fileName() + QStringLiteral(".lock"));
    return names;
}

// Every file beside the store (the store's lock apart) with what it holds.
std::map<QString, QByteArray> folderContents(const QString& path)
{
    std::map<QString, QByteArray> contents;
    const QDir folder = QFileInfo(path).absoluteDir();
    for (const QString& name : folderListing(path))
        if (QFileInfo(folder.filePath(name)).isFile())
            contents[name] = readFileBytes(folder.filePath(name));
    return contents;
}

// The store's folder on a disk of its own with no room left; with `leftLock`, the run before ended
// without removing its lock, as a crash or a power cut leaves it.
std::unique_ptr<SmallFileSystem> fullDiskUnder(const QString& path, bool leftLock)
{
    auto disk = std::make_unique<SmallFileSystem>(QFileInfo(path).absolutePath(), 1024 * 1024);
    if (!disk->isMounted()) {
        ADD_FAILURE() << "no small disk could be mounted (it takes root): " << disk->error().toStdString();
        return disk;
    }
    writeStore(path);
    if (leftLock)
        leaveLockOfAnEndedProcess(path);
    EXPECT_TRUE(disk->fill());
    return disk;
}

class RecordedMirror final : public StoreMirror {
public:
    using StoreMirror::StoreMirror;
};

TEST(UnopenedStore, EachKindOfTroubleIsToldApartAndTheFileStaysAsItWas)
{
    struct Case {
        const char* name;
        // Prepares the file at the path; what it holds afterwards must still be there after the open.
        std::function<void(const QString& path)> prepare;
        StoreOpenFailure::Reason reason;
        // The file is then closed to everyone (mode 000).
        bool modeZero = false;
    };
    std::unique_ptr<QLockFile> heldByAnother;
    std::unique_ptr<SmallFileSystem> disk;
    const std::vector<Case> cases = {
        {"random bytes", [](const QString& path) { writeFileBytes(path, damagedBytes); }, StoreOpenFailure::Reason::damaged},
        // Its journal may hold the last changes: opening the file for writing would remove it.
        {"random bytes with a journal beside them",
         [](const QString& path) {
             writeFileBytes(path, damagedBytes);
             writeFileBytes(path + QStringLiteral("-wal"), QByteArray("the last changes"));
         },
         StoreOpenFailure::Reason::damaged},
        {"a store cut short after its header",
         [](const QString& path) {
             writeStore(path);
             QFile file(path);
             ASSERT_TRUE(file.open(QIODevice::ReadWrite));
             file.resize(100);
         },
         StoreOpenFailure::Reason::damaged},
        {"a newer version's store",
         [](const QString& path) {
             writeStore(path);
             executeOnFile(path, QStringLiteral("PRAGMA user_version = %1").arg(compiledModel().version() + 1));
         },
         StoreOpenFailure::Reason::newerVersion},
        {"a store held by another running process",
         [&](const QString& path) {
             writeStore(path);
             heldByAnother = std::make_unique<QLockFile>(path + QStringLiteral(".lock"));
             ASSERT_TRUE(heldByAnother->tryLock(0));
         },
         StoreOpenFailure::Reason::inUse},
        {"a file of mode 000", writeStore, StoreOpenFailure::Reason::unreadable, true},
        {"a folder in place of the file", [](const QString& path) { QDir().mkpath(path); }, StoreOpenFailure::Reason::unavailable},
        {"a full disk", [&](const QString& path) { disk = fullDiskUnder(path, false); }, StoreOpenFailure::Reason::diskFull},
        {"a full disk with the lock of a run that ended", [&](const QString& path) { disk = fullDiskUnder(path, true); },
         StoreOpenFailure::Reason::diskFull},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = QStringLiteral("%1/%2/Quillmark.sqlite").arg(testHome(), QString::fromLatin1(c.name).replace(' ', '-'));
        c.prepare(path);
        const QStringList listing = folderListing(path);
        const auto contents = folderContents(path);
        if (c.modeZero) {
            ASSERT_TRUE(QFile::setPermissions(path, QFileDevice::Permissions()));
        }

        std::unique_ptr<ControllerFixture> f;
        {
            const ScopedFileModeChecks asAUser;
            f = std::make_unique<ControllerFixture>(path);
        }
        ASSERT_TRUE(f->controller->openFailure());
        EXPECT_EQ(f->controller->openFailure()->reason, c.reason) << f->controller->openFailure()->detail.toStdString();
        EXPECT_EQ(f->controller->openFailure()->path, path);
        EXPECT_FALSE(f->controller->openFailure()->detail.isEmpty());
        ASSERT_TRUE(waitUntil([&] { return f->controller->syncError().has_value(); }));
        EXPECT_TRUE(f->controller->syncError()->localizedDescription().contains(path));

        // Nothing is added, renamed or written, and saves fail.
        f->addSnippet(QStringLiteral(";new"));
        f->controller->save();
        EXPECT_TRUE(f->context().hasChanges());
        f.reset();
        heldByAnother.reset();
        EXPECT_EQ(folderListing(path), listing);
        if (c.modeZero) {
            EXPECT_EQ(QFileInfo(path).permissions() & (QFileDevice::ReadOwner | QFileDevice::WriteOwner), 0)
                << "the mode is the user's to change";
            QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        }
        EXPECT_EQ(folderContents(path), contents);
        disk.reset();
    }
}

TEST(UnopenedStore, AStoreOfThisVersionIsMarkedWithItAndOpensAgain)
{
    const QString path = storeFilePath();
    writeStore(path);
    EXPECT_EQ(queryOnFile(path, QStringLiteral("PRAGMA user_version")), QString::number(compiledModel().version()));
    ControllerFixture f(path);
    EXPECT_FALSE(f.controller->openFailure());
    EXPECT_EQ(f.controller->fetchAllSnippets().size(), 1u);
}

TEST(UnopenedStore, StartingEmptySetsTheFileAsideWithItsJournalsAndOpensANewStoreInTheSameContext)
{
    const QString path = storeFilePath();
    writeFileBytes(path, damagedBytes);
    writeFileBytes(path + QStringLiteral("-wal"), QByteArray("old journal"));
    writeFileBytes(path + QStringLiteral("-shm"), QByteArray("old shared memory"));
    ControllerFixture f(path);
    ASSERT_TRUE(f.controller->openFailure());
    ASSERT_TRUE(waitUntil([&] { return f.controller->syncError().has_value(); }));
    ViewContext* const context = &f.context();
    // Made while nothing could be stored: it goes into the new store.
    f.addSnippet(QStringLiteral(";made-meanwhile"));
    QSignalSpy available(f.controller.get(), &PersistenceController::storeAvailabilityChanged);
    QSignalSpy saved(context, &ViewContext::didSave);

    const PersistenceController::FreshStart result = f.controller->startWithEmptyLibrary();

    ASSERT_TRUE(result.started) << (result.failure ? result.failure->detail.toStdString() : std::string());
    const QString expected = QFileInfo(path).absolutePath() + QStringLiteral("/Quillmark-")
        + PersistenceController::setAsideTag(f.clock.now()) + QStringLiteral(".sqlite");
    EXPECT_EQ(result.keptAs, expected);
    EXPECT_TRUE(QFileInfo(expected).fileName().contains(f.clock.now().toLocalTime().toString(QStringLiteral("yyyyMMdd-HHmmss"))));
    EXPECT_EQ(readFileBytes(expected), damagedBytes);
    EXPECT_EQ(readFileBytes(expected + QStringLiteral("-wal")), QByteArray("old journal"));
    EXPECT_EQ(readFileBytes(expected + QStringLiteral("-shm")), QByteArray("old shared memory"));

    EXPECT_FALSE(f.controller->openFailure());
    EXPECT_EQ(&f.controller->viewContext(), context);
    EXPECT_EQ(available.count(), 1);
    EXPECT_FALSE(f.controller->syncError()) << "the load failure has nothing more to say";
    EXPECT_EQ(saved.count(), 1);
    EXPECT_FALSE(context->hasChanges());

    f.addSnippet(QStringLiteral(";after"));
    f.controller->save();
    EXPECT_FALSE(f.context().hasChanges());
    f.reopen();
    EXPECT_FALSE(f.controller->openFailure());
    QStringList abbreviations;
    for (SnippetEntity* snippet : f.controller->fetchAllSnippets())
        abbreviations << snippet->abbreviation().value_or(QString());
    abbreviations.sort();
    EXPECT_EQ(abbreviations, (QStringList{QStringLiteral(";after"), QStringLiteral(";made-meanwhile")}));
    EXPECT_EQ(readFileBytes(expected), damagedBytes) << "the new store never touches the old file";
}

TEST(UnopenedStore, ATakenNameGetsANumberAndTheFileThereIsLeftAlone)
{
    const QString path = storeFilePath();
    writeFileBytes(path, damagedBytes);
    ControllerFixture f(path);
    const QString first = QFileInfo(path).absolutePath() + QStringLiteral("/Quillmark-")
        + PersistenceController::setAsideTag(f.clock.now()) + QStringLiteral(".sqlite");
    writeFileBytes(first, QByteArray("set aside a moment ago"));

    const auto result = f.controller->startWithEmptyLibrary();
    ASSERT_TRUE(result.started);
    EXPECT_EQ(result.keptAs, first.chopped(7) + QStringLiteral("-1.sqlite"));
    EXPECT_EQ(readFileBytes(result.keptAs), damagedBytes);
    EXPECT_EQ(readFileBytes(first), QByteArray("set aside a moment ago"));
}

TEST(UnopenedStore, NothingIsSetAsideWhileAnotherProcessHoldsTheStore)
{
    const QString path = storeFilePath();
    writeStore(path);
    const QByteArray bytes = readFileBytes(path);
    QLockFile other(path + QStringLiteral(".lock"));
    ASSERT_TRUE(other.tryLock(0));
    ControllerFixture f(path);
    ASSERT_TRUE(f.controller->openFailure());
    const QStringList listing = folderListing(path);
    QSignalSpy available(f.controller.get(), &PersistenceController::storeAvailabilityChanged);

    const auto result = f.controller->startWithEmptyLibrary();
    EXPECT_FALSE(result.started);
    EXPECT_TRUE(result.keptAs.isEmpty());
    ASSERT_TRUE(result.failure);
    EXPECT_EQ(result.failure->reason, StoreOpenFailure::Reason::inUse);
    EXPECT_EQ(folderListing(path), listing);
    EXPECT_EQ(readFileBytes(path), bytes);
    EXPECT_EQ(available.count(), 0);
    EXPECT_TRUE(f.controller->openFailure());

    // Once it has let go, the way out works.
    other.unlock();
    EXPECT_TRUE(f.controller->startWithEmptyLibrary().started);
}

TEST(UnopenedStore, TheMirrorOfASyncingUserIsAttachedToTheNewStore)
{
    const QString path = storeFilePath();
    writeFileBytes(path, damagedBytes);
    ControllerFixture f(path);
    int made = 0;
    QString mirroredPath;
    f.makeMirror = [&](PersistenceController& controller) -> std::unique_ptr<StoreMirror> {
        ++made;
        mirroredPath = controller.viewContext().storePath();
        return std::make_unique<RecordedMirror>();
    };
    f.defaults->setBool(StoreKeys::iCloudSyncEnabled.key, true);
    f.reopen();
    EXPECT_EQ(made, 0) << "no mirror for a store that is not open";

    ASSERT_TRUE(f.controller->startWithEmptyLibrary().started);
    EXPECT_EQ(made, 1);
    EXPECT_EQ(mirroredPath, path);
    ASSERT_NE(f.controller->mirror(), nullptr);
    EXPECT_FALSE(f.controller->startWithEmptyLibrary().started) << "an open store is not set aside";
    EXPECT_EQ(made, 1);
}

} // namespace
