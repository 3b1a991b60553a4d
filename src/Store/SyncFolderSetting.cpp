#include "Store/SyncFolderSetting.h"

#include "Foundation/UserDefaults.h"
#include "Store/StoreKeys.h"

#include <QDir>

namespace quillmark {

QString SyncFolderSetting::stored(const UserDefaults& defaults)
{
    const auto value = defaults.stringValue(StoreKeys::syncFolderPath.key);
    return value && !value->trimmed().isEmpty() ? *value : StoreKeys::syncFolderPath.defaultValue;
}

QString SyncFolderSetting::resolved(const UserDefaults& defaults)
{
    return expand(stored(defaults));
}

QString SyncFolderSetting::expand(const QString& path)
{
    QString expanded = path;
    if (expanded == QLatin1String("~"))
        expanded = QDir::homePath();
    else if (expanded.startsWith(QLatin1String("~/")))
        expanded = QDir::homePath() + expanded.mid(1);
    // A relative path would depend on where the program was started from.
    return QDir::cleanPath(QDir(QDir::homePath()).absoluteFilePath(expanded));
}

QString SyncFolderSetting::abbreviated(const QString& path)
{
    const QString home = QDir::cleanPath(QDir::homePath());
    const QString clean = QDir::cleanPath(expand(path));
    if (clean == home)
        return QStringLiteral("~");
    if (clean.startsWith(home + QLatin1Char('/')))
        return QLatin1Char('~') + clean.mid(home.size());
    return clean;
}

} // namespace quillmark
