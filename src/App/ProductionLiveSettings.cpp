#include "App/ProductionLiveSettings.h"

#include "Expansion/SoundService.h"
#include "Expansion/TextExpansionService.h"

namespace quillmark {

ProductionLiveSettings::ProductionLiveSettings(TextExpansionService& expansion, SoundService& sound)
    : m_expansion(expansion), m_sound(sound)
{
}

bool ProductionLiveSettings::expansionEnabled() const { return m_expansion.isEnabled(); }
void ProductionLiveSettings::setExpansionEnabled(bool enabled) { m_expansion.setEnabled(enabled); }
bool ProductionLiveSettings::soundEnabled() const { return m_sound.soundEnabled(); }
void ProductionLiveSettings::setSoundEnabled(bool enabled) { m_sound.setSoundEnabled(enabled); }
float ProductionLiveSettings::soundVolume() const { return m_sound.volume(); }
void ProductionLiveSettings::setSoundVolume(float volume) { m_sound.setVolume(volume); }
QString ProductionLiveSettings::selectedSoundName() const { return m_sound.selectedSoundName(); }
void ProductionLiveSettings::setSelectedSoundName(const QString& name) { m_sound.setSelectedSoundName(name); }

} // namespace quillmark
