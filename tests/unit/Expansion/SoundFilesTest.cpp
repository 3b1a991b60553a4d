#include "Platform/linux/LinuxSoundPlayer.h"

#include "support/TestEnvironment.h"

#include <QAudioFormat>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QSet>
#include <QWaveDecoder>

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

using namespace quillmark;

namespace {

struct Wav {
    int channels = 0;
    int sampleRate = 0;
    int bitsPerSample = 0;
    int format = 0;
    QByteArray data;
};

quint32 le(const QByteArray& bytes, qsizetype pos, int width)
{
    quint32 value = 0;
    for (int i = width - 1; i >= 0; --i)
        value = (value << 8) | quint8(bytes.at(pos + i));
    return value;
}

// A plain RIFF reader: our files must be the simplest kind of WAV that every player reads.
std::optional<Wav> parseWav(const QByteArray& bytes)
{
    if (bytes.size() < 44 || !bytes.startsWith("RIFF") || bytes.mid(8, 4) != "WAVE")
        return std::nullopt;
    if (le(bytes, 4, 4) != quint32(bytes.size() - 8))
        return std::nullopt;
    Wav wav;
    qsizetype pos = 12;
    while (pos + 8 <= bytes.size()) {
        const QByteArray id = bytes.mid(pos, 4);
        const quint32 size = le(bytes, pos + 4, 4);
        if (pos + 8 + qsizetype(size) > bytes.size())
            return std::nullopt;
        const qsizetype body = pos + 8;
        if (id == "fmt ") {
            if (size < 16)
                return std::nullopt;
            wav.format = int(le(bytes, body, 2));
            wav.channels = int(le(bytes, body + 2, 2));
            wav.sampleRate = int(le(bytes, body + 4, 4));
            wav.bitsPerSample = int(le(bytes, body + 14, 2));
        } else if (id == "data") {
            wav.data = bytes.mid(body, size);
        }
        pos += 8 + size + (size & 1);
    }
    if (wav.format == 0 || wav.data.isEmpty())
        return std::nullopt;
    return wav;
}

std::vector<qint16> samples(const Wav& wav)
{
    std::vector<qint16> out(std::size_t(wav.data.size() / 2));
    for (std::size_t i = 0; i < out.size(); ++i)
        out[i] = qint16(le(wav.data, qsizetype(2 * i), 2));
    return out;
}

QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

TEST(SoundFiles, EveryOfferedNameHasAShortAudibleWavOfItsOwn)
{
    const LinuxSoundPlayer player;  // the folders the application itself searches
    ASSERT_EQ(SoundPlayer::systemSoundNames().size(), 14);
    QSet<QByteArray> fingerprints;
    for (const QString& name : SoundPlayer::systemSoundNames()) {
        const QString path = player.systemSoundFile(name);
        ASSERT_FALSE(path.isEmpty()) << qPrintable(name) << " was not generated into the build tree";
        const QByteArray bytes = readFile(path);
        const auto wav = parseWav(bytes);
        ASSERT_TRUE(wav) << qPrintable(name) << " is not a well-formed WAV file";
        EXPECT_EQ(wav->format, 1) << qPrintable(name);
        EXPECT_EQ(wav->channels, 1) << qPrintable(name);
        EXPECT_EQ(wav->sampleRate, 44100) << qPrintable(name);
        EXPECT_EQ(wav->bitsPerSample, 16) << qPrintable(name);

        const auto pcm = samples(*wav);
        const double seconds = double(pcm.size()) / wav->sampleRate;
        EXPECT_GT(seconds, 0.05) << qPrintable(name);
        EXPECT_LT(seconds, 1.5) << qPrintable(name) << " is too long for a notification";
        int peak = 0;
        for (qint16 s : pcm)
            peak = std::max(peak, std::abs(int(s)));
        EXPECT_GT(peak, 8000) << qPrintable(name) << " is nearly silent";
        EXPECT_LT(peak, 32767) << qPrintable(name) << " clips";
        EXPECT_LT(std::abs(int(pcm.front())), 500) << qPrintable(name) << " starts with a click";
        EXPECT_LT(std::abs(int(pcm.back())), 50) << qPrintable(name) << " ends with a click";

        fingerprints.insert(QCryptographicHash::hash(wav->data, QCryptographicHash::Sha256));

        // The decoder QSoundEffect uses accepts it as well.
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        QWaveDecoder decoder(&file);
        bool known = false;
        QObject::connect(&decoder, &QWaveDecoder::formatKnown, [&] { known = true; });
        ASSERT_TRUE(decoder.open(QIODevice::ReadOnly)) << qPrintable(name);
        EXPECT_TRUE(quillmark::test::waitUntil([&] { return known; }, 5000)) << qPrintable(name);
        EXPECT_EQ(decoder.audioFormat().sampleRate(), 44100) << qPrintable(name);
    }
    EXPECT_EQ(fingerprints.size(), 14) << "two names sound the same";
}

TEST(SoundFiles, OnlyNamesInTheTableLeadToAFile)
{
    const LinuxSoundPlayer player;
    ASSERT_FALSE(player.systemSoundFile(QStringLiteral("Tink")).isEmpty());
    const QStringList notNames = {
        QString(), QStringLiteral("tink"), QStringLiteral("Tink.wav"), QStringLiteral("tink.wav"),
        QStringLiteral("../sounds/tink"), QStringLiteral("Tink/../Ping"), QStringLiteral("/etc/passwd"),
        QStringLiteral("custom"), QStringLiteral("Tink "),
    };
    LinuxSoundPlayer silentPlayer(QStringList{player.systemSoundFile(QStringLiteral("Tink")).section('/', 0, -2)});
    for (const QString& name : notNames) {
        EXPECT_TRUE(player.systemSoundFile(name).isEmpty()) << qPrintable(name);
        EXPECT_FALSE(silentPlayer.playSystemSound(name, 1.0f)) << qPrintable(name);
    }
}

TEST(SoundFiles, TheFirstFolderHoldingTheFileWins)
{
    const QString home = quillmark::test::testHome();
    const QString empty = home + QStringLiteral("/empty");
    const QString first = home + QStringLiteral("/first");
    const QString second = home + QStringLiteral("/second");
    for (const QString& folder : {empty, first, second})
        QDir().mkpath(folder);
    for (const QString& folder : {first, second}) {
        QFile file(folder + QStringLiteral("/ping.wav"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    const LinuxSoundPlayer player({empty, first, second});
    EXPECT_EQ(player.systemSoundFile(QStringLiteral("Ping")), first + QStringLiteral("/ping.wav"));
    EXPECT_TRUE(player.systemSoundFile(QStringLiteral("Pop")).isEmpty());
    EXPECT_TRUE(LinuxSoundPlayer({empty}).systemSoundFile(QStringLiteral("Ping")).isEmpty());
}

// Captures every Qt message while it exists.
class MessageTrap {
public:
    MessageTrap() { s_messages.clear(); m_previous = qInstallMessageHandler(&MessageTrap::handle); }
    ~MessageTrap() { qInstallMessageHandler(m_previous); }
    const QStringList& messages() const { return s_messages; }

private:
    static void handle(QtMsgType, const QMessageLogContext&, const QString& message) { s_messages << message; }
    static inline QStringList s_messages;
    QtMessageHandler m_previous = nullptr;
};

// Sets an environment variable for one scope.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const QByteArray& value)
        : m_name(name), m_had(qEnvironmentVariableIsSet(name)), m_old(qgetenv(name))
    {
        if (value.isNull())
            qunsetenv(name);
        else
            qputenv(name, value);
    }
    ~ScopedEnv()
    {
        if (m_had)
            qputenv(m_name, m_old);
        else
            qunsetenv(m_name);
    }

private:
    const char* m_name;
    bool m_had;
    QByteArray m_old;
};

TEST(SoundFiles, WithoutASoundServerNothingPlaysAndNothingIsLogged)
{
    const QString runtime = quillmark::test::testHome() + QStringLiteral("/runtime");
    QDir().mkpath(runtime);
    ScopedEnv noServer("PULSE_SERVER", QByteArray());
    ScopedEnv emptyRuntime("XDG_RUNTIME_DIR", runtime.toLocal8Bit());
    if (QFileInfo::exists(QStringLiteral("/run/pulse/native")))
        GTEST_SKIP() << "this machine runs a system-wide sound server";

    LinuxSoundPlayer player;
    const QString custom = player.systemSoundFile(QStringLiteral("Glass"));
    ASSERT_FALSE(custom.isEmpty());
    MessageTrap trap;
    EXPECT_FALSE(LinuxSoundPlayer::audioOutputAvailable());
    EXPECT_TRUE(player.playSystemSound(QStringLiteral("Tink"), 0.8f)) << "a known name still counts as played";
    auto playback = player.openCustomSound(custom);
    ASSERT_NE(playback, nullptr) << "a readable file opens even when it cannot be heard";
    bool failed = false;
    playback->play(0.8f, [&] { failed = true; });
    QCoreApplication::processEvents();
    EXPECT_FALSE(failed);
    EXPECT_EQ(player.openCustomSound(quillmark::test::testHome() + QStringLiteral("/missing.wav")), nullptr);
    EXPECT_EQ(player.openCustomSound(quillmark::test::testHome()), nullptr) << "a folder is not a sound";
    EXPECT_TRUE(trap.messages().isEmpty()) << qPrintable(trap.messages().join('\n'));
}

} // namespace
