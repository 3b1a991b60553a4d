#include "Store/WriteOnceFile.h"

#include <QFile>
#include <QRandomGenerator>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quillmark {

namespace {

bool writeAll(int fd, const QByteArray& bytes)
{
    const char* data = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t written = ::write(fd, data, static_cast<size_t>(left));
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += written;
        left -= written;
    }
    return true;
}

// Renames without ever replacing: where the file system cannot do that in one step, a hard link
// does the same; where it has no links either, the name is checked first.
int renameNoReplace(const QByteArray& from, const QByteArray& to)
{
    if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP)
        return errno;
    if (::link(from.constData(), to.constData()) == 0) {
        ::unlink(from.constData());
        return 0;
    }
    if (errno == EEXIST)
        return EEXIST;
    struct stat info {};
    if (::lstat(to.constData(), &info) == 0)
        return EEXIST;
    return ::rename(from.constData(), to.constData()) == 0 ? 0 : errno;
}

void syncFolder(const QByteArray& folder)
{
    const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

} // namespace

WriteOnceFile::Outcome WriteOnceFile::write(const QString& folder, const QString& name, const QByteArray& bytes)
{
    const QByteArray nativeFolder = QFile::encodeName(folder);
    const QByteArray target = QFile::encodeName(folder + QLatin1Char('/') + name);
    const QByteArray temporary = QFile::encodeName(
        QStringLiteral("%1/.%2.%3.tmp").arg(folder, name).arg(QRandomGenerator::global()->generate64(), 16, 16, QLatin1Char('0')));

    const int fd = ::open(temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, S_IRUSR | S_IWUSR);
    if (fd < 0)
        return {Status::Failed, errno};
    int error = 0;
    if (!writeAll(fd, bytes) || ::fsync(fd) != 0)
        error = errno;
    if (::close(fd) != 0 && error == 0)
        error = errno;
    if (error == 0)
        error = renameNoReplace(temporary, target);
    if (error != 0) {
        ::unlink(temporary.constData());
        return {error == EEXIST ? Status::NameTaken : Status::Failed, error};
    }
    syncFolder(nativeFolder);
    return {Status::Written, 0};
}

WriteOnceFile::Outcome WriteOnceFile::writeNumbered(const QString& folder, qint64 after, qint64 last,
                                                    const std::function<QString(qint64)>& name,
                                                    const std::function<QByteArray(qint64)>& bytes, qint64& sequence)
{
    Outcome outcome{Status::NameTaken, EEXIST};
    for (int attempt = 0; attempt < 8 && outcome.status == Status::NameTaken; ++attempt) {
        if (after < 0 || after >= last - attempt)
            return {Status::Failed, EOVERFLOW};
        sequence = after + 1 + attempt;
        outcome = write(folder, name(sequence), bytes(sequence));
    }
    return outcome;
}

bool WriteOnceFile::read(const QString& path, qint64 maxBytes, QByteArray& bytes, QString& error)
{
    const QByteArray native = QFile::encodeName(path);
    // Non-blocking, so that a pipe planted under one of our names cannot hang us.
    const int fd = ::open(native.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        error = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    QFile file;
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        error = file.errorString();
        return false;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        error = QStringLiteral("not a regular file");
        return false;
    }
    if (info.st_size > maxBytes) {
        error = QStringLiteral("at more than %1 MB it is larger than a sync file may be").arg(maxBytes / (1024 * 1024));
        return false;
    }
    // As much as the file holds and one byte more: a read of the largest size allowed would take
    // that much memory for every small file. A file that grows meanwhile is still being written.
    bytes = file.read(static_cast<qint64>(info.st_size) + 1);
    if (bytes.size() > info.st_size) {
        error = QStringLiteral("it grew while it was read");
        return false;
    }
    if (file.error() != QFileDevice::NoError) {
        error = file.errorString();
        return false;
    }
    return true;
}

} // namespace quillmark
