#include "Foundation/Clock.h"
#include "Foundation/Scheduler.h"
#include "Foundation/UserDefaults.h"
#include "Store/StoreKeys.h"
#include "Store/KeyValueStore.h"
#include "Store/LiveSettings.h"
#include "Store/PersistenceController.h"
#include "Store/SettingsSyncService.h"
#include "Store/SyncFileCodec.h"
#include "Store/SyncFolderKeyValueStore.h"
#include "Store/SyncFolderLayout.h"
#include "Store/SyncFolderSetting.h"

#include "StoreTestSupport.h"
#include "SyncDeviceFixture.h"
#include "support/QStringPrinter.h"
#include "support/RecordingLiveSettings.h"
#include "support/TestEnvironment.h"

#include <QDirIterator>
#include <QSignalSpy>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

using namespace quillmark;
using SyncedKey = SettingsSyncService::SyncedKey;
using Reason = KeyValueStore::ChangeReason;
using quillmark::test::bringInPlace;

namespace {

QString storePath()
{
    return quillmark::test::testHome() + QStringLiteral("/data/Quillmark/kvstore.json");
}

// The live services as the store side sees them: each setter is recorded, stores its user default
// and pushes, as SoundService's and TextExpansionService's setters do.
class PushingLiveSettings final : public LiveSettings {
public:
    PushingLiveSettings(UserDefaults& defaults, std::function<void(const QString&, const QVariant&)> push)
        : m_defaults(defaults), m_push(std::move(push))
    {
    }

    bool expansionEnabled() const override { return recorded.expansionEnabled(); }
    void setExpansionEnabled(bool enabled) override
    {
        recorded.setExpansionEnabled(enabled);
        store(QStringLiteral("bl_expansionEnabled"), enabled);
    }
    bool soundEnabled() const override { return recorded.soundEnabled(); }
    void setSoundEnabled(bool enabled) override
    {
        recorded.setSoundEnabled(enabled);
        store(QStringLiteral("bl_soundEnabled"), enabled);
    }
    float soundVolume() const override { return recorded.soundVolume(); }
    void setSoundVolume(float volume) override
    {
        recorded.setSoundVolume(volume);
        m_defaults.setDouble(QStringLiteral("bl_soundVolume"), volume);
        m_push(QStringLiteral("bl_soundVolume"), QVariant::fromValue(volume));
    }
    QString selectedSoundName() const override { return recorded.selectedSoundName(); }
    void setSelectedSoundName(const QString& name) override
    {
        recorded.setSelectedSoundName(name);
        m_defaults.setString(QStringLiteral("bl_selectedSound"), name);
        m_push(QStringLiteral("bl_selectedSound"), name);
    }

    test::RecordingLiveSettings recorded;

private:
    void store(const QString& key, bool value)
    {
        m_defaults.setBool(key, value);
        m_push(key, value);
    }

    UserDefaults& m_defaults;
    std::function<void(const QString&, const QVariant&)> m_push;
};

// One device of the preference mirror: its preferences, its key-value store over the sync folder,
// the live services and the service between them.
struct PreferenceDevice {
    PreferenceDevice(const QString& name, const QString& folder, bool syncOn, bool folderThread = false, QString deviceName = QString(),
                     std::function<void(const QString&)> anotherComputerFound = {})
        : home(test::testHome() + QLatin1Char('/') + name),
          device(deviceName.isEmpty() ? SyncFolderLayout::newDeviceName() : deviceName),
          defaults(home + QStringLiteral("/preferences.json")),
          store({home + QStringLiteral("/kvstore.json"), home + QStringLiteral("/kvstore-clocks.json"), defaults, clock, scheduler, device,
                 folderThread, std::move(anotherComputerFound)}),
          service(store, defaults),
          live(defaults, [this](const QString& key, const QVariant& value) { service.push(key, value); })
    {
        // As the user set them once: a restart finds them as they were, and setting the folder
        // again would be a move to another folder.
        if (defaults.boolValue(StoreKeys::iCloudSyncEnabled.key) != syncOn)
            defaults.setBool(StoreKeys::iCloudSyncEnabled.key, syncOn);
        if (defaults.stringValue(StoreKeys::syncFolderPath.key) != folder)
            defaults.setString(StoreKeys::syncFolderPath.key, folder);
    }

