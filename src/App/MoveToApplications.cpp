#include "App/MoveToApplications.h"

#include "Foundation/Logging.h"
#include "Foundation/Scheduler.h"
#include "Platform/ApplicationMenuEntry.h"
#include "Platform/ApplicationsFolder.h"
#include "Store/PersistenceController.h"
#include "Widgets/Prompter.h"

#include <QCoreApplication>

namespace quillmark {

QUILLMARK_LOGGING_CATEGORY(lcMove, "quillmark.app.move")

MoveToApplications::MoveToApplications(Dependencies dependencies, QObject* parent)
    : QObject(parent), m_deps(std::move(dependencies))
{
    if (m_deps.removableRoots.isEmpty())
        m_deps.removableRoots = MovableCopy::removableRoots();
    if (!m_deps.terminate)
        m_deps.terminate = [] { QCoreApplication::quit(); };
}

void MoveToApplications::checkMoveToApplications()
{
    m_copy = MovableCopy::find(m_deps.program, m_deps.applications.path(), m_deps.removableRoots);
    if (!m_copy)
        return;
    m_deps.scheduler.after(offerDelay, this, [this] { showMoveToApplicationsAlert(); });
}

void MoveToApplications::showMoveToApplicationsAlert()
{
    Prompter::show(nullptr,
                   {.title = QStringLiteral("Move Quillmark to Applications?"),
                    .message = QStringLiteral("Quillmark is running from a disk image or removable disk. Moving it to your "
                                              "applications folder enables updates, Launch at Login, and saved preferences."),
                    .buttons = {{QStringLiteral("Move to Applications"), Prompter::Role::Normal, [this] { moveToApplications(); }},
                                {QStringLiteral("Not Now"), Prompter::Role::Cancel, {}}},
                    .icon = m_deps.applicationIcon});
}

void MoveToApplications::moveToApplications()
{
    if (!m_copy) {
        showManualMoveAlert();
        return;
    }
    const MovableCopy& copy = *m_copy;
    const std::optional<QString> error = copy.kind() == MovableCopy::Kind::image
                                             ? m_deps.applications.installFile(copy.source(), copy.name())
                                             : m_deps.applications.installFolder(copy.files(), copy.name());
    if (error) {
        qCWarning(lcMove) << "the copy could not be put in place:" << *error;
        showManualMoveAlert();
        return;
    }
    // The copy is whole and in place whether or not the menu learns of it.
    if (!m_deps.menuEntry.registerProgram(copy.destinationExecutable()))
        qCWarning(lcMove) << "the menu entry could not be pointed at" << copy.destinationExecutable();
    // When the copy cannot be started, this one keeps running; the copy stays where it is.
    if (!PersistenceController::startRelaunch(m_deps.launcher, copy.destinationExecutable())) {
        qCWarning(lcMove) << "the copy could not be started";
        return;
    }
    QMetaObject::invokeMethod(this, [this] { m_deps.terminate(); }, Qt::QueuedConnection);
}

void MoveToApplications::showManualMoveAlert()
{
    Prompter::show(nullptr,
                   {.title = QStringLiteral("Please move Quillmark manually"),
                    .message = QStringLiteral("Drag Quillmark from the disk image or removable disk into your applications folder, "
                                              "then open it from there."),
                    .buttons = {{QStringLiteral("Open Applications Folder"), Prompter::Role::Normal,
                                 [this] {
                                     // The file manager cannot show a folder that is not there yet.
                                     if (!m_deps.applications.create())
                                         qCWarning(lcMove) << "the applications folder could not be made";
                                     if (m_deps.openUrl)
                                         m_deps.openUrl(QUrl::fromLocalFile(m_deps.applications.path()));
                                 }},
                                {QStringLiteral("OK"), Prompter::Role::Cancel, {}}}});
}

} // namespace quillmark
