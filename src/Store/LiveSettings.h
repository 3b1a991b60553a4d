#pragma once

#include <QString>

namespace quillmark {

// The four live settings that the preference mirror and a backup restore read and set, as the
// store side sees them. The composition root backs it with the expansion and sound services, so
// the store never links them. Each setter behaves as the service's own setter: it stores its user
// default and pushes the value to the preference mirror. Main thread only.
class LiveSettings {
public:
    virtual ~LiveSettings() = default;

    virtual bool expansionEnabled() const = 0;
    virtual void setExpansionEnabled(bool enabled) = 0;
    virtual bool soundEnabled() const = 0;
    virtual void setSoundEnabled(bool enabled) = 0;
    virtual float soundVolume() const = 0;
    virtual void setSoundVolume(float volume) = 0;
    virtual QString selectedSoundName() const = 0;
    virtual void setSelectedSoundName(const QString& name) = 0;
};

} // namespace quillmark