    QString home;
    QString device;
    TestClock clock;
    VirtualScheduler scheduler;
    UserDefaults defaults;
    SyncFolderKeyValueStore store;
    SettingsSyncService service;
    PushingLiveSettings live;
};

QStringList filesUnder(const QString& folder)
{
    QStringList files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << it.next();
    return files;
}

// A stand-in for the shared store whose values a test sets directly.
class ScriptedKeyValueStore final : public KeyValueStore {
public:
    void setBool(const QString& key, bool value) override { values[key] = value; }
    void setDouble(const QString& key, double value) override { values[key] = value; }
    void setString(const QString& key, const QString& value) override { values[key] = value; }
    void remove(const QString& key) override { values.remove(key); }
    QVariant value(const QString& key) const override { return values.value(key); }
    bool synchronize() override
    {
        ++synchronizations;
        return true;
    }
    void changeExternally(ChangeReason reason, const QStringList& keys) { emit didChangeExternally(reason, keys); }

    QVariantMap values;
    int synchronizations = 0;
};

} // namespace

TEST(SettingsSyncService, KeyNamesAreTheSharedPreferenceKeys)
{
    const std::vector<std::pair<SyncedKey, QString>> expected{
        {SyncedKey::expansionEnabled, QStringLiteral("bl_expansionEnabled")},
        {SyncedKey::soundEnabled, QStringLiteral("bl_soundEnabled")},
        {SyncedKey::soundVolume, QStringLiteral("bl_soundVolume")},
        {SyncedKey::selectedSound, QStringLiteral("bl_selectedSound")},
    };
    ASSERT_EQ(SettingsSyncService::allKeys.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(SettingsSyncService::allKeys[i], expected[i].first) << "application order";
        EXPECT_EQ(SettingsSyncService::keyName(expected[i].first), expected[i].second);
        EXPECT_EQ(SettingsSyncService::syncedKey(expected[i].second), expected[i].first);
    }
    EXPECT_EQ(SettingsSyncService::syncedKey(QStringLiteral("bl_customSoundPath")), std::nullopt);
}

TEST(SettingsSyncService, PushStoresBySupportedTypeOnly)
{
    struct Case {
        const char* name;
        SyncedKey key;
        QVariant value;
        QVariant stored; // invalid: the key is absent afterwards
    };
    const std::vector<Case> cases{
        {"bool", SyncedKey::expansionEnabled, QVariant(false), QVariant(false)},
        {"float widened", SyncedKey::soundVolume, QVariant::fromValue(0.5f), QVariant(0.5)},
        {"float widened exactly", SyncedKey::soundVolume, QVariant::fromValue(0.1f), QVariant(static_cast<double>(0.1f))},
        {"text", SyncedKey::selectedSound, QVariant(QStringLiteral("Glass")), QVariant(QStringLiteral("Glass"))},
        {"no value removes", SyncedKey::selectedSound, QVariant(), QVariant()},
        {"integer ignored", SyncedKey::soundVolume, QVariant(1), QVariant(0.25)},
        {"double ignored", SyncedKey::soundVolume, QVariant(0.75), QVariant(0.25)},
        {"bytes ignored", SyncedKey::selectedSound, QVariant(QByteArray("x")), QVariant(QStringLiteral("Tink"))},
    };
    for (const Case& c : cases) {
        LocalKeyValueStore store(storePath());
        store.setDouble(QStringLiteral("bl_soundVolume"), 0.25);
        store.setString(QStringLiteral("bl_selectedSound"), QStringLiteral("Tink"));
        UserDefaults defaults(test::testHome() + QStringLiteral("/preferences.json"));
        SettingsSyncService service(store, defaults);
        service.push(c.key, c.value);
        const QVariant stored = store.value(SettingsSyncService::keyName(c.key));
        EXPECT_EQ(stored.isValid(), c.stored.isValid()) << c.name;
        if (c.stored.isValid()) {
            EXPECT_EQ(stored.typeId(), c.stored.typeId()) << c.name;
            EXPECT_EQ(stored, c.stored) << c.name;
        }
        // What is pushed survives a new process.
        LocalKeyValueStore reread(storePath());
        EXPECT_EQ(reread.value(SettingsSyncService::keyName(c.key)), stored) << c.name;
        QFile::remove(storePath());
    }
}

