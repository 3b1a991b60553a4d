#pragma once

#include "Library/ContentView.h"

#include <QDialog>

#include <chrono>
#include <functional>

class QAbstractButton;
class QPushButton;

namespace quillmark {

class PersistenceController;
class Scheduler;

// The sheet that congratulates the user on the first saved snippet and offers two ways of keeping
// the library safe: turning sync on, or the Backup & Sync page. It holds no state and never
// closes itself: every way out (its three choices, Escape, the window's close button) calls
// `onDismiss`, and its owner takes it down.
class SyncOnboardingView final : public QDialog {
    Q_OBJECT
public:
    struct Dependencies {
        Scheduler& scheduler;
        PersistenceController& persistence;
    };

    struct Callbacks {
        std::function<void()> onDismiss{};
        std::function<void()> onOpenBackupSettings{};
        // Runs the relaunch once no unsaved edit stands in its way (it may ask first, and run it
        // later or never). Empty: nothing stands in the way.
        std::function<void(std::function<void()> relaunch)> beforeRelaunch{};
    };

    static constexpr int sheetWidth = 380;
    // From the sync choice to the relaunch that turns sync on.
    static constexpr std::chrono::milliseconds relaunchDelay{400};

    SyncOnboardingView(Dependencies dependencies, Callbacks callbacks, QWidget* parent = nullptr);

    // The library window's factory for this sheet.
    static ContentView::SyncOnboardingFactory factory(Dependencies dependencies);

    QAbstractButton* enableSyncRow() const { return m_enableSyncRow; }
    QAbstractButton* backupRow() const { return m_backupRow; }
    QPushButton* maybeLaterButton() const { return m_maybeLaterButton; }

    // "Enable Folder Sync": closes the sheet, then turns sync on and relaunches 0.4 s later.
    void enableICloudSync();
    // The backup choice: closes the sheet, then leads to the Backup & Sync page.
    void setUpBackup();

    // Escape and the window's close button count as "Maybe Later".
    void reject() override;

private:
    Dependencies m_deps;
    Callbacks m_callbacks;
    QAbstractButton* m_enableSyncRow = nullptr;
    QAbstractButton* m_backupRow = nullptr;
    QPushButton* m_maybeLaterButton = nullptr;
};

} // namespace quillmark
