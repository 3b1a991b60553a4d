#pragma once

#include <QIcon>
#include <QPointer>
#include <QString>

#include <functional>
#include <vector>

class QMessageBox;
class QWidget;

namespace quillmark {

// The one way the application asks the user something: alerts and confirmation dialogs that are
// window-modal and never block the caller. Buttons are given in the order they are read; a
// destructive button is drawn in red, and the cancel button also answers the Escape key.
class Prompter final {
public:
    enum class Role { Normal, Destructive, Cancel };

    struct Button {
        QString text;
        Role role = Role::Normal;
        std::function<void()> action;
    };

    struct Alert {
        QString title;
        QString message;
        std::vector<Button> buttons;
        // Shown beside the texts when set.
        QIcon icon{};
    };

    // Opens the alert over `window` and returns at once. Exactly one button's action runs, after
    // the box has closed; closing the box any other way counts as the cancel button (or, without
    // one, as no answer at all). The box deletes itself when it closes.
    static QMessageBox* show(QWidget* window, const Alert& alert);

    // The texts of the standard button roles, shared so every dialog reads the same.
    static QString cancelText() { return QStringLiteral("Cancel"); }

    // The object name every alert box carries, for the window (and its tests) to find it.
    static QString objectName() { return QStringLiteral("prompterAlert"); }
};

} // namespace quillmark