TEST(SettingsSyncService, PushByNameIgnoresOtherKeys)
{
    LocalKeyValueStore store(storePath());
    UserDefaults defaults(test::testHome() + QStringLiteral("/preferences.json"));
    SettingsSyncService service(store, defaults);
    service.push(QStringLiteral("bl_soundEnabled"), QVariant(true));
    service.push(QStringLiteral("bl_customSoundPath"), QVariant(QStringLiteral("/tmp/a.wav")));
    EXPECT_EQ(store.value(QStringLiteral("bl_soundEnabled")), QVariant(true));
    EXPECT_FALSE(store.value(QStringLiteral("bl_customSoundPath")).isValid());
}

TEST(LocalKeyValueStore, UnreadableFileIsKeptAsideAndTheStoreStartsEmpty)
{
    for (const QByteArray& content : {QByteArray("{not json"), QByteArray(R"({"values":{"a":{"type":"bool","value":"yes"}}})")}) {
        QDir().mkpath(QFileInfo(storePath()).absolutePath());
        {
            QFile file(storePath());
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(content);
        }
        LocalKeyValueStore store(storePath());
        EXPECT_FALSE(store.value(QStringLiteral("a")).isValid());
        ASSERT_FALSE(store.corruptFileBackupPath().isEmpty());
        QFile aside(store.corruptFileBackupPath());
        ASSERT_TRUE(aside.open(QIODevice::ReadOnly));
        EXPECT_EQ(aside.readAll(), content);
        store.setBool(QStringLiteral("a"), true);
        EXPECT_EQ(LocalKeyValueStore(storePath()).value(QStringLiteral("a")), QVariant(true));
        aside.remove();
        QFile::remove(storePath());
    }
}

TEST(SettingsSyncService, StartAppliesOnlyValuesOfTheKeysOwnTypeAndLeavesMissingOnesAlone)
{
    struct Case {
        const char* name;
        QString key;
        QVariant cloud;         // invalid: the shared store does not hold the key
        QVariant localDefault;  // what the user default holds afterwards (it starts at `before`)
        QStringList liveCalls;
    };
    const QVariant before(QStringLiteral("untouched"));
    const std::vector<Case> cases{
        {"bool", "bl_expansionEnabled", false, false, {"expansion=0"}},
        {"sound switch", "bl_soundEnabled", true, true, {"sound=1"}},
        {"volume narrowed", "bl_soundVolume", 0.5, 0.5, {"volume=0.5"}},
        {"volume clamped above", "bl_soundVolume", 7.0, 1.0, {"volume=1"}},
        {"volume clamped below", "bl_soundVolume", -0.25, 0.0, {"volume=0"}},
        {"sound name", "bl_selectedSound", QStringLiteral("Glass"), QStringLiteral("Glass"), {"soundName=Glass"}},
        {"custom only in the default", "bl_selectedSound", QStringLiteral("custom"), QStringLiteral("custom"), {}},
        {"missing leaves the local value", "bl_soundVolume", QVariant(), before, {}},
        {"bool as text ignored", "bl_expansionEnabled", QStringLiteral("true"), before, {}},
        {"volume as bool ignored", "bl_soundVolume", true, before, {}},
        {"name as number ignored", "bl_selectedSound", 3.0, before, {}},
    };
    for (const Case& c : cases) {
        UserDefaults defaults(test::testHome() + QStringLiteral("/%1.json").arg(QString::fromLatin1(c.name)));
        defaults.setBool(StoreKeys::iCloudSyncEnabled.key, true);
        for (SyncedKey key : SettingsSyncService::allKeys)
            defaults.setString(SettingsSyncService::keyName(key), before.toString());
        ScriptedKeyValueStore store;
        if (c.cloud.isValid())
            store.values[c.key] = c.cloud;
        PushingLiveSettings live(defaults, [](const QString&, const QVariant&) {});
        SettingsSyncService service(store, defaults);
        service.start(live);

        EXPECT_EQ(store.synchronizations, 1) << c.name;
        EXPECT_EQ(live.recorded.calls, c.liveCalls) << c.name;
        const QVariant stored = defaults.value(c.key);
        EXPECT_EQ(stored.typeId(), c.localDefault.typeId()) << c.name;
        EXPECT_EQ(stored, c.localDefault) << c.name;
    }
}

