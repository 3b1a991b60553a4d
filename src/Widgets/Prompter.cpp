#include "Widgets/Prompter.h"

#include "Widgets/ButtonStyle.h"
#include "Widgets/WindowTitleWidth.h"

#include <QAbstractButton>
#include <QMessageBox>
#include <QPushButton>
#include <QShowEvent>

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

// An alert that comes down from the top edge of its window, the way a sheet does, instead of
// sitting in the middle of it: the window's content (the text being asked about) stays in view.
class AlertBox final : public QMessageBox {
public:
    explicit AlertBox(QWidget* window) : QMessageBox(window) {}

protected:
    void showEvent(QShowEvent* event) override
    {
        // Sizes the box and centres it on the window; then, before it is mapped, up it goes.
        QMessageBox::showEvent(event);
        // The box sizes itself by its texts alone; the title bar shows the title too, with what
        // the window manager adds to it.
        if (const int needed = windowWidthForTitle(windowTitle()); width() < needed)
            setFixedSize(needed, height());
        QWidget* window = parentWidget() ? parentWidget()->window() : nullptr;
        if (event->spontaneous() || !window || !window->isVisible())
            return;
        const QRect area = window->geometry();
        const QRect frame = frameGeometry();
        move(area.center().x() - frame.width() / 2, area.top());
    }
};

} // namespace

QMessageBox* Prompter::show(QWidget* window, const Alert& alert)
{
    auto* box = new AlertBox(window);
    box->setObjectName(objectName());
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(window ? Qt::WindowModal : Qt::ApplicationModal);
    box->setIcon(QMessageBox::NoIcon);
    if (!alert.icon.isNull())
        box->setIconPixmap(alert.icon.pixmap(64, 64));
    // Titles and messages carry user data (snippet and category names): never markup.
    box->setTextFormat(Qt::PlainText);
    box->setText(alert.title);
    box->setInformativeText(alert.message);
    box->setWindowTitle(alert.title);

    auto actions = std::make_shared<std::vector<std::pair<QAbstractButton*, std::function<void()>>>>();
    std::function<void()> cancelAction;
    QPushButton* cancelButton = nullptr;
    QPushButton* defaultButton = nullptr;
    for (const Button& choice : alert.buttons) {
        QPushButton* button = box->addButton(choice.text, messageBoxRole(choice.role));
        button->setAutoDefault(false);
        if (choice.role == Role::Destructive) {
            button->setObjectName(QStringLiteral("destructiveButton"));
            ButtonStyle::makeDestructive(button);
        }
        if (choice.role == Role::Cancel) {
            box->setEscapeButton(button);
            cancelAction = choice.action;
            cancelButton = button;
        } else if (choice.role == Role::Normal && !defaultButton) {
            defaultButton = button;
        }
        actions->push_back({button, choice.action});
    }
    // Return answers the first ordinary choice, never a destructive one: where there is none
    // ("Delete …?"), Return keeps things as they are, like Escape.
    if (!defaultButton)
        defaultButton = cancelButton;
    if (defaultButton) {
        box->setDefaultButton(defaultButton);
        // The key focus starts there too, so that Space cannot press a destructive button.
        defaultButton->setFocus();
    }

    // The answer is handled once the box has closed, so an action may open the next alert.
    // Closing the box without a click (the window manager, Escape) counts as the cancel button.
    const bool hasCancel = cancelButton != nullptr;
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
