#include "Platform/linux/LinuxSoundPlayer.h"

#include <QAudioDevice>
#include <QAudioOutput>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMediaDevices>
#include <QMediaPlayer>
#include <QSoundEffect>
#include <QStandardPaths>
#include <QUrl>

#include <array>
#include <utility>

namespace quillmark {

namespace {

struct BundledSound {
    const char* name;
    const char* fileName;
};

// The only way from a sound's name to a file. Must match what tools/soundgen writes.
constexpr std::array<BundledSound, 14> kBundledSounds = {{
    {"Basso", "basso.wav"},
    {"Blow", "blow.wav"},
    {"Bottle", "bottle.wav"},
    {"Frog", "frog.wav"},
    {"Funk", "funk.wav"},
    {"Glass", "glass.wav"},
    {"Hero", "hero.wav"},
    {"Morse", "morse.wav"},
    {"Ping", "ping.wav"},
    {"Pop", "pop.wav"},
    {"Purr", "purr.wav"},
    {"Sosumi", "sosumi.wav"},
    {"Submarine", "submarine.wav"},
    {"Tink", "tink.wav"},
}};

const char* bundledFileName(const QString& name)
{
    for (const BundledSound& sound : kBundledSounds) {
        if (name == QLatin1String(sound.name))
            return sound.fileName;
    }
    return nullptr;
}

// Qt's audio backend on Linux talks to a PulseAudio-compatible server (PulseAudio or PipeWire).
// Without one it prints warnings as soon as devices are listed, so look for the server's socket
// first.
bool soundServerReachable()
{
    if (!qEnvironmentVariableIsEmpty("PULSE_SERVER"))
        return true;
    const QString runtimeDir = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtimeDir.isEmpty() && QFileInfo::exists(runtimeDir + QStringLiteral("/pulse/native")))
        return true;
    return QFileInfo::exists(QStringLiteral("/run/pulse/native"));
}

class SilentPlayback final : public CustomSoundPlayback {
public:
    void play(float, std::function<void()>) override {}
};

class MediaPlayerPlayback final : public CustomSoundPlayback {
public:
    explicit MediaPlayerPlayback(const QString& filePath)
    {
        m_player.setAudioOutput(&m_output);
        m_player.setSource(QUrl::fromLocalFile(filePath));
    }

    ~MediaPlayerPlayback() override
    {
        QObject::disconnect(m_errorConnection);
        QObject::disconnect(m_statusConnection);
        m_player.stop();
    }

    void play(float volume, std::function<void()> onFailure) override
    {
        m_onFailure = std::move(onFailure);
        m_errorConnection = QObject::connect(&m_player, &QMediaPlayer::errorOccurred, &m_player,
                                             [this](QMediaPlayer::Error error, const QString&) {
                                                 if (error != QMediaPlayer::NoError)
                                                     fail();
                                             });
        m_statusConnection = QObject::connect(&m_player, &QMediaPlayer::mediaStatusChanged, &m_player,
                                              [this](QMediaPlayer::MediaStatus status) {
                                                  if (status == QMediaPlayer::InvalidMedia)
                                                      fail();
                                              });
        m_output.setVolume(volume);
        m_player.play();
    }

private:
    void fail()
    {
        // Report later, not from inside the player's own signal: the handler may replace (and
        // so destroy) this playback.
        if (m_failed || !m_onFailure)
            return;
        m_failed = true;
        QMetaObject::invokeMethod(
            &m_player, [callback = m_onFailure] { callback(); }, Qt::QueuedConnection);
    }

    QAudioOutput m_output;
    QMediaPlayer m_player;
    QMetaObject::Connection m_errorConnection;
    QMetaObject::Connection m_statusConnection;
    std::function<void()> m_onFailure;
    bool m_failed = false;
};

} // namespace

LinuxSoundPlayer::LinuxSoundPlayer(QStringList soundFolders, QObject* parent)
    : QObject(parent)
    , m_soundFolders(std::move(soundFolders))
{
}

LinuxSoundPlayer::~LinuxSoundPlayer() = default;

QStringList LinuxSoundPlayer::defaultSoundFolders()
{
    const QString relative = QStringLiteral("quillmark/sounds");
    QStringList folders;
    folders << QDir::cleanPath(QCoreApplication::applicationDirPath() + QStringLiteral("/../share/") + relative);
#ifdef QUILLMARK_SOUNDS_INSTALL_DIR
    folders << QStringLiteral(QUILLMARK_SOUNDS_INSTALL_DIR);
#endif
    for (const QString& dataDir : QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation))
        folders << dataDir + QLatin1Char('/') + relative;
    folders.removeDuplicates();
    return folders;
}

QString LinuxSoundPlayer::systemSoundFile(const QString& name) const
{
    const char* fileName = bundledFileName(name);
    if (!fileName)
        return {};
    for (const QString& folder : m_soundFolders) {
        const QString path = folder + QLatin1Char('/') + QLatin1String(fileName);
        if (QFileInfo(path).isFile())
            return path;
    }
    return {};
}

bool LinuxSoundPlayer::audioOutputAvailable()
{
    return soundServerReachable() && !QMediaDevices::audioOutputs().isEmpty();
}

bool LinuxSoundPlayer::playSystemSound(const QString& name, float volume)
{
    const QString path = systemSoundFile(name);
    if (path.isEmpty())
        return false;
    if (!audioOutputAvailable())
        return true;
    if (!m_devices) {
        // An effect stays on the output it was made for; after a change of outputs the next
        // play makes a new one on the current default.
        m_devices = new QMediaDevices(this);
        connect(m_devices, &QMediaDevices::audioOutputsChanged, this, [this] { m_effects.clear(); });
    }
    auto& effect = m_effects[path];
    if (!effect) {
        effect = std::make_unique<QSoundEffect>();
        effect->setSource(QUrl::fromLocalFile(path));
    }
    effect->setVolume(volume);
    // A load still in progress starts playing once it is done.
    effect->play();
    return true;
}

std::unique_ptr<CustomSoundPlayback> LinuxSoundPlayer::openCustomSound(const QString& filePath)
{
    const QFileInfo info(filePath);
    if (!info.isFile())
        return nullptr;
    QFile file(filePath);
    if (!file.open(QIODevice::ReadOnly))
        return nullptr;
    file.close();
    if (!audioOutputAvailable())
        return std::make_unique<SilentPlayback>();
    return std::make_unique<MediaPlayerPlayback>(filePath);
}

} // namespace quillmark
