#pragma once

#include <QObject>
#include <QString>
#include <QUrl>
#include <QVariant>

#include <functional>
#include <memory>

namespace quillmark {

class CustomSoundPlayback;
class SoundPlayer;
class UserDefaults;

// The sound played after each expansion, and its settings. Every assignment of a setting stores
// it at once, also when the value is unchanged; the three shared ones then go to the preference
// mirror. Main thread only.
class SoundService final : public QObject {
    Q_OBJECT
public:
    // Preference keys; the first three are also the mirror's keys.
    static inline const QString kSelectedSoundKey = QStringLiteral("bl_selectedSound");
    static inline const QString kSoundEnabledKey = QStringLiteral("bl_soundEnabled");
    static inline const QString kSoundVolumeKey = QStringLiteral("bl_soundVolume");
    static inline const QString kCustomSoundPathKey = QStringLiteral("bl_customSoundPath");
    // The value of selectedSoundName that means "the file at customSoundURL".
    static inline const QString kCustomSelection = QStringLiteral("custom");
    // Played instead of a custom file that cannot be played, and on a first launch.
    static inline const QString kFallbackSound = QStringLiteral("Tink");
    static constexpr float kDefaultVolume = 0.8f;

    // Hands one changed value to the preference mirror: the key and a bool, a float or a QString.
    using Push = std::function<void(const QString& key, const QVariant& value)>;

    struct Dependencies {
        UserDefaults& defaults;
        SoundPlayer& player;
        Push push;
        // Where imported sound files are copied; defaultSoundsFolder() when empty.
        QString soundsFolder;
    };

    explicit SoundService(Dependencies dependencies, QObject* parent = nullptr);
    ~SoundService() override;

    // The production instance: the standard user defaults, the Linux player and the preference
    // mirror. Created on first use and kept until the process ends.
    static SoundService& shared();

    // $XDG_DATA_HOME/Quillmark/Sounds
    static QString defaultSoundsFolder();
    QString soundsFolder() const { return m_soundsFolder; }

    QString selectedSoundName() const { return m_selectedSoundName; }
    bool soundEnabled() const { return m_soundEnabled; }
    float volume() const { return m_volume; }
    // Empty when there is none.
    QUrl customSoundURL() const { return m_customSoundURL; }

    void setSelectedSoundName(const QString& name);
    void setSoundEnabled(bool enabled);
    // Kept within 0 to 1; a value that is not a number gives the default volume.
    void setVolume(float volume);
    // Anything but a local file counts as none and removes the stored path. Never mirrored.
    void setCustomSoundURL(const QUrl& url);

    // After each expansion: the selected sound, when sounds are on.
    void playExpansionSound();
    // One of our named sounds at the current volume; any other name plays nothing.
    void playSystemSound(const QString& name);
    // The file at customSoundURL; "Tink" instead when it cannot be played.
    void playCustomSound();
    // Copies the chosen file into the sounds folder and selects it.
    void importCustomSound(const QUrl& chosenFile);

signals:
    // Emitted after a setting took a different value (an unchanged assignment is stored and
    // mirrored, but not announced).
    void selectedSoundNameChanged(const QString& name);
    void soundEnabledChanged(bool enabled);
    void volumeChanged(float volume);
    void customSoundURLChanged(const QUrl& url);

private:
    void push(const QString& key, const QVariant& value);

    UserDefaults& m_defaults;
    SoundPlayer& m_player;
    Push m_push;
    QString m_soundsFolder;

    QString m_selectedSoundName;
    bool m_soundEnabled = true;
    float m_volume = kDefaultVolume;
    QUrl m_customSoundURL;
    // The last custom sound, kept so that it plays to the end; replacing it stops it.
    std::unique_ptr<CustomSoundPlayback> m_audioPlayer;
};

} // namespace quillmark