TEST(SettingsSyncService, ExternalChangesApplyForServerChangesAndTheInitialSyncOnly)
{
    struct Case {
        const char* name;
        bool started;
        bool syncOn;
        Reason reason;
        QStringList keys;
        QStringList liveCalls;
    };
    const QStringList volume{QStringLiteral("bl_soundVolume")};
    const std::vector<Case> cases{
        {"server change", true, true, Reason::ServerChange, volume, {"volume=0.25"}},
        {"initial sync", true, true, Reason::InitialSync, volume, {"volume=0.25"}},
        {"quota violation", true, true, Reason::QuotaViolation, volume, {}},
        {"account change", true, true, Reason::AccountChange, volume, {}},
        {"no keys", true, true, Reason::ServerChange, {}, {}},
        {"other keys ignored", true, true, Reason::ServerChange, {"bl_customSoundPath", "bl_soundVolume", "ai_model"}, {"volume=0.25"}},
        {"before start", false, true, Reason::ServerChange, volume, {}},
        {"sync switched off meanwhile", true, false, Reason::ServerChange, volume, {}},
    };
    for (const Case& c : cases) {
        UserDefaults defaults(test::testHome() + QStringLiteral("/%1.json").arg(QString::fromLatin1(c.name)));
        defaults.setBool(StoreKeys::iCloudSyncEnabled.key, true);
        ScriptedKeyValueStore store;
        PushingLiveSettings live(defaults, [](const QString&, const QVariant&) {});
        SettingsSyncService service(store, defaults);
        if (c.started)
            service.start(live);
        defaults.setBool(StoreKeys::iCloudSyncEnabled.key, c.syncOn);
        store.values[QStringLiteral("bl_soundVolume")] = 0.25;
        store.values[QStringLiteral("bl_customSoundPath")] = QStringLiteral("/tmp/x.wav");
        store.changeExternally(c.reason, c.keys);
        EXPECT_EQ(live.recorded.calls, c.liveCalls) << c.name;
        EXPECT_FALSE(defaults.contains(QStringLiteral("bl_customSoundPath"))) << c.name;
    }
}

TEST(SettingsSyncService, TwoDevicesSettleWithoutSendingValuesBackAndForth)
{
    const QString folder = test::testHome() + QStringLiteral("/QuillmarkSync");
    PreferenceDevice a(QStringLiteral("a"), folder, true);
    PreferenceDevice b(QStringLiteral("b"), folder, true);
    a.service.start(a.live);
    b.service.start(b.live);

    a.live.setSoundVolume(0.5f);
    a.live.setSelectedSoundName(QStringLiteral("Glass"));
    a.scheduler.advance(SyncFolderKeyValueStore::writeDelay);
    b.live.recorded.calls.clear();

    auto files = [&] { return filesUnder(folder); };
    QStringList previous;
    int rounds = 0;
    for (; rounds < 10 && files() != previous; ++rounds) {
        previous = files();
        for (PreferenceDevice* device : {&a, &b}) {
            device->store.synchronize();
            device->scheduler.advance(SyncFolderKeyValueStore::writeDelay);
        }
    }
    EXPECT_LE(rounds, 2) << "settled after one exchange";
    EXPECT_EQ(b.live.recorded.calls, (QStringList{"soundName=Glass", "volume=0.5"}));
    EXPECT_EQ(b.defaults.doubleValue(QStringLiteral("bl_soundVolume")), 0.5);
    EXPECT_FLOAT_EQ(b.live.soundVolume(), 0.5f);
    EXPECT_EQ(b.store.value(QStringLiteral("bl_soundVolume")), QVariant(0.5));

    // b's setters pushed the values it was given: equal, so nothing new left b.
    EXPECT_EQ(QDir(folder + QLatin1Char('/') + b.device).entryList(QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("keyvalues-0000000000000001.json")});
    QSignalSpy aChanges(&a.store, &KeyValueStore::didChangeExternally);
    a.store.synchronize();
    EXPECT_EQ(aChanges.count(), 0);
}

