#pragma once

#include "Foundation/Setting.h"
#include "Store/StoreKeys.h"

#include <QString>

namespace quillmark {

// The preferences of the expansion engine and the expansion sound. The four that the preference
// mirror shares are declared with the mirror and only named here.
namespace ExpansionKeys {

inline const Setting<bool>& expansionEnabled = StoreKeys::expansionEnabled;
inline const Setting<bool>& soundEnabled = StoreKeys::soundEnabled;
inline const Setting<float>& soundVolume = StoreKeys::soundVolume;
inline const Setting<QString>& selectedSound = StoreKeys::selectedSound;
// The imported custom sound file; never mirrored, since the file is only on this machine.
inline const Setting<QString> customSoundPath{QStringLiteral("bl_customSoundPath")};

} // namespace ExpansionKeys

} // namespace quillmark
