#include "Expansion/SoundService.h"

#include "Foundation/UserDefaults.h"
#include "Platform/SoundPlayer.h"
#include "Platform/linux/LinuxSoundPlayer.h"
#include "Store/SettingsSyncService.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <utility>

namespace quillmark {

namespace {

float sanitizedVolume(double volume)
{
    if (std::isnan(volume))
        return SoundService::kDefaultVolume;
    return float(std::clamp(volume, 0.0, 1.0));
}

// The stored volume as a number, if it is one: a float stored by us, an integer, or numeric text
// left by an older version or a hand edit.
std::optional<double> storedVolume(const UserDefaults& defaults)
{
    const auto type = defaults.typeOf(SoundService::kSoundVolumeKey);
    if (!type)
        return std::nullopt;
    switch (*type) {
    case UserDefaults::Type::Double:
    case UserDefaults::Type::Integer:
        return defaults.doubleForKey(SoundService::kSoundVolumeKey);
    case UserDefaults::Type::String: {
        bool ok = false;
        const double value = defaults.stringValue(SoundService::kSoundVolumeKey).value_or(QString()).toDouble(&ok);
        if (ok)
            return value;
        return std::numeric_limits<double>::quiet_NaN();
    }
    default:
        return std::numeric_limits<double>::quiet_NaN();
    }
}

} // namespace

SoundService::SoundService(Dependencies dependencies, QObject* parent)
    : QObject(parent)
    , m_defaults(dependencies.defaults)
    , m_player(dependencies.player)
    , m_push(std::move(dependencies.push))
    , m_soundsFolder(dependencies.soundsFolder.isEmpty() ? defaultSoundsFolder() : dependencies.soundsFolder)
{
    // Initial values are read only: neither written back nor mirrored.
    m_selectedSoundName = m_defaults.stringValue(kSelectedSoundKey).value_or(kFallbackSound);
    m_soundEnabled = m_defaults.contains(kSoundEnabledKey) ? m_defaults.boolForKey(kSoundEnabledKey) : true;
    const auto volume = storedVolume(m_defaults);
    m_volume = volume ? sanitizedVolume(*volume) : kDefaultVolume;

    // Through the setter, which writes the same path back.
    const QString customPath = m_defaults.stringValue(kCustomSoundPathKey).value_or(QString());
    if (!customPath.isEmpty())
        setCustomSoundURL(QUrl::fromLocalFile(customPath));
}

SoundService::~SoundService() = default;

SoundService& SoundService::shared()
{
    static LinuxSoundPlayer* player = new LinuxSoundPlayer();
    static SoundService* service = new SoundService(
        {UserDefaults::standard(), *player,
         [](const QString& key, const QVariant& value) { SettingsSyncService::shared().push(key, value); },
         QString()});
    return *service;
}

QString SoundService::defaultSoundsFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/Quillmark/Sounds");
}

void SoundService::push(const QString& key, const QVariant& value)
{
    if (m_push)
        m_push(key, value);
}

void SoundService::setSelectedSoundName(const QString& name)
{
    const bool changed = name != m_selectedSoundName;
    m_selectedSoundName = name;
    m_defaults.setString(kSelectedSoundKey, name);
    push(kSelectedSoundKey, QVariant::fromValue(name));
    if (changed)
        emit selectedSoundNameChanged(name);
}

void SoundService::setSoundEnabled(bool enabled)
{
    const bool changed = enabled != m_soundEnabled;
    m_soundEnabled = enabled;
    m_defaults.setBool(kSoundEnabledKey, enabled);
    push(kSoundEnabledKey, QVariant::fromValue(enabled));
    if (changed)
        emit soundEnabledChanged(enabled);
}

void SoundService::setVolume(float volume)
{
    const float value = sanitizedVolume(volume);
    const bool changed = value != m_volume;
    m_volume = value;
    m_defaults.setDouble(kSoundVolumeKey, double(value));
    push(kSoundVolumeKey, QVariant::fromValue(value));
    if (changed)
        emit volumeChanged(value);
}

void SoundService::setCustomSoundURL(const QUrl& url)
{
    const QUrl value = url.isLocalFile() && !url.toLocalFile().isEmpty() ? url : QUrl();
    const bool changed = value != m_customSoundURL;
    m_customSoundURL = value;
    if (value.isEmpty())
        m_defaults.remove(kCustomSoundPathKey);
    else
        m_defaults.setString(kCustomSoundPathKey, value.toLocalFile());
    if (changed)
        emit customSoundURLChanged(value);
}

void SoundService::playExpansionSound()
{
    if (!m_soundEnabled)
        return;
    if (m_selectedSoundName == kCustomSelection)
        playCustomSound();
    else
        playSystemSound(m_selectedSoundName);
}

void SoundService::playSystemSound(const QString& name)
{
    m_player.playSystemSound(name, m_volume);
}

void SoundService::playCustomSound()
{
    if (m_customSoundURL.isEmpty())
        return;
    auto playback = m_player.openCustomSound(m_customSoundURL.toLocalFile());
    if (!playback) {
        playSystemSound(kFallbackSound);
        return;
    }
    // Replacing the previous player stops it.
    m_audioPlayer = std::move(playback);
    // The playback belongs to this service and never calls back after it is gone.
    m_audioPlayer->play(m_volume, [this] { playSystemSound(kFallbackSound); });
}

void SoundService::importCustomSound(const QUrl& chosenFile)
{
    // The security scope of the chosen file has no counterpart here: reading it is always allowed.
    if (!chosenFile.isLocalFile())
        return;
    const QString chosenPath = chosenFile.toLocalFile();
    const QFileInfo chosen(chosenPath);

    QDir().mkpath(m_soundsFolder);
    const QString destination = m_soundsFolder + QLatin1Char('/') + chosen.fileName();
    const QFileInfo destinationInfo(destination);

    QUrl result = chosenFile;
    if (!chosen.isFile()) {
        // Not a file that can be copied (a folder, gone): nothing in the folder is touched.
    } else if (destinationInfo.exists() && destinationInfo.canonicalFilePath() == chosen.canonicalFilePath()) {
        // The chosen file already is the one in the folder: removing it first would delete it.
        result = QUrl::fromLocalFile(destination);
    } else {
        QFile::remove(destination);
        if (QFile::copy(chosenPath, destination))
            result = QUrl::fromLocalFile(destination);
    }
    setCustomSoundURL(result);
    setSelectedSoundName(kCustomSelection);
}

} // namespace quillmark