// As in the application: the folder is read and written on a thread of its own, and what it
// brings is applied here.
TEST(SettingsSyncService, WithTheFolderOnAThreadOfItsOwnAValueStillReachesTheOtherDevice)
{
    const QString folder = test::testHome() + QStringLiteral("/Threaded/QuillmarkSync");
    QDir().mkpath(test::testHome() + QStringLiteral("/Threaded"));
    PreferenceDevice a(QStringLiteral("ta"), folder, true, true);
    a.service.start(a.live);
    a.live.setSoundVolume(0.25f);
    a.scheduler.advance(SyncFolderKeyValueStore::writeDelay);
    const auto written = [&] {
        const QStringList files = filesUnder(folder + QLatin1Char('/') + a.device);
        if (files.size() != 1)
            return false;
        QFile file(files.front());
        return file.open(QIODevice::ReadOnly) && file.readAll().contains("bl_soundVolume");
    };
    ASSERT_TRUE(test::waitUntil(written)) << "one file, with the value, and none left over";

    PreferenceDevice b(QStringLiteral("tb"), folder, true, true);
    b.service.start(b.live);
    EXPECT_TRUE(test::waitUntil([&] { return b.live.soundVolume() == 0.25f; })) << "the initial sync applied a's value";
    a.store.flushAndStop();
    b.store.flushAndStop();
}

TEST(SettingsSyncService, WithSyncOffNothingIsWrittenUnderTheSyncFolder)
{
    const QString folder = test::testHome() + QStringLiteral("/QuillmarkSync");
    PreferenceDevice a(QStringLiteral("a"), folder, false);
    a.live.setSoundVolume(0.3f);
    a.live.setExpansionEnabled(false);
    a.scheduler.advance(std::chrono::minutes(10));
    a.store.synchronize();
    a.store.writeNow();
    EXPECT_FALSE(QFileInfo::exists(folder)) << "the folder is not even made";
    EXPECT_EQ(a.store.value(QStringLiteral("bl_soundVolume")), QVariant(static_cast<double>(0.3f))) << "the local copy has it";

    // Switched on later (the relaunch does that), the value made while off is what it sends.
    a.defaults.setBool(StoreKeys::iCloudSyncEnabled.key, true);
    a.store.synchronize();
    PreferenceDevice b(QStringLiteral("b"), folder, true);
    b.service.start(b.live);
    EXPECT_FLOAT_EQ(b.live.soundVolume(), 0.3f);
}

