#include "Widgets/Prompter.h"

#include <QAbstractButton>
#include <QMessageBox>
#include <QPushButton>

#include <memory>

namespace quillmark {

namespace {

QMessageBox::ButtonRole messageBoxRole(Prompter::Role role)
{
    switch (role) {
    case Prompter::Role::Destructive:
        return QMessageBox::DestructiveRole;
    case Prompter::Role::Cancel:
        return QMessageBox::RejectRole;
    case Prompter::Role::Normal:
        break;
    }
    return QMessageBox::AcceptRole;
}

} // namespace

QMessageBox* Prompter::show(QWidget* window, const Alert& alert)
{
    auto* box = new QMessageBox(window);
    box->setObjectName(objectName());
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(window ? Qt::WindowModal : Qt::ApplicationModal);
    box->setIcon(QMessageBox::NoIcon);
    // Titles and messages carry user data (snippet and category names): never markup.
    box->setTextFormat(Qt::PlainText);
    box->setText(alert.title);
    box->setInformativeText(alert.message);
    box->setWindowTitle(alert.title);

    auto actions = std::make_shared<std::vector<std::pair<QAbstractButton*, std::function<void()>>>>();
    std::function<void()> cancelAction;
    bool hasCancel = false;
    QPushButton* defaultButton = nullptr;
    for (const Button& choice : alert.buttons) {
        QPushButton* button = box->addButton(choice.text, messageBoxRole(choice.role));
        button->setAutoDefault(false);
        if (choice.role == Role::Destructive) {
            button->setObjectName(QStringLiteral("destructiveButton"));
            QPalette palette = button->palette();
            palette.setColor(QPalette::ButtonText, QColor(0xD7, 0x26, 0x1E));
            button->setPalette(palette);
        }
        if (choice.role == Role::Cancel) {
            box->setEscapeButton(button);
            cancelAction = choice.action;
            hasCancel = true;
        } else if (!defaultButton) {
            defaultButton = button;
        }
        actions->push_back({button, choice.action});
    }
    if (defaultButton)
        box->setDefaultButton(defaultButton);

    // The answer is handled once the box has closed, so an action may open the next alert.
    // Closing the box without a click (the window manager, Escape) counts as the cancel button.
    QObject::connect(box, &QDialog::finished, box, [box, actions, cancelAction, hasCancel](int) {
        QAbstractButton* clicked = box->clickedButton();
        for (const auto& [button, action] : *actions) {
            if (button == clicked) {
                if (action)
                    action();
                return;
            }
        }
        if (hasCancel && cancelAction)
            cancelAction();
    });
    box->open();
    return box;
}

} // namespace quillmark
