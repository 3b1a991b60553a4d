#pragma once

// The devices of the sync benchmarks: each has a folder of its own under one root, beside the
// sync folder they share.

#include "BenchLibrary.h"

#include "Foundation/Clock.h"
#include "Foundation/Scheduler.h"
#include "Foundation/UserDefaults.h"
#include "Store/StoreKeys.h"
#include "Store/SyncFolderLayout.h"
#include "Store/SyncFolderMirror.h"
#include "Store/ViewContext.h"

#include <QDir>

#include <memory>

namespace quillmark::bench {

inline QString& root()
{
    static QString path;
    return path;
}

// Gives one benchmark a root of its own while it runs, so that no benchmark opens a store or reads
// a sync folder that another one of the same program filled; what it wrote goes with it.
class FreshRoot {
public:
    explicit FreshRoot(const QString& name) : m_parent(root())
    {
        root() = m_parent + QLatin1Char('/') + name;
        QDir(root()).removeRecursively();
        QDir().mkpath(root());
    }
    ~FreshRoot()
    {
        QDir(root()).removeRecursively();
        root() = m_parent;
    }
    FreshRoot(const FreshRoot&) = delete;
    FreshRoot& operator=(const FreshRoot&) = delete;

private:
    QString m_parent;
};

inline QString syncFolder()
{
    return root() + QStringLiteral("/QuillmarkSync");
}

// A device's store and preferences with sync turned on; its mirror is the benchmark's to add.
struct SyncDeviceStore {
    explicit SyncDeviceStore(const QString& name)
        : defaults(root() + QStringLiteral("/%1/preferences.json").arg(name))
    {
        defaults.setBool(StoreKeys::iCloudSyncEnabled.key, true);
        defaults.setString(StoreKeys::syncFolderPath.key, syncFolder());
        QDir().mkpath(root() + QLatin1Char('/') + name);
        if (!context.open(root() + QStringLiteral("/%1/Quillmark.sqlite").arg(name), model()))
            qFatal("cannot open the benchmark store");
    }

    UserDefaults defaults;
    ViewContext context{SystemClock::shared()};
};

// Such a device with its mirror on the benchmark's own thread, its timers in virtual time.
struct MainThreadSyncDevice : SyncDeviceStore {
    explicit MainThreadSyncDevice(const QString& name)
        : SyncDeviceStore(name)
    {
        mirror = std::make_unique<SyncFolderMirror>(
            SyncFolderMirror::Dependencies{context, model(), defaults, SystemClock::shared(), scheduler, SyncFolderLayout::newDeviceName()});
    }

    VirtualScheduler scheduler;
    std::unique_ptr<SyncFolderMirror> mirror;
};

inline int runSyncBench(int argc, char** argv)
{
    return runInTemporaryFolder(argc, argv, [](const QString& folder) { root() = folder; });
}

} // namespace quillmark::bench
