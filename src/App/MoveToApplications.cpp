#include "App/MoveToApplications.h"

#include "Foundation/Logging.h"
#include "Foundation/Scheduler.h"
#include "Widgets/Prompter.h"

#include <QFile>
#include <QPointer>
#include <QUuid>

#include <filesystem>
#include <system_error>

namespace quillmark {

QUILLMARK_LOGGING_CATEGORY(lcMove, "quillmark.app.move")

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
fs::path sibling(const fs::path& target, const char* role, const QString& tag)
{
    return target.parent_path() / (QStringLiteral(".%1.%2-%3").arg(QFile::decodeName(target.filename().c_str()), QLatin1String(role), tag).toStdString());
}

void removeQuietly(const fs::path& path)
{
    std::error_code ignored;
    fs::remove_all(path, ignored);
}

} // namespace

MoveToApplications::MoveToApplications(Dependencies dependencies, QObject* parent)
    : QObject(parent), m_deps(std::move(dependencies))
{
}

bool MoveToApplications::runsFromDiskImage(const QString& bundlePath)
{
    return bundlePath.startsWith(diskImagePrefix);
}

void MoveToApplications::checkMoveToApplications()
{
    if (!runsFromDiskImage(m_deps.bundlePath))
        return;
    m_deps.scheduler.after(offerDelay, this, [this] { showMoveToApplicationsAlert(); });
}

void MoveToApplications::showMoveToApplicationsAlert()
{
    Prompter::show(nullptr,
                   {.title = QStringLiteral("Move Quillmark to Applications?"),
                    .message = QStringLiteral("Quillmark is running from the disk image. Moving it to your Applications folder enables "
                                              "automatic updates, Launch at Login, and saved preferences."),
                    .buttons = {{QStringLiteral("Move to Applications"), Prompter::Role::Normal, [this] { moveToApplications(); }},
                                {QStringLiteral("Not Now"), Prompter::Role::Cancel, {}}},
                    .icon = m_deps.applicationIcon});
}

void MoveToApplications::moveToApplications()
{
    if (const std::optional<QString> error = installCopy(m_deps.bundlePath, m_deps.destinationPath)) {
        qCWarning(lcMove) << "the copy could not be put in place:" << *error;
        showManualMoveAlert();
        return;
    }
    if (!m_deps.openApplication)
        return;
    QPointer<MoveToApplications> self(this);
    m_deps.openApplication(m_deps.destinationPath, [self](bool started) {
        // The answer may come from any thread; this process ends on the main queue, and only once
        // the copy is on its way (otherwise it keeps running from the disk image).
        if (!self)
            return;
        QMetaObject::invokeMethod(
            self.data(),
            [self, started] {
                if (self && started && self->m_deps.terminate)
                    self->m_deps.terminate();
            },
            Qt::QueuedConnection);
    });
}

void MoveToApplications::showManualMoveAlert()
{
    Prompter::show(nullptr,
                   {.title = QStringLiteral("Please move Quillmark manually"),
                    .message = QStringLiteral("Drag Quillmark from the disk image into your Applications folder, then open it from there."),
                    .buttons = {{QStringLiteral("Open Applications Folder"), Prompter::Role::Normal,
                                 [this] {
                                     if (m_deps.openUrl)
                                         m_deps.openUrl(QUrl::fromLocalFile(m_deps.applicationsFolder));
                                 }},
                                {QStringLiteral("OK"), Prompter::Role::Cancel, {}}}});
}

std::optional<QString> MoveToApplications::installCopy(const QString& source, const QString& destination)
{
    std::error_code error;
    fs::path from = toPath(source);
    const fs::path to = toPath(destination);
    // A link to the running copy stands for the copy itself.
    if (fs::is_symlink(from, error)) {
        from = fs::canonical(from, error);
        if (error)
            return describe(error, toPath(source));
    }
    if (!fs::exists(from, error))
        return describe(error ? error : std::make_error_code(std::errc::no_such_file_or_directory), from);

    const QString tag = QUuid::createUuid().toString(QUuid::Id128).left(12);
    const fs::path staged = sibling(to, "incoming", tag);
    const fs::path previous = sibling(to, "previous", tag);

    // The complete copy first, beside the destination: a copy that fails half-way touches
    // nothing that was there.
    fs::copy(from, staged, fs::copy_options::recursive | fs::copy_options::copy_symlinks, error);
    if (error) {
        removeQuietly(staged);
        return describe(error, staged);
    }
    const bool hadOldCopy = fs::exists(fs::symlink_status(to, error));
    if (hadOldCopy) {
        fs::rename(to, previous, error);
        if (error) {
            removeQuietly(staged);
            return describe(error, to);
        }
    }
    fs::rename(staged, to, error);
    if (error) {
        const QString failure = describe(error, to);
        if (hadOldCopy) {
            std::error_code restore;
            fs::rename(previous, to, restore);
            if (restore)
                qCWarning(lcMove) << "the old copy stays at" << QFile::decodeName(previous.c_str()) << ":" << restore.message().c_str();
        }
        removeQuietly(staged);
        return failure;
    }
    if (hadOldCopy) {
        fs::remove_all(previous, error);
        if (error)
            qCWarning(lcMove) << "the old copy could not be removed:" << describe(error, previous);
    }
    return std::nullopt;
}

} // namespace quillmark
