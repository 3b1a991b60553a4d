// The real player against a private sound server with a null output, when one can be started.

#include "Expansion/SoundService.h"
#include "Foundation/Preferences.h"
#include "support/RecordingMirror.h"
#include "Foundation/UserDefaults.h"
#include "Platform/linux/LinuxSoundPlayer.h"

#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

using namespace quillmark;

namespace {

class SoundPlaybackTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        const QString daemon = QStandardPaths::findExecutable(QStringLiteral("pulseaudio"));
        if (daemon.isEmpty() || QStandardPaths::findExecutable(QStringLiteral("pactl")).isEmpty())
            return;
        s_runtime = new QTemporaryDir();
        QFile::setPermissions(s_runtime->path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), s_runtime->path());
        env.insert(QStringLiteral("HOME"), s_runtime->path());
        env.remove(QStringLiteral("PULSE_SERVER"));
        // The idle exit ends a server left behind by a crashed test once its last client is gone.
        s_server = new QProcess();
        s_server->setProcessEnvironment(env);
        s_server->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        s_server->setStandardOutputFile(QProcess::nullDevice());
        s_server->start(daemon, {QStringLiteral("-n"), QStringLiteral("--daemonize=no"),
                                 QStringLiteral("--exit-idle-time=10"), QStringLiteral("--use-pid-file=no"),
                                 QStringLiteral("--log-target=stderr"), QStringLiteral("--log-level=0"),
                                 QStringLiteral("--load=module-null-sink"),
                                 QStringLiteral("--load=module-native-protocol-unix")});
        const QString socket = s_runtime->path() + QStringLiteral("/pulse/native");
        if (!s_server->waitForStarted(10000)
            || !quillmark::test::waitUntil([&] { return QFileInfo::exists(socket); }, 20000)) {
            TearDownTestSuite();
            return;
        }
        // Before anything in this process touches the audio backend, which connects only once.
        qputenv("XDG_RUNTIME_DIR", s_runtime->path().toLocal8Bit());
        qunsetenv("PULSE_SERVER");
    }

    static void TearDownTestSuite()
    {
        if (s_server) {
            s_server->terminate();
            if (!s_server->waitForFinished(5000))
                s_server->kill();
            s_server->waitForFinished(5000);
            delete s_server;
            s_server = nullptr;
        }
        delete s_runtime;
        s_runtime = nullptr;
    }

    void SetUp() override
    {
        if (!s_server)
            GTEST_SKIP() << "no private sound server could be started";
        ASSERT_TRUE(quillmark::test::waitUntil([] { return LinuxSoundPlayer::audioOutputAvailable(); }, 20000));
    }

    // The streams the server is playing for its clients.
    static int streams()
    {
        QProcess pactl;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), s_runtime->path());
        env.insert(QStringLiteral("HOME"), s_runtime->path());
        pactl.setProcessEnvironment(env);
        pactl.start(QStringLiteral("pactl"), {QStringLiteral("list"), QStringLiteral("short"), QStringLiteral("sink-inputs")});
        if (!pactl.waitForFinished(10000))
            return -1;
        const QByteArray out = pactl.readAllStandardOutput().trimmed();
        return out.isEmpty() ? 0 : int(out.count('\n')) + 1;
    }

    // A plain tone long enough to be seen while it plays.
    static QString writeTone(const QString& path, double seconds)
    {
        const int rate = 44100;
        const int frames = int(seconds * rate);
        QByteArray data;
        for (int i = 0; i < frames; ++i) {
            const qint16 s = qint16(8000 * std::sin(6.283185307 * 440 * i / rate));
            data.append(char(s & 0xff)).append(char((s >> 8) & 0xff));
        }
        auto le = [](quint32 v, int n) {
            QByteArray b;
            for (int i = 0; i < n; ++i)
                b.append(char((v >> (8 * i)) & 0xff));
            return b;
        };
        QByteArray wav = "RIFF" + le(36 + data.size(), 4) + "WAVEfmt " + le(16, 4) + le(1, 2) + le(1, 2)
            + le(rate, 4) + le(rate * 2, 4) + le(2, 2) + le(16, 2) + "data" + le(data.size(), 4) + data;
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(wav);
        return path;
    }

    static inline QProcess* s_server = nullptr;
    static inline QTemporaryDir* s_runtime = nullptr;
};

TEST_F(SoundPlaybackTest, BundledSoundIsPlayedOnTheServer)
{
    LinuxSoundPlayer player;
    const int before = streams();
    ASSERT_TRUE(player.playSystemSound(QStringLiteral("Submarine"), 0.5f));
    EXPECT_TRUE(quillmark::test::waitUntil([&] { return streams() > before; }, 20000));
}

TEST_F(SoundPlaybackTest, CustomFilePlaysUntilItsPlaybackIsReleased)
{
    LinuxSoundPlayer player;
    const QString tone = writeTone(quillmark::test::testHome() + QStringLiteral("/tone.wav"), 30);
    const int before = streams();
    auto playback = player.openCustomSound(tone);
    ASSERT_NE(playback, nullptr);
    bool failed = false;
    playback->play(0.5f, [&] { failed = true; });
    ASSERT_TRUE(quillmark::test::waitUntil([&] { return streams() > before; }, 20000));
    playback.reset();
    EXPECT_TRUE(quillmark::test::waitUntil([&] { return streams() == before; }, 20000))
        << "a released player must stop";
    EXPECT_FALSE(failed);
}

TEST_F(SoundPlaybackTest, FileThatIsNotAudioReportsAFailureLater)
{
    LinuxSoundPlayer player;
    const QString path = quillmark::test::testHome() + QStringLiteral("/notes.wav");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("these are not the sounds you are looking for");
    file.close();
    const int before = streams();
    auto playback = player.openCustomSound(path);
    ASSERT_NE(playback, nullptr);
    int failures = 0;
    playback->play(0.5f, [&] { ++failures; });
    EXPECT_TRUE(quillmark::test::waitUntil([&] { return failures > 0; }, 20000));
    quillmark::test::waitUntil([] { return false; }, 300);
    EXPECT_EQ(failures, 1) << "one failure, reported once";
    EXPECT_EQ(streams(), before) << "nothing was heard of it";
}

TEST_F(SoundPlaybackTest, ServiceFallsBackToTinkForAFileThatIsNotAudio)
{
    LinuxSoundPlayer player;
    UserDefaults defaults(quillmark::test::testHome() + QStringLiteral("/prefs.json"));
    quillmark::test::RecordingMirror mirror;
    Preferences preferences(defaults, mirror);
    SoundService sound({preferences, player, quillmark::test::testHome() + QStringLiteral("/Sounds")});
    const QString path = quillmark::test::testHome() + QStringLiteral("/notes.mp3");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not audio either");
    file.close();
    sound.setCustomSoundURL(QUrl::fromLocalFile(path));
    sound.setSelectedSoundName(QStringLiteral("custom"));
    const int before = streams();
    sound.playExpansionSound();
    // The failed file gives no lasting stream; the stream that appears is Tink's.
    EXPECT_TRUE(quillmark::test::waitUntil([&] { return streams() > before; }, 20000));
}

} // namespace
