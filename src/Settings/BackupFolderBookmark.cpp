#include "Settings/BackupFolderBookmark.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace quillmark {

namespace {

bool isUsableFolder(const QString& path)
{
    const QFileInfo info(path);
    return !path.isEmpty() && QDir::isAbsolutePath(path) && info.isDir() && info.isWritable();
}

} // namespace

std::optional<QByteArray> BackupFolderBookmark::make(const QString& folderPath)
{
    const QString path = QDir::cleanPath(folderPath);
    if (!isUsableFolder(path))
        return std::nullopt;
    return QFile::encodeName(path);
}

std::optional<QString> BackupFolderBookmark::resolve(const QByteArray& bookmark)
{
    if (bookmark.isEmpty())
        return std::nullopt;
    const QString path = QFile::decodeName(bookmark);
    if (!isUsableFolder(path))
        return std::nullopt;
    return path;
}

QString BackupFolderBookmark::displayPath(const QString& folderPath)
{
    const QString home = QDir::cleanPath(QDir::homePath());
    if (folderPath == home)
        return QStringLiteral("~");
    if (home != QLatin1String("/") && folderPath.startsWith(home + QLatin1Char('/')))
        return QStringLiteral("~") + folderPath.mid(home.size());
    return folderPath;
}

} // namespace quillmark
