#pragma once

#include "Platform/SoundPlayer.h"

#include <QSet>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

namespace quillmark {

// Records what would have been played. A custom file opens when it is a readable regular file and
// is not in `unopenable`; failLastPlayback() plays the part of an audio system that discovers
// afterwards that a file is not audio.
class FakeSoundPlayer final : public SoundPlayer {
public:
    struct Played {
        enum class Kind { System, Custom };
        Kind kind;
        QString nameOrPath;
        float volume;
    };

    FakeSoundPlayer();
    ~FakeSoundPlayer() override;

    bool playSystemSound(const QString& name, float volume) override;
    std::unique_ptr<CustomSoundPlayback> openCustomSound(const QString& filePath) override;
    bool canPlayAudio() override { return hasAudioOutput; }

    // False plays the part of a machine without a sound server: everything is recorded as
    // played, and nothing is heard.
    bool hasAudioOutput = true;

    // Everything started, in order.
    std::vector<Played> played;
    // As "System:Tink" / "Custom:/path", for compact expectations.
    QStringList playedLabels() const;

    // Names that play; all bundled names unless a test changes it.
    QSet<QString> knownSystemSounds;
    // Paths whose opening fails although the file is there.
    QSet<QString> unopenable;

    // How many custom playbacks exist right now (a replaced one must be gone).
    int livePlaybacks() const;
    // Calls the failure callback of the newest playback that was started and still exists.
    // Returns false when there is none.
    bool failLastPlayback();

private:
    class Playback;
    friend class Playback;
    std::vector<Playback*> m_live;
};

} // namespace quillmark
