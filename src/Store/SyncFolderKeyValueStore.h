#pragma once

#include "Foundation/Scheduler.h"
#include "Foundation/UserDefaults.h"
#include "Store/HybridLogicalClock.h"
#include "Store/KeyValueStore.h"

#include <QString>

#include <chrono>
#include <map>
#include <memory>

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
// forth. Main thread only.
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
    };

    static constexpr std::chrono::milliseconds writeDelay{500};
    static constexpr std::chrono::milliseconds readDelay{300};
    static constexpr std::chrono::milliseconds pollInterval{std::chrono::minutes(5)};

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
    // and from then on follows the folder. False when the folder cannot be used.
    bool synchronize() override;

    // Writes this device's file now if it has changed (sync on only).
    void writeNow();
    // Writes as `device` from now on (the mirror found another computer using the old name).
    void setDevice(const QString& device);
    // At quit: everything written out, and no more following of the folder.
    void flushAndStop();
    bool isSyncOn() const;

private:
    void store(const QString& key, const QVariant& value);
    void readOthers(ChangeReason reason);
    void stopFollowing();
    void preferenceChanged(const QString& key);
    HlcTimestamp clockOf(const QString& key) const;
    void setClockOf(const QString& key, const HlcTimestamp& clock);

    Dependencies m_deps;
    LocalKeyValueStore m_values;
    UserDefaults m_clocks;
    HybridLogicalClock m_hlc;
    std::unique_ptr<SyncFolderLayout> m_layout;
    SyncFolderWatcher* m_watcher = nullptr;
    std::map<QString, qint64> m_readSequences;
    bool m_initialSyncDone = false;
    ScheduledWork m_writeWork;
    ScheduledWork m_readWork;
    ScheduledWork m_pollWork;
};

} // namespace quillmark
