#include "Library/PermanentDeleteAlert.h"

#include "Library/TrashText.h"
#include "Widgets/Prompter.h"

#include <QPointer>

namespace quillmark::PermanentDeleteAlert {

QMessageBox* show(QWidget* window, const QString& title, QObject* owner, std::function<void()> confirmed)
{
    const QPointer<QObject> guard(owner);
    return Prompter::show(window, {.title = title,
                                   .message = TrashText::cannotBeUndone(),
                                   .buttons = {{QStringLiteral("Delete Permanently"), Prompter::Role::Destructive,
                                                [guard, confirmed = std::move(confirmed)] {
                                                    if (guard && confirmed)
                                                        confirmed();
                                                }},
                                               {Prompter::cancelText(), Prompter::Role::Cancel, {}}}});
}

} // namespace quillmark::PermanentDeleteAlert
