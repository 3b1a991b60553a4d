#pragma once

#include "Store/CategoryEntity.h"
#include "Store/CloudEvent.h"
#include "Store/DataModel.h"
#include "Store/SnippetEntity.h"
#include "Store/StoreError.h"
#include "Store/StoreMirror.h"
#include "Store/StoreOpenFailure.h"
#include "Store/ViewContext.h"

#include <QDateTime>
#include <QObject>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace quillmark {

class Clock;
class ProcessLauncher;
class Scheduler;
class UserDefaults;

// The single owner of the snippet store: opens it, exposes its view context, publishes the sync
// status, and offers the store operations the rest of the application calls (purge, fetches,
// categories, save, trash, restore, permanent delete, the sync switch). Main thread only, apart
// from the mirror's notification handlers.
class PersistenceController final : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 trashRetentionSeconds = 2'592'000; // 30 days

    struct Dependencies {
        // The store file; defaultStorePath() in the application. Empty: there is no store to open.
        QString storePath;
        const Clock& clock;
        UserDefaults& defaults;
        Scheduler& scheduler;
        // Starts the relaunch after sync is switched on.
        ProcessLauncher& launcher;
        QString modelResourcePath{};            // empty: the compiled-in model
        QString applicationPath{};              // empty: the running executable
        std::function<void()> terminate{};      // empty: quit the application
        // Receives the one line per mirror event, from any thread; empty: standard output.
        std::function<void(const QString&)> writeLogLine{};
        // Builds the mirror when sync is on; without one no mirror is attached.
        std::function<std::unique_ptr<StoreMirror>(PersistenceController&)> makeMirror{};
    };

    // The application's instance, made by the composition root.
    static PersistenceController& shared();
    // $XDG_DATA_HOME/Quillmark/Quillmark.sqlite; empty when there is no data folder.
    static QString defaultStorePath();

    explicit PersistenceController(Dependencies dependencies, QObject* parent = nullptr);
    ~PersistenceController() override;

    ViewContext& viewContext() { return *m_viewContext; }
    // Why the store file could not be opened; none while it is open (and before it was tried).
    const std::optional<StoreOpenFailure>& openFailure() const { return m_viewContext->openFailure(); }
    // Whether the user had switched sync on when this controller was built.
    bool isSyncEnabled() const { return m_syncEnabled; }
    StoreMirror* mirror() const { return m_mirror.get(); }

    // Published sync status.
    const std::optional<StoreError>& syncError() const { return m_syncError; }
    void setSyncError(std::optional<StoreError> error);
    bool isSyncing() const { return m_isSyncing; }
    const std::optional<QDateTime>& lastSyncDate() const { return m_lastSyncDate; }
    // This computer found another one using its name in the sync folder during this session and
    // took a new name.
    bool syncDeviceRenewed() const { return m_syncDeviceRenewed; }
    // And since then everything it holds went out under the new name and everything the other
    // computer wrote under the old one was read: nothing was lost.
    bool syncDeviceRenewalComplete() const { return m_syncDeviceRenewalComplete; }
    // Hands on what another part found (the shared settings: a file they never wrote in the folder
    // of the name `device`): the mirror takes a new name. False when there is no mirror to take it.
    bool renewSyncDevice(const QString& device);

    // Deletes the snippets, then the categories, trashed more than 30 days ago, then saves. A
    // category that still holds live snippets leaves them without a category.
    void purgeExpiredTrash();
    // Live snippets / every snippet, newest createdAt first; trashed categories, latest first.
    std::vector<SnippetEntity*> fetchActiveSnippets();
    std::vector<SnippetEntity*> fetchAllSnippets();
    std::vector<CategoryEntity*> fetchTrashedCategories();
    // Inserts, fills and saves a new category; returns it also when the save failed.
    CategoryEntity* createCategory(const QString& name, const QString& colorHex);
    // The same without the save, for callers that save it together with other changes.
    CategoryEntity* makeCategory(const QString& name, const QString& colorHex);
    // Saves the view context when it has changes; a failure goes to syncError.
    void save();

    void trashCategory(CategoryEntity* category);
    void trashSnippets(const std::vector<SnippetEntity*>& snippets);
    void restoreSnippet(SnippetEntity* snippet);
    void restoreCategory(CategoryEntity* category);
    // Deletes the category and those of its snippets that are in the trash; its live snippets are
    // kept, without a category.
    void deleteCategoryPermanently(CategoryEntity* category);
    void refreshAllObjects();
    // Asks the mirror to look at the sync folder and send what waits now (the page's Refresh).
    void synchronizeNow();
    // Closes the store file at quit; the objects stay readable, nothing more is saved.
    void close();

    // The way out of a store file that cannot be opened: the file is renamed aside with the date
    // and time (never deleted) and a new, empty store is opened in its place, in this same view
    // context, so that everyone who holds it follows. Only while openFailure() is set.
    struct FreshStart {
        bool started = false;
        // The new name of the file that could not be opened; empty when there was none.
        QString keptAs;
        // Why nothing was started (started false); the file is then where it was, unless keptAs
        // names where it went.
        std::optional<StoreOpenFailure> failure;
    };
    FreshStart startWithEmptyLibrary();
    // The tag a set-aside store file's new name ends in, from the given local time.
    static QString setAsideTag(const QDateTime& when);

    // Handlers of the mirror's notifications; callable from any thread.
    void remoteStoreChanged();
    void cloudKitEventChanged(const QVariantMap& userInfo);
    void handleCloudKitEvent(const QVariantMap& userInfo);

    // Stores the sync preference, starts the relaunch of this executable one second from now and
    // ends the application 0.1 seconds later. Between the stored preference and the start it
    // emits aboutToRelaunch(), and writes the preferences out once more after it.
    void enableICloudSyncAndRelaunch();
    // The shell text of the relaunch: waits a second, then (boundedly) for the process "$2" to end,
    // then runs "$1".
    static QString relaunchScript();
    // Starts the program at `applicationPath` through relaunchScript once this process has ended;
    // false when the shell could not be started.
    static bool startRelaunch(ProcessLauncher& launcher, const QString& applicationPath);
    // The application's quit action, used by enableICloudSyncAndRelaunch.
    void setTerminateAction(std::function<void()> terminate);

signals:
    void syncErrorChanged();
    // The store file was opened after all (startWithEmptyLibrary): openFailure() is none now.
    void storeAvailabilityChanged();
    void isSyncingChanged();
    void lastSyncDateChanged();
    void syncDeviceRenewedChanged();
    // This instance is about to end for a relaunch: what the next one should bring back (the
    // window where it was) goes into the preferences now, synchronously.
    void aboutToRelaunch();

private:
    void attachMirror();
    void applyCloudKitEvent(const CloudEvent& event);
    void setIsSyncing(bool value);
    void setLastSyncDate(std::optional<QDateTime> value);

    Dependencies m_deps;
    std::optional<DataModel> m_model;
    ViewContext* m_viewContext;
    std::unique_ptr<StoreMirror> m_mirror;
    bool m_syncEnabled = false;
    std::optional<StoreError> m_syncError;
    // The failure of the last save (or of loading the store) while no later save has succeeded.
    std::optional<StoreError> m_unsavedError;
    bool m_isSyncing = false;
    std::optional<QDateTime> m_lastSyncDate;
    bool m_syncDeviceRenewed = false;
    bool m_syncDeviceRenewalComplete = false;
};

} // namespace quillmark
