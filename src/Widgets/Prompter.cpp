#include "Widgets/Prompter.h"

#include "Widgets/ButtonStyle.h"
#include "Widgets/WindowTitleWidth.h"
#include "Widgets/OnScreen.h"

#include <QAbstractButton>
#include <QDialogButtonBox>
#include <QLayout>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>

#include <algorithm>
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
        makeRoomForTitle();
        // Sizes the box and centres it on the window; then, before it is mapped, up it goes.
        QMessageBox::showEvent(event);
        QWidget* window = parentWidget() ? parentWidget()->window() : nullptr;
        if (event->spontaneous() || !window || !window->isVisible())
            return;
        const QRect area = window->geometry();
        const QRect frame = frameGeometry();
        int left = area.center().x() - frame.width() / 2;
        // A long title makes the box wider than a window near the screen's edge leaves room for.
        if (const QScreen* shownOn = screen()) {
            const QRect screenArea = OnScreen::availableArea(shownOn);
            left = std::max(screenArea.left(), std::min(left, screenArea.right() + 1 - frame.width()));
        }
        move(left, area.top());
    }

    void changeEvent(QEvent* event) override
    {
        QMessageBox::changeEvent(event);
        if (event->type() == QEvent::WindowTitleChange || event->type() == QEvent::FontChange)
            makeRoomForTitle();
    }

private:
    // The box sizes itself by its texts alone, and sizes itself again each time it lays itself
    // out (as it does once it is activated), so the room the title bar needs for the title, with
    // what the window manager adds to it, is asked of the layout: the buttons' row spans the box.
    void makeRoomForTitle()
    {
        auto* buttons = findChild<QDialogButtonBox*>();
        if (!buttons || !layout())
            return;
        const QMargins margins = layout()->contentsMargins() + contentsMargins();
        int width = windowWidthForTitle(windowTitle());
        if (const QScreen* shownOn = screen()) {
            // The window manager's borders are known once the box has been framed; before, a
            // few pixels stand for them.
            const int borders = std::max(frameGeometry().width() - geometry().width(), 8);
            width = std::min(width, OnScreen::availableArea(shownOn).width() - borders);
        }
        buttons->setMinimumWidth(std::max(0, width - margins.left() - margins.right()));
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
