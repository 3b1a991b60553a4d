#pragma once

#include "Foundation/Scheduler.h"
#include "Foundation/UserDefaults.h"
#include "Store/HybridLogicalClock.h"
#include "Store/KeyValueStore.h"
#include "Store/SyncFileCodec.h"

#include <QString>
#include <QThread>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace quillmark {

class Clock;
class SyncFolderLayout;
class SyncFolderWatcher;

// The key-value store shared by the user's devices through the sync folder. The values live in
// the local key-value file, each with the clock of its last write in a file beside it. While sync
// is on, this device's values are also written as its key-value file in its own folder, and the
// other devices' files are read on synchronize, whenever the folder changes and on a slow timer;
// the later clock wins per key and adopted changes are announced with didChangeExternally. While
// sync is off nothing leaves this device and the folder is not touched. Writing the value a key
// already holds changes nothing and starts no clock, so two devices never send one value back and
// forth. Its own folder is untrusted like the rest: its files are numbered from this device's own
// writes, which it records by their bytes, and a file there it never wrote means another computer
// under this device's name. Main thread only; with `folderThread` set, every look at the sync folder and every write
// into it runs on a thread of its own, so that a slow network share never holds up the windows.
class SyncFolderKeyValueStore final : public KeyValueStore {
    Q_OBJECT
public:
    struct Dependencies {
        QString valuesFilePath; // the local key-value file (LocalKeyValueStore's format)
        QString clocksFilePath;
        UserDefaults& defaults;  // the sync switch and the sync folder
        const Clock& clock;
        Scheduler& scheduler;
        QString device;
        bool folderThread = false;
        // Called here when this device's own folder holds a key-value file it never wrote: another
        // computer syncs under the name `device`. Whoever gives this device a new name then calls
        // setDevice; until then nothing more is written under the old one.
        std::function<void(const QString& device)> anotherComputerFound = {};
    };

    static constexpr std::chrono::milliseconds writeDelay{500};
    static constexpr std::chrono::milliseconds readDelay{300};
    static constexpr std::chrono::milliseconds pollInterval{std::chrono::minutes(5)};
    // A key-value file holds four values; anything near this is not one of ours.
    static constexpr qint64 maxFileBytes = 1024 * 1024;

    // $XDG_DATA_HOME/Quillmark/kvstore-clocks.json
    static QString standardClocksFilePath();

    explicit SyncFolderKeyValueStore(Dependencies dependencies, QObject* parent = nullptr);
    ~SyncFolderKeyValueStore() override;

    void setBool(const QString& key, bool value) override;
    void setDouble(const QString& key, double value) override;
    void setString(const QString& key, const QString& value) override;
    void remove(const QString& key) override;
    QVariant value(const QString& key) const override;
    // With sync on: reads the other devices' values, writes this device's file when it is behind,
    // and from then on follows the folder. Always true: what the folder holds arrives later, and
    // the caller does not wait for it.
    bool synchronize() override;

    // Writes this device's file now if it has changed (sync on only).
    void writeNow();
    // Writes as `device` from now on (the mirror found another computer using the old name).
    void setDevice(const QString& device);
    // At quit: everything written out, and no more following of the folder.
    void flushAndStop();
    bool isSyncOn() const;

private:
    // The newest file of another device, as the folder side read it.
    struct Read {
        QString device;
        qint64 sequence = 0;
        std::optional<SyncFileCodec::KeyValues> file;
        QString error;
    };

    // The key-value files this device wrote into its own folder and has not removed, with the
    // hashes of their bytes.
    using OwnFiles = std::map<QString, QByteArray>;

    void store(const QString& key, const QVariant& value);
    // Main side: the record as kept in the clocks file; none before it was kept.
    std::optional<OwnFiles> ownFiles() const;
    void setOwnFiles(const std::optional<OwnFiles>& files);
    // Folder side: the record that holds for `own`, and whether `own` holds a file outside it.
    OwnFiles ownRecordFor(const SyncFolderLayout& layout, const std::optional<OwnFiles>& kept, qint64 written);
    bool holdsForeignFiles(const SyncFolderLayout& layout, const OwnFiles& record) const;
    void tellAnotherComputer(const QString& device);
    void readOthers(ChangeReason reason);
    void applyReads(const std::vector<Read>& reads, ChangeReason reason);
    void follow();
    void stopFollowing();
    // Runs on the folder thread when there is one, else at once; `then` runs back here.
    void onFolder(std::function<void()> work);
    void onMain(std::function<void()> work);
    // Folder side only.
    SyncFolderLayout& layoutFor(const QString& root, const QString& device);
    void preferenceChanged(const QString& key);
    HlcTimestamp clockOf(const QString& key) const;
    void setClockOf(const QString& key, const HlcTimestamp& clock);

    Dependencies m_deps;
    LocalKeyValueStore m_values;
    UserDefaults m_clocks;
    HybridLogicalClock m_hlc;
    std::map<QString, qint64> m_readSequences;
    bool m_initialSyncDone = false;
    bool m_following = false;
    // Counts the changes made here, so that a write finishing late does not mark newer ones sent.
    quint64 m_changes = 0;
    // The folder side: its layout and watcher are touched only by folder work.
    std::unique_ptr<QThread> m_folderThread;
    std::unique_ptr<QObject> m_folderSide;
    std::unique_ptr<SyncFolderLayout> m_layout;
    SyncFolderWatcher* m_watcher = nullptr;
    qint64 m_folderWritten = 0; // the last file written there, in this layout
    std::optional<OwnFiles> m_folderOwnFiles; // what this layout's folder holds of ours, once known
    QString m_anotherComputerTold; // the name another computer was found under, told once
    ScheduledWork m_writeWork;
    ScheduledWork m_readWork;
    ScheduledWork m_pollWork;
};

} // namespace quillmark
