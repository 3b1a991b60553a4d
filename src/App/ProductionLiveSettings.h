#pragma once

#include "Store/LiveSettings.h"

namespace quillmark {

class SoundService;
class TextExpansionService;

// The live settings as the expansion and sound services hold them; their setters store the
// preference and push it to the mirror.
class ProductionLiveSettings final : public LiveSettings {
public:
    ProductionLiveSettings(TextExpansionService& expansion, SoundService& sound);

    bool expansionEnabled() const override;
    void setExpansionEnabled(bool enabled) override;
    bool soundEnabled() const override;
    void setSoundEnabled(bool enabled) override;
    float soundVolume() const override;
    void setSoundVolume(float volume) override;
    QString selectedSoundName() const override;
    void setSelectedSoundName(const QString& name) override;

private:
    TextExpansionService& m_expansion;
    SoundService& m_sound;
};

} // namespace quillmark
