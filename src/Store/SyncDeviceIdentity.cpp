#include "Store/SyncDeviceIdentity.h"

#include "Foundation/AtomicFile.h"
#include "Store/SyncFolderLayout.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace quillmark {

QString SyncDeviceIdentity::standardFilePath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/Quillmark/sync-device");
}

QString SyncDeviceIdentity::load(const QString& path)
{
    QFile existing(path);
    if (existing.open(QIODevice::ReadOnly)) {
        const QString stored = QString::fromLatin1(existing.read(64)).trimmed();
        if (SyncFolderLayout::isDeviceName(stored))
            return stored;
    }
    return renew(path);
}

QString SyncDeviceIdentity::renew(const QString& path)
{
    const QString made = SyncFolderLayout::newDeviceName();
    QDir().mkpath(QFileInfo(path).absolutePath());
    if (AtomicFile::write(path, made.toLatin1() + '\n'))
        return QString();
    return made;
}

} // namespace quillmark
