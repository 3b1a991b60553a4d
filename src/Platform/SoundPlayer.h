#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace quillmark {

// One custom sound file opened for playing. Destroying it stops the sound.
class CustomSoundPlayback {
public:
    virtual ~CustomSoundPlayback() = default;

    // Starts playing at `volume` (0 to 1). When the audio system finds out later that the file
    // cannot be played after all (not audio, an unsupported format), `onFailure` is called once,
    // on the main thread, from the event loop; never after this object is destroyed.
    virtual void play(float volume, std::function<void()> onFailure) = 0;
};

// The audio output: our own short sounds by name, and sound files chosen by the user.
// A machine without an audio device plays nothing and says nothing about it.
class SoundPlayer {
public:
    virtual ~SoundPlayer() = default;

    // The names of the sounds that ship with the application, in the order they are offered.
    static const QStringList& systemSoundNames();

    // Starts the bundled sound called `name` at `volume` (0 to 1). A name that is not one of
    // systemSoundNames() plays nothing and returns false.
    virtual bool playSystemSound(const QString& name, float volume) = 0;

    // Opens the file at `filePath`; none when it cannot be opened at all (missing, a folder,
    // unreadable). Problems with the content are reported later through the playback.
    virtual std::unique_ptr<CustomSoundPlayback> openCustomSound(const QString& filePath) = 0;

    // Whether anything played can be heard: a sound server and an output device are there.
    virtual bool canPlayAudio() = 0;
};

} // namespace quillmark
