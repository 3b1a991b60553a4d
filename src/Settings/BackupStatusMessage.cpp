#include "Settings/BackupStatusMessage.h"

#include "Foundation/SnippetLimits.h"

#include <QFileInfo>
#include <QStringList>

namespace quillmark::BackupStatusMessage {

QString backupSaved(const QString& filePath)
{
    return kSuccessMark + QStringLiteral(" Saved to ") + QFileInfo(filePath).fileName();
}

QString backupFailed(const BackupError& error)
{
    return QStringLiteral("Export failed: ") + error.localizedDescription();
}

QString restored(const RestoreResult& result)
{
    QStringList parts;
    if (result.snippetsAdded > 0)
        parts << QStringLiteral("%1 snippet%2 added").arg(result.snippetsAdded).arg(result.snippetsAdded == 1 ? QString() : QStringLiteral("s"));
    if (result.snippetsSkipped > 0) {
        QString skipped = QStringLiteral("%1 already existed").arg(result.snippetsSkipped);
        // The user may be looking for them in the library, where they are not.
        if (result.skippedInRecentlyDeleted > 0)
            skipped += QStringLiteral(" (%1 %2 in Recently Deleted)")
                           .arg(result.skippedInRecentlyDeleted)
                           .arg(result.skippedInRecentlyDeleted == 1 ? QStringLiteral("is") : QStringLiteral("are"));
        parts << skipped;
    }
    parts << SnippetLimits::adjustments(result.snippetsRefused, result.bodiesShortened);
    if (result.settingsRestored)
        parts << QStringLiteral("settings restored");
    if (parts.isEmpty())
        return kSuccessMark + QStringLiteral(" Nothing new to restore");
    return kSuccessMark + QLatin1Char(' ') + parts.join(QStringLiteral(", "));
}

QString restoreFailed(const BackupError& error)
{
    return QStringLiteral("Restore failed: ") + error.localizedDescription();
}

bool isSuccess(const QString& message)
{
    return message.startsWith(kSuccessMark);
}

QString textBesideSymbol(const QString& message)
{
    return isSuccess(message) ? message.mid(kSuccessMark.size()).trimmed() : message;
}

} // namespace quillmark::BackupStatusMessage
