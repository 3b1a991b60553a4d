#pragma once

#include "Platform/SoundPlayer.h"

#include <QObject>
#include <QStringList>

#include <map>
#include <memory>

class QMediaDevices;
class QSoundEffect;

namespace quillmark {

// Plays our bundled WAV sounds through QSoundEffect (low latency, no media framework needed)
// and the user's own files of any common format through QMediaPlayer.
class LinuxSoundPlayer final : public QObject, public SoundPlayer {
    Q_OBJECT
public:
    // `soundFolders` are searched in order for the bundled files.
    explicit LinuxSoundPlayer(QStringList soundFolders = defaultSoundFolders(), QObject* parent = nullptr);
    ~LinuxSoundPlayer() override;

    // share/quillmark/sounds beside the executable's folder (the build tree and an installed
    // prefix have the same shape), the configured install location, then the XDG data folders.
    static QStringList defaultSoundFolders();

    // The bundled file of the sound called `name`, found through a fixed table of names; empty for
    // any other name or when the file is not there. The name itself never becomes part of a path.
    QString systemSoundFile(const QString& name) const;

    // Whether there is a sound server with an output to play on. Asked without letting the audio
    // backend complain when there is none.
    static bool audioOutputAvailable();

    bool playSystemSound(const QString& name, float volume) override;
    std::unique_ptr<CustomSoundPlayback> openCustomSound(const QString& filePath) override;
    bool canPlayAudio() override { return audioOutputAvailable(); }

private:
    QStringList m_soundFolders;
    QMediaDevices* m_devices = nullptr;
    std::map<QString, std::unique_ptr<QSoundEffect>> m_effects;
};

} // namespace quillmark
