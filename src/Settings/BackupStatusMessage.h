#pragma once

#include "Store/BackupError.h"
#include "Store/BackupRecords.h"

#include <QString>

namespace quillmark {

// The one status line of the Backup & Sync page. A line that begins with the check mark "✓"
// reports a success, any other a failure.
namespace BackupStatusMessage {

inline const QString kSuccessMark = QStringLiteral("✓");

QString backupSaved(const QString& filePath);
QString backupFailed(const BackupError& error);
// "✓ 1 snippet added, 3 already existed, settings restored", or "✓ Nothing new to restore";
// also how many of the skipped snippets are in Recently Deleted, how many records were left out
// and how many bodies were shortened.
QString restored(const RestoreResult& result);
QString restoreFailed(const BackupError& error);

bool isSuccess(const QString& message);
// The message as the status row shows it after its symbol: a success without its check mark,
// which the symbol already shows.
QString textBesideSymbol(const QString& message);

} // namespace BackupStatusMessage

} // namespace quillmark
