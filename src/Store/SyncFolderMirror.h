#pragma once

#include "Store/DataModel.h"
#include "Store/HybridLogicalClock.h"
#include "Store/StoreError.h"
#include "Store/StoreMirror.h"
#include "Store/SyncExporter.h"
#include "Store/SyncFolderLayout.h"
#include "Store/SyncImporter.h"

#include "Foundation/Scheduler.h"

#include <QSet>
#include <QString>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>

namespace quillmark {

class Clock;
class MirrorState;
class SqliteStore;
class StoreRowIndex;
class SyncFolderWatcher;
class UserDefaults;
class ViewContext;

// Mirrors the snippet store through a folder that the user's own file-sync service replicates
// between devices. Each device writes only its own write-once files into a folder of its own
// (batches of changed fields and tombstones, snapshots after compaction); it reads the other
// devices' files and merges them field by field, the later clock winning. Exports follow each save
// of the view context (a little later, so that a burst of saves makes one file) and run at setup;
// imports run at setup, when the folder changes and on a slow timer. Imports are written into the
// store file underneath the view context and merged into it (unsaved edits there win), then the
// remote-change notification is posted. Every step is reported as a setup, import or export event.
// A failed step is tried again on a short back-off. Runs only while the sync preference is on:
// switching it off stops every export and import at once.
//
// Its own folder is untrusted too: a file there that this device never wrote — by its bytes, not
// its size: another computer's batch of the same number may well have the same size — or a
// conflict copy of one means that another computer carries the same device name (a home folder
// copied over). The device then takes a new name, reads every version in the old folder as the
// other computer's and writes everything it has into its new one, and says so; that nothing was
// lost it says once both are done.
//
// It lives on one thread: the main thread, or a thread of its own (SyncMirrorThread) so that the
// folder's I/O never holds up the windows. Only the view context and the preferences are touched
// on the main thread, through a small object that stays there.
class SyncFolderMirror final : public StoreMirror {
    Q_OBJECT
public:
    struct Dependencies {
        ViewContext& context;
        DataModel model;
        UserDefaults& defaults;
        const Clock& clock;
        Scheduler& scheduler;
        QString device; // this device's name in the folder (SyncDeviceIdentity)
        // Makes and keeps a new device name when another computer turns out to use this one;
        // empty for none. Called on the mirror's thread.
        std::function<QString()> renewDevice = {};
        // The largest file read, and written: the bound every device's reader keeps.
        qint64 maxFileBytes = SyncImporter::maxFileBytes;
    };

    static constexpr std::chrono::milliseconds exportDelay{500};
    static constexpr std::chrono::milliseconds importDelay{300};
    static constexpr std::chrono::milliseconds pollInterval{std::chrono::minutes(5)};
    // The first retry after a failure; each further one waits twice as long, up to retryLimit.
    static constexpr std::chrono::milliseconds retryDelay{std::chrono::seconds(2)};
    static constexpr std::chrono::milliseconds retryLimit{std::chrono::seconds(60)};
    // A damaged file that stays as it is this long is reported; one that is still being written
    // changes before that and is read again.
    static constexpr std::chrono::milliseconds damageSettleTime{std::chrono::seconds(2)};

    explicit SyncFolderMirror(Dependencies dependencies, QObject* parent = nullptr);
    ~SyncFolderMirror() override;

    // Setup, the first import and the first export; from then on it follows the store, the folder
    // and the preferences.
    void start();
    void stop();
    bool isRunning() const { return m_running; }

    void importNow();
    void exportNow();
    // Looks at the folder now and sends what is waiting (the settings page's Refresh).
    void synchronizeNow() override;
    // Takes a new name when `device` is still this device's name.
    void renewDeviceName(const QString& device) override;

    const QString& device() const { return m_device; }
    QString folder() const;

private:
    enum class FolderCheck { Ready, Unusable, OwnFolderGone };
    struct Damage {
        SyncImporter::DamagedFile file;
        QDateTime seen;
        bool settled = false;
    };
    // A move to a new name that has not yet been seen through.
    struct Renewal {
        QSet<QString> oldNames;
        bool importedSince = false;
    };

    bool openDatabase(QString& error);
    FolderCheck checkFolder(bool mayCreateRoot);
    bool wroteHere() const;
    bool ownFilesGone() const;
    void noteOwnFolderGone();
    void post(int type, bool finished, std::optional<StoreError> error = std::nullopt);
    StoreError folderError(CloudErrorCode code, const QString& detail = QString()) const;
    StoreError rootError() const;
    StoreError writeError(int error) const;
    SyncFileVersions ownRecordOfOlderBuild(const SyncFolderLayout::DeviceFiles& own) const;
    bool hasForeignFiles();
    void noteWritten(const QString& name, const QByteArray& bytes);
    void forgetRemovedFiles();
    bool renewDevice(QString& error);
    void noteRenewalProgress(bool imported);
    std::optional<StoreError> damageError() const;
    void scheduleRetry();
    void scheduleExport();
    void noteChanged(const SyncExporter::Changed& changed);
    void syncSwitched(bool on);
    void folderSwitched(const QString& folder);
    bool commitState(QString& error);
    void reloadState();
    // Writes `records` into the own folder, the first file of `kind` under `number` (the next
    // free one when 0); `first` and `sequence` are the numbers of the first and the last file.
    std::optional<StoreError> writeRecords(SyncFolderLayout::FileKind kind, qint64 number, const std::vector<SyncRecord>& records,
                                           qint64& first, qint64& sequence);
    void compactIfDue(qint64 sequence);
    bool lookAtSettingsFiles(const QDateTime& now);
    void scheduleImport();
    void refreshWatches();
    void watchDamagedFiles();

    Dependencies m_deps;
    QString m_device;
    QString m_storePath;
    QString m_folderSetting;
    // Stays on the main thread: the view context and the preferences are reached through it.
    std::unique_ptr<QObject> m_mainSide;
    std::unique_ptr<SqliteStore> m_store;
    std::unique_ptr<MirrorState> m_state;
    std::unique_ptr<StoreRowIndex> m_index;
    std::unique_ptr<HybridLogicalClock> m_hlc;
    std::unique_ptr<SyncFolderLayout> m_layout;
    SyncFolderWatcher* m_watcher = nullptr;
    bool m_running = false;
    SyncExporter::Changed m_pending;
    bool m_exportEverything = true;
    bool m_needSnapshot = false;
    // This device's folder was found removed: told with the export that writes it again.
    bool m_ownFolderGone = false;
    std::optional<int> m_lastImportFailure;
    bool m_exportFailed = false;
    qint64 m_lastWritten = 0;
    std::map<QString, Damage> m_damaged;
    std::optional<Renewal> m_renewal;
    // The other devices' newest key-value files read whole, as they were then.
    std::map<QString, SyncFileVersion::Signature> m_readSettings;
    // Until the first look after a start has told what is still held back or was left out.
    bool m_firstLook = true;
    int m_retryAttempt = 0;
    ScheduledWork m_exportWork;
    ScheduledWork m_importWork;
    ScheduledWork m_pollWork;
    ScheduledWork m_retryWork;
};

} // namespace quillmark
