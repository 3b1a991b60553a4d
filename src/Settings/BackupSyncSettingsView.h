#pragma once

#include "Foundation/Scheduler.h"
#include "Store/BackupError.h"
#include "Store/BackupRecords.h"

#include <QDateTime>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QFileDialog;
class QLabel;
class QPushButton;
class QTimer;
class QToolButton;

namespace quillmark {

class BusyIndicator;
class Clock;
class MiddleElidedLabel;
class PersistenceController;
class SettingsForm;
class SymbolGlyph;
class ToggleSwitch;
class UserDefaults;

// The "Backup & Sync" settings page: the sync switch with the store's sync status, and the
// backup folder with "Back Up Now" and the restore from a file. Backup and restore run on a
// worker thread; their outcome comes back as the page's one status line. Nothing is backed up
// on a schedule: the folder serves "Back Up Now" only.
class BackupSyncSettingsView final : public QWidget {
    Q_OBJECT
public:
    // Turning sync on relaunches the application this long after the switch moved; turning it
    // off again before then cancels the relaunch.
    static constexpr std::chrono::milliseconds kRelaunchDelay{300};

    struct Dependencies {
        PersistenceController& persistence;
        UserDefaults& defaults;
        Scheduler& scheduler;
        const Clock& clock;
        // Both are called on a worker thread.
        std::function<BackupResult<QString>(const QString& folderPath)> createBackup;
        std::function<BackupResult<RestoreResult>(const QString& filePath)> restore;
    };

    explicit BackupSyncSettingsView(Dependencies dependencies, QWidget* parent = nullptr);
    ~BackupSyncSettingsView() override;

    // The page's operations, as its controls run them.
    void iCloudToggleChanged(bool enabled);
    void refreshFromStore();
    void loadBackupState();
    void chooseBackupFolder();
    void backUpNow();
    void restoreFromFile(const QString& filePath);
    void chooseRestoreFile();

    // State, for the application and for tests.
    bool icloudSyncEnabled() const;
    const std::optional<QString>& backupFolder() const { return m_backupFolder; }
    const std::optional<QDateTime>& lastBackupDate() const { return m_lastBackupDate; }
    const std::optional<QString>& backupStatusMessage() const { return m_backupStatusMessage; }
    bool isBackingUp() const { return m_isBackingUp; }
    bool isRestoring() const { return m_isRestoring; }
    // The open folder or file dialog, while one is open.
    QFileDialog* openDialog() const;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void buildSyncSection(SettingsForm& form);
    void buildBackupSection(SettingsForm& form);
    void backupFinished(const BackupResult<QString>& result);
    void restoreFinished(const BackupResult<RestoreResult>& result);
    void updateSyncStatus();
    void updateLastSynced();
    void updateBackupRows();
    void setStatusMessage(std::optional<QString> message);
    // Only one folder or file dialog at a time: a second click brings the open one forward.
    bool raiseOpenDialog();
    // Runs `work` on the global thread pool, which the application finishes at quit, and `done`
    // with its result back here, unless the page is gone.
    template <class Result>
    void runInBackground(std::function<Result()> work, std::function<void(const Result&)> done);

    Dependencies m_deps;
    ScheduledWork m_pendingRelaunch;

    std::optional<QString> m_backupFolder;
    std::optional<QDateTime> m_lastBackupDate;
    std::optional<QString> m_backupStatusMessage;
    bool m_isBackingUp = false;
    bool m_isRestoring = false;
    QPointer<QFileDialog> m_dialog;

    ToggleSwitch* m_syncSwitch = nullptr;
    QWidget* m_syncStatusRow = nullptr;
    BusyIndicator* m_syncSpinner = nullptr;
    SymbolGlyph* m_syncSymbol = nullptr;
    QLabel* m_syncStatusText = nullptr;
    QWidget* m_syncNoticeRow = nullptr;
    QLabel* m_syncNoticeText = nullptr;
    QWidget* m_lastSyncedRow = nullptr;
    QLabel* m_lastSyncedText = nullptr;
    QToolButton* m_refreshButton = nullptr;
    QTimer* m_lastSyncedTimer = nullptr;

    MiddleElidedLabel* m_folderText = nullptr;
    QPushButton* m_chooseFolderButton = nullptr;
    QLabel* m_lastBackupText = nullptr;
    QPushButton* m_backUpButton = nullptr;
    BusyIndicator* m_backUpSpinner = nullptr;
    QWidget* m_statusRow = nullptr;
    SymbolGlyph* m_statusSymbol = nullptr;
    QLabel* m_statusText = nullptr;
    QPushButton* m_restoreButton = nullptr;
    BusyIndicator* m_restoreSpinner = nullptr;
};

} // namespace quillmark
