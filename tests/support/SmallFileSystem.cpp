#include "support/SmallFileSystem.h"

#include <QByteArray>
#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

namespace quillmark::test {

namespace {

const char* const kFiller = "/.filler";

} // namespace

SmallFileSystem::SmallFileSystem(QString path, qint64 bytes) : m_path(std::move(path))
{
    if (!QDir().mkpath(m_path)) {
        m_error = QStringLiteral("the folder cannot be made");
        return;
    }
    const QByteArray options = "size=" + QByteArray::number(bytes) + ",mode=0755";
    if (::mount("tmpfs", QFile::encodeName(m_path).constData(), "tmpfs", MS_NOSUID | MS_NODEV, options.constData()) != 0)
        m_error = QString::fromLocal8Bit(std::strerror(errno));
}

SmallFileSystem::~SmallFileSystem()
{
    if (isMounted())
        ::umount2(QFile::encodeName(m_path).constData(), MNT_DETACH);
}

bool SmallFileSystem::fill()
{
    const QByteArray filler = QFile::encodeName(m_path + QLatin1String(kFiller));
    const int fd = ::open(filler.constData(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    const QByteArray block(4096, 'x');
    // Blocks while they fit, then single bytes until the last one does not.
    for (qsizetype chunk = block.size(); chunk > 0; chunk = chunk > 1 ? 1 : 0) {
        while (::write(fd, block.constData(), static_cast<size_t>(chunk)) == chunk) {
        }
    }
    const bool full = errno == ENOSPC;
    ::close(fd);
    return full;
}

void SmallFileSystem::makeRoom()
{
    QFile::remove(m_path + QLatin1String(kFiller));
}

} // namespace quillmark::test