namespace {

QString keyValuesName(qint64 sequence)
{
    return SyncFolderLayout::fileName(SyncFolderLayout::FileKind::KeyValues, sequence);
}

QByteArray readBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

// Whatever lies in this device's own folder, its next preference file is one every reader takes:
// numbered from its own writes; and a file it never wrote there (by its bytes, not its size) means
// another computer under its name, which is told so that this device takes a name of its own.
TEST(SettingsSyncService, WhatTheOwnFolderHoldsNeverStopsThePreferenceWrites)
{
    enum class Planted { Nothing, AfterARestart, FarNumber, NextNumber, SameSizeInPlace, ConflictCopy };
    struct Case {
        const char* what;
        Planted planted;
        bool anotherComputer;
    };
    const Case cases[] = {
        {"nothing but its own file", Planted::Nothing, false},
        {"its own file, after a restart", Planted::AfterARestart, false},
        {"a stranger's keyvalues-9999999999999999.json", Planted::FarNumber, true},
        {"a stranger's next number", Planted::NextNumber, true},
        {"another version of its own file, of the same size", Planted::SameSizeInPlace, true},
        {"a conflict copy of its own file", Planted::ConflictCopy, true},
    };
    int round = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ++round;
        const QString folder = test::testHome() + QStringLiteral("/Own%1/QuillmarkSync").arg(round);
        QDir().mkpath(folder);
        QStringList found;
        const QString device = SyncFolderLayout::newDeviceName();
        auto mine = std::make_unique<PreferenceDevice>(QStringLiteral("own%1").arg(round), folder, true, false, device,
                                                       [&](const QString& under) { found << under; });
        mine->service.start(mine->live);
        mine->live.setSoundVolume(0.5f);
        mine->scheduler.advance(SyncFolderKeyValueStore::writeDelay);
        const QString ownFolder = folder + QLatin1Char('/') + device;
        const QStringList written = QDir(ownFolder).entryList(QDir::Files);
        ASSERT_EQ(written.size(), 1);
        const QString first = ownFolder + QLatin1Char('/') + written.front();
        const qint64 firstNumber = SyncFolderLayout::parseFileName(written.front())->sequence;

        QString planted;
        switch (c.planted) {
        case Planted::Nothing:
            break;
        case Planted::AfterARestart:
            mine->store.flushAndStop();
            mine.reset();
            mine = std::make_unique<PreferenceDevice>(QStringLiteral("own%1").arg(round), folder, true, false, device,
                                                      [&](const QString& under) { found << under; });
            mine->service.start(mine->live);
            break;
        case Planted::FarNumber:
        case Planted::NextNumber:
            planted = ownFolder + QLatin1Char('/') + keyValuesName(c.planted == Planted::FarNumber ? 9999999999999999 : firstNumber + 1);
            bringInPlace(planted, readBytes(first));
            break;
        case Planted::SameSizeInPlace:
            planted = first;
            ASSERT_TRUE(readBytes(first).contains("0.5"));
            bringInPlace(planted, readBytes(first).replace("0.5", "0.6"));
            break;
        case Planted::ConflictCopy:
            planted = ownFolder + QLatin1Char('/') + written.front().chopped(5) + QStringLiteral(".sync-conflict-20260115-120000-ABCDEFG.json");
            bringInPlace(planted, readBytes(first).replace("0.5", "0.6"));
            break;
        }
        const QByteArray plantedBytes = readBytes(planted);
        mine->store.synchronize();
        QCoreApplication::processEvents();
        EXPECT_EQ(found, c.anotherComputer ? QStringList{device} : QStringList()) << "told once, with the name it was found under";
        if (c.anotherComputer)
            mine->store.setDevice(SyncFolderLayout::newDeviceName());

        const QStringList before = QDir(ownFolder).entryList(QDir::Files, QDir::Name);
        const qint64 lastOwn = before.isEmpty() ? 0 : SyncFolderLayout::parseFileName(before.last())->sequence;
        mine->live.setSoundVolume(0.75f);
        mine->scheduler.advance(SyncFolderKeyValueStore::writeDelay);
        QCoreApplication::processEvents();
        EXPECT_EQ(found.size(), c.anotherComputer ? 1 : 0) << "the new name's folder holds only its own files";
        if (!planted.isEmpty()) {
            EXPECT_EQ(readBytes(planted), plantedBytes) << "what another computer wrote is left alone";
        }

        PreferenceDevice reader(QStringLiteral("reader%1").arg(round), folder, true);
        reader.service.start(reader.live);
        if (!c.anotherComputer) {
            EXPECT_FLOAT_EQ(reader.live.soundVolume(), 0.75f) << "the later write reached the other device";
        }
        QStringList ours;
        for (const QString& path : filesUnder(folder))
            if (readBytes(path).contains("0.75") && !path.contains(reader.device))
                ours << path.mid(folder.size() + 1);
        ASSERT_EQ(ours.size(), 1) << "written, once";
        const QString name = ours.front().section(QLatin1Char('/'), 1);
        ASSERT_TRUE(SyncFolderLayout::parseFileName(name)) << "under a name every reader takes";
        if (c.anotherComputer) {
            EXPECT_NE(ours.front().section(QLatin1Char('/'), 0, 0), device) << "under the new name";
            EXPECT_LT(SyncFolderLayout::parseFileName(name)->sequence, 10);
        } else {
            EXPECT_EQ(ours.front(), device + QLatin1Char('/') + keyValuesName(lastOwn + 1)) << "the number after its own last";
        }
    }
}

