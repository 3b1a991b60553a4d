#include "App/SidebarToolbarFilter.h"

#include <QAction>
#include <QActionEvent>
#include <QPointer>
#include <QTimer>
#include <QToolBar>

namespace quillmark {

SidebarToolbarFilter::SidebarToolbarFilter(QObject* parent) : QObject(parent) {}

bool SidebarToolbarFilter::isSidebarAction(const QString& objectName)
{
    return objectName.toLower().contains(QStringLiteral("sidebar"));
}

bool SidebarToolbarFilter::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::ActionAdded)
        return false;
    auto* toolbar = qobject_cast<QToolBar*>(watched);
    if (!toolbar)
        return false;
    QAction* action = static_cast<QActionEvent*>(event)->action();
    if (!action)
        return false;
    // The name is read on the next turn as well: code that adds an action and names it right
    // after is caught too.
    QPointer<QToolBar> guardedToolbar(toolbar);
    QPointer<QAction> guardedAction(action);
    QTimer::singleShot(0, this, [guardedToolbar, guardedAction] {
        if (guardedToolbar && guardedAction && isSidebarAction(guardedAction->objectName())
            && guardedToolbar->actions().contains(guardedAction.data()))
            guardedToolbar->removeAction(guardedAction);
    });
    return false;
}

} // namespace quillmark
