#pragma once

#include "Foundation/Clock.h"
#include "Foundation/Scheduler.h"
#include "Foundation/UserDefaults.h"
#include "Store/CloudEvent.h"
#include "Store/SyncFolderMirror.h"
#include "Store/SyncImporter.h"
#include "Store/ViewContext.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

namespace quillmark::test {

// One device sharing a sync folder: its own store file, preferences, clock and scheduler, a view
// context on the store and the sync-folder mirror over both, with every event it reports kept.
struct SyncDevice {
    SyncDevice(const QString& name, const QString& syncFolder, QString device = QString());
    ~SyncDevice();

    // Builds the context and the mirror again on the same files (the mirror not started).
    void reopen();
    void start() { mirror->start(); }

    SnippetEntity* addSnippet(const QString& abbreviation, CategoryEntity* category = nullptr);
    CategoryEntity* addCategory(const QString& name);
    void save();
    SnippetEntity* snippet(const QString& abbreviation) const;
    CategoryEntity* category(const QString& name) const;
    std::vector<QString> abbreviations() const;

    // "import finished — code 26"-style summaries of the events since the last call.
    QStringList takeEvents();
    QString folder() const;
    QString ownFolder() const;

    QString name;
    QString storePath;
    QString deviceName;
    TestClock clock;
    VirtualScheduler scheduler;
    std::unique_ptr<UserDefaults> defaults;
    std::unique_ptr<ViewContext> context;
    std::unique_ptr<SyncFolderMirror> mirror;
    std::vector<CloudEvent> events;
    // The largest file the mirror reads and writes, for the next reopen().
    qint64 maxFileBytes = SyncImporter::maxFileBytes;
};

// A device name that sorts after every name made by SyncFolderLayout::newDeviceName is not
// needed; tests that care about tie-breaks pass names of their own.
QString deviceName(char digit);

} // namespace quillmark::test
