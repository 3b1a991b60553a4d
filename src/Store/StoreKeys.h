#pragma once

#include "Foundation/Setting.h"

#include <QString>

namespace quillmark {

// The preferences the store layer owns: the sync switch, and the four that the preference mirror
// shares between the user's devices (the engine's switch and the expansion sound), declared here
// because the mirror is the one place that lists them all.
namespace StoreKeys {

// Read once at launch; switching it on relaunches the application.
inline const Setting<bool> iCloudSyncEnabled{QStringLiteral("bl_iCloudSyncEnabled"), false};
// The folder the user's file-sync service replicates between their devices; a leading "~" is
// the home folder.
inline const Setting<QString> syncFolderPath{QStringLiteral("bl_syncFolderPath"), QStringLiteral("~/QuillmarkSync")};

// Mirrored, in the order in which the mirror applies them.
inline const Setting<bool> expansionEnabled{QStringLiteral("bl_expansionEnabled"), true, true};
inline const Setting<bool> soundEnabled{QStringLiteral("bl_soundEnabled"), true, true};
inline const Setting<float> soundVolume{QStringLiteral("bl_soundVolume"), 0.8f, true};
inline const Setting<QString> selectedSound{QStringLiteral("bl_selectedSound"), QStringLiteral("Tink"), true};

} // namespace StoreKeys

} // namespace quillmark
