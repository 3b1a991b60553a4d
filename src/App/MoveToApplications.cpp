#include "App/MoveToApplications.h"

#include "App/SingleInstance.h"
#include "Foundation/Logging.h"
#include "Foundation/Scheduler.h"
#include "Platform/ApplicationMenuEntry.h"
#include "Platform/ApplicationsFolder.h"
#include "Platform/ProcessLauncher.h"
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
    connect(&m_deps.instance, &SingleInstance::successorArrived, this, [this] {
        // Only the copy this offer started is waited for; a start that arrives without one is
        // none of the offer's business.
        if (!m_copyDeadline.isPending())
            return;
        m_copyDeadline.cancel();
        // Only a copy that runs is worth the menu's pointing at: one that cannot start (a folder
        // mounted without execution) would leave the menu starting nothing.
        if (m_copy && !m_deps.menuEntry.registerProgram(m_copy->destinationExecutable()))
            qCWarning(lcMove) << "the menu entry could not be pointed at" << m_copy->destinationExecutable();
        qCDebug(lcMove) << "the copy runs; this process ends";
        QMetaObject::invokeMethod(this, [this] { m_deps.terminate(); }, Qt::QueuedConnection);
    });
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
    startCopy(copy.destinationExecutable());
}

void MoveToApplications::startCopy(const QString& executable)
{
    // Started while this one still runs, the copy reaches it as a second start and is told to
    // take over; only then does this process end. Until then nothing is given up: a copy that
    // cannot run (a folder mounted without execution, a broken copy) leaves this one running.
    // The path is the program itself, handed over as it is: no shell reads it.
    // A copy that was put in place but cannot be opened stays there for the user to open; this
    // one goes on as it was, with nothing shown.
    if (!m_deps.launcher.startDetached(executable, {})) {
        qCWarning(lcMove) << "the copy could not be started:" << executable;
        return;
    }
    // The copy's message is read on a later turn of the event loop, after this is in place.
    m_deps.instance.awaitSuccessor();
    m_copyDeadline = m_deps.scheduler.after(copyStartDeadline, this, [this] { copyDidNotComeUp(); });
}

void MoveToApplications::copyDidNotComeUp()
{
    qCWarning(lcMove) << "the copy did not come up within" << copyStartDeadline.count() << "ms";
    m_deps.instance.stopAwaitingSuccessor();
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