// This device's folder removed from the sync folder takes its preference file with it: it is written
// again at the next look (the folder watcher's, or the start's), so that a computer joining later
// still gets the values, even from a device that changed nothing since.
TEST(SettingsSyncService, AnOwnFolderRemovedHasThePreferencesWrittenAgain)
{
    struct Case {
        const char* what;
        bool whileOff;
    };
    const Case cases[] = {{"removed while running", false}, {"removed while the program was off, then started", true}};
    // One case; a failed assertion ends that case only.
    auto run = [](const Case& c, int round) {
        const QString folder = test::testHome() + QStringLiteral("/OwnGone%1/QuillmarkSync").arg(round);
        QDir().mkpath(folder);
        const QString device = SyncFolderLayout::newDeviceName();
        const QString label = QStringLiteral("gone%1").arg(round);
        auto mine = std::make_unique<PreferenceDevice>(label, folder, true, false, device);
        mine->service.start(mine->live);
        mine->live.setSoundVolume(0.5f);
        mine->scheduler.advance(SyncFolderKeyValueStore::writeDelay);
        const QString ownFolder = folder + QLatin1Char('/') + device;
        const QStringList before = QDir(ownFolder).entryList(QDir::Files);
        ASSERT_EQ(before.size(), 1);

        if (c.whileOff) {
            mine->store.flushAndStop();
            mine.reset();
            ASSERT_TRUE(QDir(ownFolder).removeRecursively());
            mine = std::make_unique<PreferenceDevice>(label, folder, true, false, device);
            mine->service.start(mine->live);
        } else {
            ASSERT_TRUE(QDir(ownFolder).removeRecursively());
            PreferenceDevice& running = *mine;
            ASSERT_TRUE(test::waitUntil([&] {
                QCoreApplication::processEvents();
                const auto next = running.scheduler.nextDueTime();
                return next.count() >= 0 && next <= running.scheduler.now() + SyncFolderKeyValueStore::readDelay;
            })) << "the folder watcher sees it go";
            mine->scheduler.advance(SyncFolderKeyValueStore::readDelay);
        }
        mine->scheduler.advance(SyncFolderKeyValueStore::writeDelay);
        const QStringList after = QDir(ownFolder).entryList(QDir::Files);
        ASSERT_EQ(after.size(), 1) << "written again";
        EXPECT_NE(after.front(), before.front()) << "under a number of its own";

        PreferenceDevice joiner(QStringLiteral("joiner%1").arg(round), folder, true);
        joiner.service.start(joiner.live);
        EXPECT_FLOAT_EQ(joiner.live.soundVolume(), 0.5f) << "a computer that joins gets the values";
        mine->store.flushAndStop();
    };
    int round = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        run(c, ++round);
    }
}

