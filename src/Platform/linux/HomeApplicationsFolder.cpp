#include "Platform/linux/HomeApplicationsFolder.h"

#include "Foundation/Logging.h"

#include <QDir>
#include <QFile>
#include <QUuid>

#include <filesystem>
#include <system_error>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>

namespace quillmark {

QUILLMARK_LOGGING_CATEGORY(lcApplicationsFolder, "quillmark.platform.applications")

namespace {

namespace fs = std::filesystem;

fs::path toPath(const QString& path)
{
    return fs::path(QFile::encodeName(path).toStdString());
}

QString describe(const std::error_code& error, const fs::path& path)
{
    return QStringLiteral("%1: %2").arg(QFile::decodeName(path.c_str()), QString::fromStdString(error.message()));
}

// A name beside `target` that nothing else uses, hidden from folder views.
fs::path sibling(const fs::path& target, const char* role)
{
    const QString tag = QUuid::createUuid().toString(QUuid::Id128).left(12);
    const QString name = QStringLiteral(".%1.%2-%3").arg(QFile::decodeName(target.filename().c_str()), QLatin1String(role), tag);
    return target.parent_path() / toPath(name);
}

void removeQuietly(const fs::path& path)
{
    std::error_code ignored;
    fs::remove_all(path, ignored);
}

// Makes the folder that `target` goes in.
std::optional<QString> makeParent(const fs::path& target)
{
    std::error_code error;
    fs::create_directories(target.parent_path(), error);
    if (error)
        return describe(error, target.parent_path());
    return std::nullopt;
}

std::error_code lastError()
{
    return {errno, std::generic_category()};
}

// Puts the complete folder `staged` in the place of `target`, which holds an older copy. Swapped
// in one step where the file system can; elsewhere the old one is moved aside first and put back
// if the new one cannot follow it.
std::optional<QString> replaceFolder(const fs::path& staged, const fs::path& target)
{
    if (::renameat2(AT_FDCWD, staged.c_str(), AT_FDCWD, target.c_str(), RENAME_EXCHANGE) == 0) {
        // The old copy now stands under the staging name.
        removeQuietly(staged);
        return std::nullopt;
    }
    const std::error_code exchangeError = lastError();
    if (exchangeError != std::errc::invalid_argument && exchangeError != std::errc::function_not_supported
        && exchangeError != std::errc::not_supported)
        return describe(exchangeError, target);

    std::error_code error;
    const fs::path previous = sibling(target, "previous");
    fs::rename(target, previous, error);
    if (error)
        return describe(error, target);
    fs::rename(staged, target, error);
    if (error) {
        std::error_code restore;
        fs::rename(previous, target, restore);
        if (restore)
            qCWarning(lcApplicationsFolder) << "the old copy stays at" << QFile::decodeName(previous.c_str()) << ":" << restore.message().c_str();
        return describe(error, target);
    }
    removeQuietly(previous);
    return std::nullopt;
}

} // namespace

HomeApplicationsFolder::HomeApplicationsFolder(QString path) : m_path(std::move(path)) {}

QString HomeApplicationsFolder::standardPath()
{
    return QDir::homePath() + QStringLiteral("/Applications");
}

std::optional<QString> HomeApplicationsFolder::installFile(const QString& source, const QString& name)
{
    const fs::path target = toPath(m_path) / toPath(name);
    if (std::optional<QString> failure = makeParent(target))
        return failure;
    std::error_code error;
    const fs::path staged = sibling(target, "incoming");
    // The file's mode comes along: the copy stays executable.
    fs::copy_file(toPath(source), staged, error);
    if (!error)
        fs::rename(staged, target, error);
    if (error) {
        removeQuietly(staged);
        return describe(error, target);
    }
    return std::nullopt;
}

std::optional<QString> HomeApplicationsFolder::installFolder(const std::vector<File>& files, const QString& name)
{
    const fs::path target = toPath(m_path) / toPath(name);
    if (std::optional<QString> failure = makeParent(target))
        return failure;
    std::error_code error;
    const fs::path staged = sibling(target, "incoming");
    fs::create_directory(staged, error);
    if (error)
        return describe(error, staged);
    for (const File& file : files) {
        const fs::path destination = staged / toPath(file.relativePath);
        fs::create_directories(destination.parent_path(), error);
        // A link is copied as what it points at: the copy must not lean on the place it came from.
        if (!error)
            fs::copy_file(toPath(file.source), destination, error);
        if (error) {
            removeQuietly(staged);
            return describe(error, toPath(file.source));
        }
    }
    std::optional<QString> failure;
    if (fs::exists(fs::symlink_status(target, error)))
        failure = replaceFolder(staged, target);
    else if (fs::rename(staged, target, error); error)
        failure = describe(error, target);
    if (failure)
        removeQuietly(staged);
    return failure;
}

bool HomeApplicationsFolder::create()
{
    return QDir().mkpath(m_path);
}

} // namespace quillmark
