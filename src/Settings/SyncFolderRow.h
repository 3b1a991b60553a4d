#pragma once

#include <QFileDialog>
#include <QPointer>
#include <QWidget>

class QLabel;
class QPushButton;

namespace quillmark {

class MiddleElidedLabel;
class UserDefaults;

// The row of the Backup & Sync page that names the sync folder: the folder the user's own
// file-sync service keeps the same on all their computers, where the snippets and the shared
// settings are mirrored. Shown while sync is on; "Choose…" picks another folder, which the mirror
// takes up at once.
class SyncFolderRow final : public QWidget {
    Q_OBJECT
public:
    explicit SyncFolderRow(UserDefaults& defaults, QWidget* parent = nullptr);

    void chooseFolder();
    // The folder dialog, while it is open.
    QFileDialog* openDialog() const { return m_dialog; }

private:
    void update();

    UserDefaults& m_defaults;
    MiddleElidedLabel* m_path = nullptr;
    QPushButton* m_choose = nullptr;
    QPointer<QFileDialog> m_dialog;
};

} // namespace quillmark
