#include "Store/KeyValueStore.h"
#include "Store/SettingsSyncService.h"

#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

using namespace quillmark;
using SyncedKey = SettingsSyncService::SyncedKey;

namespace {

QString storePath()
{
    return quillmark::test::testHome() + QStringLiteral("/data/Quillmark/kvstore.json");
}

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
        SettingsSyncService service(store);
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
    SettingsSyncService service(store);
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
