#pragma once

#include "Store/DataModel.h"
#include "Store/HybridLogicalClock.h"
#include "Store/StoreError.h"
#include "Store/StoreMirror.h"
#include "Store/SyncExporter.h"
#include "Store/SyncFolderLayout.h"

#include "Foundation/Scheduler.h"

#include <QSet>
#include <QString>

#include <chrono>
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
struct ObjectChanges;

// Mirrors the snippet store through a folder that the user's own file-sync service replicates
// between devices. Each device writes only its own write-once files into a folder of its own
// (batches of changed fields and tombstones, snapshots after compaction); it reads the other
// devices' files and merges them field by field, the later clock winning. Exports follow each save
// of the view context (a little later, so that a burst of saves makes one file) and run at setup;
// imports run at setup, when the folder changes and on a slow timer. Imports are written into the
// store file underneath the view context and merged into it (unsaved edits there win), then the
// remote-change notification is posted. Every step is reported as a setup, import or export event.
// Runs only while the sync preference is on: switching it off stops every export and import at
// once. Main thread only.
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
    };

    static constexpr std::chrono::milliseconds exportDelay{500};
    static constexpr std::chrono::milliseconds importDelay{300};
    static constexpr std::chrono::milliseconds pollInterval{std::chrono::minutes(5)};

    explicit SyncFolderMirror(Dependencies dependencies, QObject* parent = nullptr);
    ~SyncFolderMirror() override;

    // Setup, the first import and the first export; from then on it follows the store, the folder
    // and the preferences.
    void start();
    void stop();
    bool isRunning() const { return m_running; }

    void importNow();
    void exportNow();

    const QString& device() const { return m_deps.device; }
    QString folder() const;

private:
    enum class FolderCheck { Ready, Unusable, OwnFolderGone };

    bool openDatabase(QString& error);
    FolderCheck checkFolder(bool mayCreateRoot);
    void post(int type, bool finished, std::optional<StoreError> error = std::nullopt);
    StoreError folderError(CloudErrorCode code, const QString& detail = QString()) const;
    StoreError writeError(int error) const;
    bool commitState(QString& error);
    void reloadState();
    bool writeFile(SyncFolderLayout::FileKind kind, const std::vector<SyncRecord>& records, qint64& sequence, int& error);
    void compactIfDue(qint64 sequence);
    void noteSaved(const ObjectChanges& changes);
    void scheduleImport();
    void refreshWatches();
    void preferenceChanged(const QString& key);

    Dependencies m_deps;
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
    std::map<QString, QSet<qint64>> m_readAhead;
    std::optional<int> m_lastImportFailure;
    ScheduledWork m_exportWork;
    ScheduledWork m_importWork;
    ScheduledWork m_pollWork;
};

} // namespace quillmark
