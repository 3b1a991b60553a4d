// Two stores on two sync folders that two real Syncthing instances replicate between them, as two
// computers of one user would: what one store saves appears in the other, and back.
#include "SyncthingPeer.h"

#include "support/TestEnvironment.h"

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

#include <QDir>
#include <QElapsedTimer>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <memory>

using namespace quillmark;
using quillmark::e2e::SyncthingPeer;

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

} // namespace
