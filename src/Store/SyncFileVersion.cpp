#include "Store/SyncFileVersion.h"

#include <QCryptographicHash>
#include <QFile>

#include <sys/stat.h>

namespace quillmark {

SyncFileVersion::Signature SyncFileVersion::Signature::of(const QString& path)
{
    struct stat info {};
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        return {};
    auto nanoseconds = [](const timespec& time) { return static_cast<qint64>(time.tv_sec) * 1'000'000'000 + time.tv_nsec; };
    return {static_cast<qint64>(info.st_size), nanoseconds(info.st_mtim), nanoseconds(info.st_ctim), static_cast<quint64>(info.st_ino)};
}

QByteArray SyncFileVersion::hashOf(const QByteArray& bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256);
}

} // namespace quillmark