// Another computer's preference file whose clocks run far ahead of this one's is held back whole, as
// a batch of snippets with such a clock is (the snippet mirror tells it on the sync page): none of
// its values arrives, so none wins every later write here. Once this computer's clock has come
// near enough, the same file is taken.
TEST(SettingsSyncService, AFileWithAClockFarAheadIsHeldBackWholeAndTakenOnceTheClockIsNear)
{
    const QString folder = test::testHome() + QStringLiteral("/Ahead/QuillmarkSync");
    const QString other = SyncFolderLayout::newDeviceName();
    PreferenceDevice mine(QStringLiteral("ahead"), folder, true);
    const qint64 now = mine.clock.now().toMSecsSinceEpoch();
    constexpr qint64 hour = 3'600'000;
    QDir().mkpath(folder + QLatin1Char('/') + other);
    bringInPlace(folder + QLatin1Char('/') + other + QLatin1Char('/') + keyValuesName(1),
                 SyncFileCodec::encodeKeyValues({other,
                                                 1,
                                                 {{QStringLiteral("bl_soundVolume"), {HlcTimestamp{now + 72 * hour, 0, other}, 0.25}},
                                                  {QStringLiteral("bl_selectedSound"), {HlcTimestamp{now - hour, 0, other}, QStringLiteral("Glass")}}}}));
    mine.service.start(mine.live);
    EXPECT_EQ(mine.store.value(QStringLiteral("bl_soundVolume")), QVariant());
    EXPECT_EQ(mine.store.value(QStringLiteral("bl_selectedSound")), QVariant()) << "the whole file waits";
    EXPECT_TRUE(mine.live.recorded.calls.isEmpty()) << mine.live.recorded.calls.join(", ").toStdString();

    mine.clock.advance(25 * hour);
    mine.scheduler.advance(SyncFolderKeyValueStore::pollInterval);
    EXPECT_EQ(mine.store.value(QStringLiteral("bl_soundVolume")), QVariant(0.25)) << "taken once the clock is near";
    EXPECT_EQ(mine.store.value(QStringLiteral("bl_selectedSound")), QVariant(QStringLiteral("Glass")));
    EXPECT_FLOAT_EQ(mine.live.soundVolume(), 0.25f);
}

// Found by the shared settings, another computer under this device's name moves the snippet mirror
// to a new name too, once, and both then write there.
TEST(SettingsSyncService, AForeignSettingsFileMovesTheWholeDeviceToANewNameOnce)
{
    const QString folder = test::testHome() + QStringLiteral("/Moved/QuillmarkSync");
    QDir().mkpath(folder);
    test::SyncDevice library(QStringLiteral("library"), folder);
    library.start();
    const QString old = library.deviceName;
    PreferenceDevice settings(QStringLiteral("settings"), folder, true, false, old,
                              [&](const QString& under) { library.mirror->renewDeviceName(under); });
    QObject::connect(library.mirror.get(), &StoreMirror::deviceRenewed, &settings.store,
                     [&] { settings.store.setDevice(library.mirror->device()); });
    QSignalSpy renewed(library.mirror.get(), &StoreMirror::deviceRenewed);
    settings.service.start(settings.live);
    const QString planted = folder + QLatin1Char('/') + old + QLatin1Char('/') + keyValuesName(9999999999999999);
    bringInPlace(planted, QByteArray("{}"));

    settings.store.synchronize();
    ASSERT_TRUE(test::waitUntil([&] { return renewed.count() == 1; }));
    library.mirror->renewDeviceName(old);
    EXPECT_EQ(renewed.count(), 1) << "a name given up is not given up again";
    settings.live.setSoundVolume(0.25f);
    settings.scheduler.advance(SyncFolderKeyValueStore::writeDelay);
    library.scheduler.advance(SyncFolderMirror::exportDelay);
    const QString renewedFolder = folder + QLatin1Char('/') + library.mirror->device();
    const QStringList files = QDir(renewedFolder).entryList(QDir::Files);
    ASSERT_EQ(files.size(), 2) << files.join(QLatin1Char(' ')).toStdString();
    EXPECT_TRUE(files[0].startsWith(QStringLiteral("keyvalues-")) && readBytes(renewedFolder + QLatin1Char('/') + files[0]).contains("0.25"))
        << "the settings are written under the new name";
    EXPECT_EQ(files[1], SyncFolderLayout::fileName(SyncFolderLayout::FileKind::Snapshot, 1)) << "and the library";
    EXPECT_TRUE(QFileInfo::exists(planted));
}
