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

} // namespace SettingsKeys

} // namespace quillmark
