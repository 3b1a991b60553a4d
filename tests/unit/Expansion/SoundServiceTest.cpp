#include "Expansion/SoundService.h"

#include "Foundation/Preferences.h"
#include "Foundation/UserDefaults.h"
#include "Platform/fake/FakeSoundPlayer.h"
#include "Store/KeyValueStore.h"
#include "Store/SettingsSyncService.h"

#include "support/RecordingMirror.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

using namespace quillmark;

namespace {

struct PushRecord {
    QString key;
    QVariant value;
};

class SoundServiceTest : public ::testing::Test {
protected:
    SoundServiceTest()
        : defaults(quillmark::test::testHome() + QStringLiteral("/prefs.json"))
    {
        mirror.onPush = [this](const QString& key, const QVariant& value) {
            // What the mirror sees must already be in the user defaults.
            storedWhenPushed.push_back(defaults.value(key));
            pushes.push_back({key, value});
        };
    }

    SoundService& service()
    {
        if (!m_service) {
            m_service = std::make_unique<SoundService>(SoundService::Dependencies{preferences, player, soundsFolder});
        }
        return *m_service;
    }

    static QString writeFile(const QString& path, const QByteArray& content)
    {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(content);
        return path;
    }

    static QByteArray readFile(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    QString home() const { return quillmark::test::testHome(); }

    UserDefaults defaults;
    quillmark::test::RecordingMirror mirror;
    Preferences preferences{defaults, mirror};
    FakeSoundPlayer player;
    QString soundsFolder = quillmark::test::testHome() + QStringLiteral("/data/Quillmark/Sounds");
    std::vector<PushRecord> pushes;
    std::vector<QVariant> storedWhenPushed;

private:
    std::unique_ptr<SoundService> m_service;
};

TEST_F(SoundServiceTest, FirstLaunchIsTinkOnAtEightyPercentAndWritesNothing)
{
    SoundService& sound = service();
    EXPECT_EQ(sound.selectedSoundName(), QStringLiteral("Tink"));
    EXPECT_TRUE(sound.soundEnabled());
    EXPECT_FLOAT_EQ(sound.volume(), 0.8f);
    EXPECT_TRUE(sound.customSoundURL().isEmpty());
    EXPECT_TRUE(defaults.keys().isEmpty());
    EXPECT_TRUE(pushes.empty());
}

TEST_F(SoundServiceTest, ReadsStoredValuesWithoutPushingThem)
{
    const QString custom = writeFile(home() + QStringLiteral("/chime.aiff"), "x");
    defaults.setString(QStringLiteral("bl_selectedSound"), QStringLiteral("Glass"));
    defaults.setBool(QStringLiteral("bl_soundEnabled"), false);
    defaults.setDouble(QStringLiteral("bl_soundVolume"), 0.25);
    defaults.setString(QStringLiteral("bl_customSoundPath"), custom);

    SoundService& sound = service();
    EXPECT_EQ(sound.selectedSoundName(), QStringLiteral("Glass"));
    EXPECT_FALSE(sound.soundEnabled()) << "a stored false must not become the default true";
    EXPECT_FLOAT_EQ(sound.volume(), 0.25f);
    EXPECT_EQ(sound.customSoundURL(), QUrl::fromLocalFile(custom));
    EXPECT_EQ(defaults.stringValue(QStringLiteral("bl_customSoundPath")), custom);
    EXPECT_TRUE(pushes.empty());
}

TEST_F(SoundServiceTest, StoredVolumeIsKeptWithinZeroToOne)
{
    struct Case {
        const char* name;
        QVariant stored;
        float expected;
    };
    const std::vector<Case> cases = {
        {"above one", QVariant(1.7), 1.0f},
        {"below zero", QVariant(-0.3), 0.0f},
        {"whole number", QVariant(qint64(1)), 1.0f},
        {"numeric text", QVariant(QStringLiteral("0.4")), 0.4f},
        {"text", QVariant(QStringLiteral("loud")), 0.8f},
        {"boolean", QVariant(true), 0.8f},
        {"bytes", QVariant(QByteArray("\x01")), 0.8f},
    };
    for (const Case& c : cases) {
        defaults.setValue(QStringLiteral("bl_soundVolume"), c.stored);
        FakeSoundPlayer localPlayer;
        SoundService sound({preferences, localPlayer, soundsFolder});
        EXPECT_FLOAT_EQ(sound.volume(), c.expected) << c.name;
    }
}

TEST_F(SoundServiceTest, EverySetterStoresThenPushesAlsoAnUnchangedValue)
{
    struct Case {
        const char* name;
        std::function<void(SoundService&)> assign;
        QString key;
        QVariant expected;
        int expectedType;
    };
    const std::vector<Case> cases = {
        {"unchanged sound", [](SoundService& s) { s.setSelectedSoundName(QStringLiteral("Tink")); },
         QStringLiteral("bl_selectedSound"), QStringLiteral("Tink"), QMetaType::QString},
        {"new sound", [](SoundService& s) { s.setSelectedSoundName(QStringLiteral("Hero")); },
         QStringLiteral("bl_selectedSound"), QStringLiteral("Hero"), QMetaType::QString},
        {"unchanged switch", [](SoundService& s) { s.setSoundEnabled(true); },
         QStringLiteral("bl_soundEnabled"), true, QMetaType::Bool},
        {"switch off", [](SoundService& s) { s.setSoundEnabled(false); },
         QStringLiteral("bl_soundEnabled"), false, QMetaType::Bool},
        {"unchanged volume", [](SoundService& s) { s.setVolume(0.8f); },
         QStringLiteral("bl_soundVolume"), 0.8f, QMetaType::Float},
        {"half volume", [](SoundService& s) { s.setVolume(0.5f); },
         QStringLiteral("bl_soundVolume"), 0.5f, QMetaType::Float},
        {"volume above one", [](SoundService& s) { s.setVolume(4.0f); },
         QStringLiteral("bl_soundVolume"), 1.0f, QMetaType::Float},
        {"volume not a number", [](SoundService& s) { s.setVolume(std::numeric_limits<float>::quiet_NaN()); },
         QStringLiteral("bl_soundVolume"), 0.8f, QMetaType::Float},
    };
    for (const Case& c : cases) {
        pushes.clear();
        storedWhenPushed.clear();
        defaults.remove(c.key);
        c.assign(service());

        ASSERT_EQ(pushes.size(), 1u) << c.name;
        EXPECT_EQ(pushes[0].key, c.key) << c.name;
        EXPECT_EQ(pushes[0].value.typeId(), c.expectedType) << c.name;
        EXPECT_EQ(pushes[0].value, c.expected) << c.name;
        // Stored before the push, as the type the preference is read back with.
        ASSERT_TRUE(storedWhenPushed[0].isValid()) << c.name;
        if (c.expectedType == QMetaType::Float)
            EXPECT_FLOAT_EQ(float(storedWhenPushed[0].toDouble()), c.expected.toFloat()) << c.name;
        else
            EXPECT_EQ(storedWhenPushed[0], c.expected) << c.name;
    }
    // What was stored is what the next launch reads.
    FakeSoundPlayer localPlayer;
    SoundService relaunched({preferences, localPlayer, soundsFolder});
    EXPECT_EQ(relaunched.selectedSoundName(), QStringLiteral("Hero"));
    EXPECT_FALSE(relaunched.soundEnabled());
    EXPECT_FLOAT_EQ(relaunched.volume(), 0.8f);
}

TEST_F(SoundServiceTest, ThePreferenceMirrorReceivesTheThreeSharedSettings)
{
    LocalKeyValueStore store(home() + QStringLiteral("/kvstore.json"));
    SettingsSyncService sync(store, defaults);
    Preferences mirrored(defaults, sync);
    SoundService sound({mirrored, player, soundsFolder});
    sound.setSoundEnabled(false);
    sound.setVolume(0.5f);
    sound.setSelectedSoundName(QStringLiteral("Pop"));
    sound.setCustomSoundURL(QUrl::fromLocalFile(home() + QStringLiteral("/bell.wav")));

    EXPECT_EQ(store.value(QStringLiteral("bl_soundEnabled")), QVariant(false));
    EXPECT_EQ(store.value(QStringLiteral("bl_soundVolume")).typeId(), QMetaType::Double);
    EXPECT_DOUBLE_EQ(store.value(QStringLiteral("bl_soundVolume")).toDouble(), 0.5);
    EXPECT_EQ(store.value(QStringLiteral("bl_selectedSound")), QVariant(QStringLiteral("Pop")));
    EXPECT_FALSE(store.value(QStringLiteral("bl_customSoundPath")).isValid()) << "the custom file is never mirrored";
}

TEST_F(SoundServiceTest, ChangesAreAnnouncedOnlyWhenTheValueChanges)
{
    SoundService& sound = service();
    QSignalSpy selection(&sound, &SoundService::selectedSoundNameChanged);
    QSignalSpy volume(&sound, &SoundService::volumeChanged);
    sound.setSelectedSoundName(QStringLiteral("Tink"));
    sound.setVolume(0.8f);
    EXPECT_EQ(selection.count(), 0);
    EXPECT_EQ(volume.count(), 0);
    sound.setSelectedSoundName(QStringLiteral("Pop"));
    sound.setVolume(0.1f);
    EXPECT_EQ(selection.count(), 1);
    EXPECT_EQ(volume.count(), 1);
}

TEST_F(SoundServiceTest, CustomSoundLocationIsStoredOrRemovedButNeverPushed)
{
    SoundService& sound = service();
    const QString path = home() + QStringLiteral("/bell.wav");
    sound.setCustomSoundURL(QUrl::fromLocalFile(path));
    EXPECT_EQ(defaults.stringValue(QStringLiteral("bl_customSoundPath")), path);
    sound.setCustomSoundURL(QUrl());
    EXPECT_FALSE(defaults.contains(QStringLiteral("bl_customSoundPath")));
    sound.setCustomSoundURL(QUrl(QStringLiteral("https://example.com/bell.wav")));
    EXPECT_TRUE(sound.customSoundURL().isEmpty());
    EXPECT_FALSE(defaults.contains(QStringLiteral("bl_customSoundPath")));
    EXPECT_TRUE(pushes.empty());
}

TEST_F(SoundServiceTest, ExpansionPlaysTheSelectedSoundAtTheVolumeWhileEnabled)
{
    const QString existing = writeFile(home() + QStringLiteral("/mine.ogg"), "audio");
    const QString unopenable = writeFile(home() + QStringLiteral("/locked.ogg"), "audio");
    player.unopenable.insert(unopenable);

    struct Case {
        const char* name;
        bool enabled;
        QString selection;
        QString customPath;  // empty: none
        QStringList expected;
    };
    const std::vector<Case> cases = {
        {"system sound", true, QStringLiteral("Glass"), {}, {QStringLiteral("System:Glass")}},
        {"custom file", true, QStringLiteral("custom"), existing, {QStringLiteral("Custom:") + existing}},
        {"custom without a file", true, QStringLiteral("custom"), {}, {}},
        {"custom file deleted", true, QStringLiteral("custom"), home() + QStringLiteral("/gone.ogg"),
         {QStringLiteral("System:Tink")}},
        {"custom file unreadable", true, QStringLiteral("custom"), unopenable, {QStringLiteral("System:Tink")}},
        {"custom is only the exact word", true, QStringLiteral("Custom"), existing, {}},
        {"unknown name", true, QStringLiteral("Nope"), {}, {}},
        {"disabled system sound", false, QStringLiteral("Glass"), {}, {}},
        {"disabled custom", false, QStringLiteral("custom"), existing, {}},
    };
    SoundService& sound = service();
    sound.setVolume(0.3f);
    for (const Case& c : cases) {
        sound.setSoundEnabled(c.enabled);
        sound.setSelectedSoundName(c.selection);
        sound.setCustomSoundURL(c.customPath.isEmpty() ? QUrl() : QUrl::fromLocalFile(c.customPath));
        player.played.clear();
        sound.playExpansionSound();
        EXPECT_EQ(player.playedLabels(), c.expected) << c.name;
        for (const auto& played : player.played)
            EXPECT_FLOAT_EQ(played.volume, 0.3f) << c.name;
    }
}

TEST_F(SoundServiceTest, CustomFileThatTurnsOutNotToBeAudioPlaysTink)
{
    const QString file = writeFile(home() + QStringLiteral("/notes.txt"), "not audio");
    SoundService& sound = service();
    sound.setCustomSoundURL(QUrl::fromLocalFile(file));
    sound.playCustomSound();
    ASSERT_EQ(player.playedLabels(), QStringList{QStringLiteral("Custom:") + file});
    ASSERT_TRUE(player.failLastPlayback());
    EXPECT_EQ(player.playedLabels(), (QStringList{QStringLiteral("Custom:") + file, QStringLiteral("System:Tink")}));
}

TEST_F(SoundServiceTest, ANewCustomSoundReplacesThePreviousPlayer)
{
    const QString file = writeFile(home() + QStringLiteral("/mine.ogg"), "audio");
    SoundService& sound = service();
    sound.setCustomSoundURL(QUrl::fromLocalFile(file));
    sound.playCustomSound();
    sound.playCustomSound();
    EXPECT_EQ(player.livePlaybacks(), 1) << "the previous player is released, which stops it";
    EXPECT_EQ(player.played.size(), 2u);
}

TEST_F(SoundServiceTest, ImportCopiesIntoTheSoundsFolderAndSelectsIt)
{
    const QString chosen = writeFile(home() + QStringLiteral("/Downloads/chime.aiff"), "first");
    SoundService& sound = service();
    sound.importCustomSound(QUrl::fromLocalFile(chosen));

    const QString copy = soundsFolder + QStringLiteral("/chime.aiff");
    EXPECT_EQ(readFile(copy), QByteArray("first"));
    EXPECT_EQ(sound.customSoundURL(), QUrl::fromLocalFile(copy));
    EXPECT_EQ(defaults.stringValue(QStringLiteral("bl_customSoundPath")), copy);
    EXPECT_EQ(sound.selectedSoundName(), QStringLiteral("custom"));
    ASSERT_EQ(pushes.size(), 1u);
    EXPECT_EQ(pushes[0].key, QStringLiteral("bl_selectedSound"));
    EXPECT_EQ(pushes[0].value, QStringLiteral("custom"));
    EXPECT_EQ(readFile(chosen), QByteArray("first")) << "the user's own file is left alone";
}

TEST_F(SoundServiceTest, ImportReplacesOnlyAFileOfTheSameName)
{
    SoundService& sound = service();
    sound.importCustomSound(QUrl::fromLocalFile(writeFile(home() + QStringLiteral("/a/chime.aiff"), "first")));
    sound.importCustomSound(QUrl::fromLocalFile(writeFile(home() + QStringLiteral("/b/chime.aiff"), "second")));
    EXPECT_EQ(readFile(soundsFolder + QStringLiteral("/chime.aiff")), QByteArray("second"));

    sound.importCustomSound(QUrl::fromLocalFile(writeFile(home() + QStringLiteral("/bell.wav"), "bell")));
    EXPECT_EQ(readFile(soundsFolder + QStringLiteral("/chime.aiff")), QByteArray("second"));
    EXPECT_EQ(readFile(soundsFolder + QStringLiteral("/bell.wav")), QByteArray("bell"));
    EXPECT_EQ(sound.customSoundURL(), QUrl::fromLocalFile(soundsFolder + QStringLiteral("/bell.wav")));
    EXPECT_EQ(sound.selectedSoundName(), QStringLiteral("custom"));
}

TEST_F(SoundServiceTest, ImportingTheFileAlreadyInTheSoundsFolderKeepsIt)
{
    const QString inFolder = writeFile(soundsFolder + QStringLiteral("/chime.aiff"), "precious");
    // The same file reached through another spelling of its path, and through a link.
    const QString viaDots = soundsFolder + QStringLiteral("/../Sounds/chime.aiff");
    const QString link = home() + QStringLiteral("/link-to-sounds");
    ASSERT_TRUE(QFile::link(soundsFolder, link));
    for (const QString& chosen : {inFolder, viaDots, link + QStringLiteral("/chime.aiff")}) {
        SoundService& sound = service();
        sound.setSelectedSoundName(QStringLiteral("Basso"));
        sound.importCustomSound(QUrl::fromLocalFile(chosen));
        EXPECT_EQ(readFile(inFolder), QByteArray("precious")) << qPrintable(chosen);
        EXPECT_EQ(sound.customSoundURL(), QUrl::fromLocalFile(inFolder)) << qPrintable(chosen);
        EXPECT_EQ(sound.selectedSoundName(), QStringLiteral("custom")) << qPrintable(chosen);
    }
}

TEST_F(SoundServiceTest, ImportThatCannotCopyPointsAtTheChosenFile)
{
    const QString chosen = writeFile(home() + QStringLiteral("/bell.wav"), "bell");
    // A regular file where the sounds folder should be: neither the folder nor the copy can be made.
    writeFile(home() + QStringLiteral("/blocker"), "");
    soundsFolder = home() + QStringLiteral("/blocker/Sounds");
    SoundService& sound = service();
    sound.importCustomSound(QUrl::fromLocalFile(chosen));
    EXPECT_EQ(sound.customSoundURL(), QUrl::fromLocalFile(chosen));
    EXPECT_EQ(sound.selectedSoundName(), QStringLiteral("custom"));
    EXPECT_EQ(readFile(chosen), QByteArray("bell"));
}

TEST_F(SoundServiceTest, ImportOfSomethingThatIsNotAFileTouchesNothingInTheFolder)
{
    // A folder that holds a file of the chosen folder's name must keep it.
    const QString bystander = writeFile(soundsFolder + QStringLiteral("/Music"), "keep");
    QDir().mkpath(home() + QStringLiteral("/Music"));
    SoundService& sound = service();
    sound.importCustomSound(QUrl::fromLocalFile(home() + QStringLiteral("/Music")));
    EXPECT_EQ(readFile(bystander), QByteArray("keep"));

    // Not a local file at all: nothing changes.
    sound.setSelectedSoundName(QStringLiteral("Pop"));
    sound.importCustomSound(QUrl(QStringLiteral("https://example.com/bell.wav")));
    EXPECT_EQ(sound.selectedSoundName(), QStringLiteral("Pop"));
}

} // namespace
