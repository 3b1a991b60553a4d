#include "Store/SyncFolderLayout.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QUuid>

#include <cerrno>
#include <sys/stat.h>

namespace quillmark {

namespace {

const QString batchPrefix = QStringLiteral("batch-");
const QString snapshotPrefix = QStringLiteral("snapshot-");
const QString keyValuesPrefix = QStringLiteral("keyvalues-");
const QString suffix = QStringLiteral(".json");

bool isRealDirectory(const QString& path)
{
    struct stat info {};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool isRealFile(const QString& path)
{
    struct stat info {};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 && S_ISREG(info.st_mode);
}

// The root may be a link the user made (to a share, say); a device folder never is.
int makeFolder(const QString& path, bool mayBeLink)
{
    if (::mkdir(QFile::encodeName(path).constData(), S_IRWXU) == 0 || errno == EEXIST)
        return isRealDirectory(path) || (mayBeLink && QFileInfo(path).isDir()) ? 0 : ENOTDIR;
    return errno;
}

} // namespace

bool SyncFolderLayout::isDeviceName(const QString& name)
{
    static const QRegularExpression pattern(QStringLiteral("\\A[0-9a-f]{32}\\z"));
    return pattern.match(name).hasMatch();
}

QString SyncFolderLayout::newDeviceName()
{
    return QUuid::createUuid().toString(QUuid::Id128);
}

QString SyncFolderLayout::fileName(FileKind kind, qint64 sequence)
{
    const QString number = QStringLiteral("%1").arg(sequence, sequenceDigits, 10, QLatin1Char('0'));
    switch (kind) {
    case FileKind::Batch: return batchPrefix + number + suffix;
    case FileKind::Snapshot: return snapshotPrefix + number + suffix;
    case FileKind::KeyValues: return keyValuesPrefix + number + suffix;
    }
    return {};
}

std::optional<SyncFolderLayout::FileName> SyncFolderLayout::parseFileName(const QString& name)
{
    static const QRegularExpression pattern(
        QStringLiteral("\\A(batch|snapshot|keyvalues)-([0-9]{16})(\\.sync-conflict-[0-9]{8}-[0-9]{6}(?:-[0-9A-Z]{7})?)?\\.json\\z"));
    const auto match = pattern.match(name);
    if (!match.hasMatch())
        return std::nullopt;
    const bool copy = match.hasCaptured(3);
    bool ok = false;
    const qint64 sequence = match.captured(2).toLongLong(&ok);
    if (!ok || sequence <= 0)
        return std::nullopt;
    const QString kind = match.captured(1);
    if (kind == QLatin1String("batch"))
        return FileName{FileKind::Batch, sequence, copy};
    if (kind == QLatin1String("snapshot"))
        return FileName{FileKind::Snapshot, sequence, copy};
    return FileName{FileKind::KeyValues, sequence, copy};
}

SyncFolderLayout::SyncFolderLayout(QString root, QString ownDevice)
    : m_root(QDir::cleanPath(std::move(root))), m_ownDevice(std::move(ownDevice))
{
}

QString SyncFolderLayout::ownFolder() const
{
    return m_root + QLatin1Char('/') + m_ownDevice;
}

SyncFolderLayout::RootState SyncFolderLayout::rootState() const
{
    const QFileInfo info(m_root);
    if (!info.exists())
        return RootState::Missing;
    if (!info.isDir() || !info.isReadable() || !info.isExecutable())
        return RootState::Unreadable;
    return RootState::Usable;
}

bool SyncFolderLayout::ownFolderExists() const
{
    return isRealDirectory(ownFolder());
}

int SyncFolderLayout::createOwnFolder() const
{
    if (m_root.isEmpty() || !isDeviceName(m_ownDevice))
        return EINVAL;
    if (const int error = makeFolder(m_root, true))
        return error;
    return makeFolder(ownFolder(), false);
}

SyncFolderLayout::DeviceFiles SyncFolderLayout::listDevice(const QString& device, const QString& folderPath) const
{
    DeviceFiles files;
    files.device = device;
    files.folderPath = folderPath;
    const QDir folder(folderPath);
    const QStringList names = folder.entryList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString& name : names) {
        const auto parsed = parseFileName(name);
        if (!parsed)
            continue;
        const QString path = folderPath + QLatin1Char('/') + name;
        if (!isRealFile(path))
            continue;
        if (parsed->copy) {
            files.copies.push_back({parsed->kind, parsed->sequence, path});
            continue;
        }
        switch (parsed->kind) {
        case FileKind::Batch: files.batches.emplace(parsed->sequence, path); break;
        case FileKind::Snapshot: files.snapshots.emplace(parsed->sequence, path); break;
        case FileKind::KeyValues: files.keyValues.emplace(parsed->sequence, path); break;
        }
    }
    return files;
}

std::vector<SyncFolderLayout::DeviceFiles> SyncFolderLayout::otherDevices() const
{
    std::vector<DeviceFiles> devices;
    const QDir root(m_root);
    const QStringList names = root.entryList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString& name : names) {
        if (name == m_ownDevice || !isDeviceName(name))
            continue;
        const QString path = m_root + QLatin1Char('/') + name;
        if (!isRealDirectory(path))
            continue;
        devices.push_back(listDevice(name, path));
    }
    return devices;
}

SyncFolderLayout::DeviceFiles SyncFolderLayout::ownFiles() const
{
    return listDevice(m_ownDevice, ownFolder());
}

} // namespace quillmark
