#pragma once

#include "Foundation/Setting.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

namespace quillmark {

// The preferences the settings pages own.
namespace SettingsKeys {

// The backup folder of the Backup & Sync page, as its absolute path in bytes; empty: none chosen.
inline const Setting<QByteArray> backupFolderBookmark{QStringLiteral("bl_backupFolderBookmark")};
// When "Back Up Now" last wrote a backup, a date.
inline const Setting<QDateTime> lastBackupDate{QStringLiteral("bl_lastBackupDate")};

// The General page's beta choice; the application delegate reads it whenever the updater asks
// which channels it may offer. Its key has no "bl_" prefix.
inline const Setting<bool> betaUpdatesEnabled{QStringLiteral("betaUpdatesEnabled"), false};

} // namespace SettingsKeys

} // namespace quillmark
