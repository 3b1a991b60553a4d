#include "Expansion/SoundService.h"

#include "Expansion/ExpansionKeys.h"
#include "Foundation/Preferences.h"
#include "Foundation/SharedInstance.h"
#include "Foundation/UserDefaults.h"
#include "Platform/SoundPlayer.h"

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
    const auto type = defaults.typeOf(ExpansionKeys::soundVolume.key);
    if (!type)
        return std::nullopt;
    switch (*type) {
    case UserDefaults::Type::Double:
    case UserDefaults::Type::Integer:
        return defaults.doubleForKey(ExpansionKeys::soundVolume.key);
    case UserDefaults::Type::String: {
        bool ok = false;
        const double value = defaults.stringValue(ExpansionKeys::soundVolume.key).value_or(QString()).toDouble(&ok);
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
    , m_preferences(dependencies.preferences)
    , m_player(dependencies.player)
    , m_soundsFolder(std::move(dependencies.soundsFolder))
{
    // Initial values are read only: neither written back nor mirrored.
    const UserDefaults& defaults = m_preferences.defaults();
    m_selectedSoundName = m_preferences.value(ExpansionKeys::selectedSound);
    m_soundEnabled = defaults.contains(ExpansionKeys::soundEnabled.key) ? defaults.boolForKey(ExpansionKeys::soundEnabled.key)
                                                                        : ExpansionKeys::soundEnabled.defaultValue;
    const auto volume = storedVolume(defaults);
    m_volume = volume ? sanitizedVolume(*volume) : ExpansionKeys::soundVolume.defaultValue;

    // Through the setter, which writes the same path back.
    const QString customPath = m_preferences.value(ExpansionKeys::customSoundPath);
    if (!customPath.isEmpty())
        setCustomSoundURL(QUrl::fromLocalFile(customPath));
}

SoundService::~SoundService() = default;

SoundService& SoundService::shared()
{
    return SharedInstance<SoundService>::get();
}

QString SoundService::defaultSoundsFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/Quillmark/Sounds");
}

void SoundService::setSelectedSoundName(const QString& name)
{
    if (m_preferences.assign(ExpansionKeys::selectedSound, m_selectedSoundName, name))
        emit selectedSoundNameChanged(name);
}

void SoundService::setSoundEnabled(bool enabled)
{
    if (m_preferences.assign(ExpansionKeys::soundEnabled, m_soundEnabled, enabled))
        emit soundEnabledChanged(enabled);
}

void SoundService::setVolume(float volume)
{
    const float value = sanitizedVolume(volume);
    if (m_preferences.assign(ExpansionKeys::soundVolume, m_volume, value))
        emit volumeChanged(value);
}

void SoundService::setCustomSoundURL(const QUrl& url)
{
    const QUrl value = url.isLocalFile() && !url.toLocalFile().isEmpty() ? url : QUrl();
    const bool changed = value != m_customSoundURL;
    m_customSoundURL = value;
    if (value.isEmpty())
        m_preferences.defaults().remove(ExpansionKeys::customSoundPath.key);
    else
        m_preferences.write(ExpansionKeys::customSoundPath, value.toLocalFile());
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

bool SoundService::canPlayAudio()
{
    return m_player.canPlayAudio();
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
