#pragma once

#include <QObject>
#include <QString>
#include <QUrl>
#include <QVariant>

#include <functional>
#include <memory>

namespace quillmark {

class CustomSoundPlayback;
class Preferences;
class SoundPlayer;

// The sound played after each expansion, and its settings. Every assignment of a setting stores
// it at once, also when the value is unchanged; the three shared ones then go to the preference
// mirror. Main thread only.
class SoundService final : public QObject {
    Q_OBJECT
public:
    // The value of selectedSoundName that means "the file at customSoundURL".
    static inline const QString kCustomSelection = QStringLiteral("custom");
    // Played instead of a custom file that cannot be played, and on a first launch.
    static inline const QString kFallbackSound = QStringLiteral("Tink");
    static constexpr float kDefaultVolume = 0.8f;

    struct Dependencies {
        Preferences& preferences;
        SoundPlayer& player;
        // Where imported sound files are copied: defaultSoundsFolder() in the application.
        QString soundsFolder;
    };

    explicit SoundService(Dependencies dependencies, QObject* parent = nullptr);
    ~SoundService() override;

    // The application's instance, made by the composition root.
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
    // Whether what is played can be heard on this machine.
    bool canPlayAudio();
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
    Preferences& m_preferences;
    SoundPlayer& m_player;
    QString m_soundsFolder;

    QString m_selectedSoundName;
    bool m_soundEnabled = true;
    float m_volume = kDefaultVolume;
    QUrl m_customSoundURL;
    // The last custom sound, kept so that it plays to the end; replacing it stops it.
    std::unique_ptr<CustomSoundPlayback> m_audioPlayer;
};

} // namespace quillmark
