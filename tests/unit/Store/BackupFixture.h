#pragma once

#include "ControllerFixture.h"
#include "support/RecordingLiveSettings.h"

#include "Store/BackupService.h"
#include "Store/KeyValueStore.h"
#include "Store/SettingsSyncService.h"

#include <QByteArray>
#include <QString>

namespace quillmark::test {

// A backup service over a real store file of its own (in the test's home), recording live settings and a real local key-value
// store behind the preference mirror. Backups go to `folder`.
struct BackupFixture {
    explicit BackupFixture(const QString& storePath = QString(), BackupFileLimits readLimits = {});

    ControllerFixture store;
    RecordingLiveSettings live;
    LocalKeyValueStore cloud;
    SettingsSyncService mirror;
    BackupService service;
    QString folder;

    PersistenceController& persistence() { return *store.controller; }
    ViewContext& context() { return store.context(); }

    // The library of the golden backup file: a rich snippet in a live category, a plain one with
    // neither title nor category, a trashed code snippet inside a trashed category, and a live
    // category without snippets. The clock is left at 2026-01-15 12:00 UTC.
    void fillSampleLibrary();

    // Exports into `folder`; fails the test when the export fails.
    QString exportBackup();
    // Restores and lets the queued settings arrive; fails the test when the restore fails.
    RestoreResult restoreBackup(const QString& path);
    // Restores, expecting failure, and returns the text the user would see.
    QString restoreFailure(const QString& path);

    // Writes a file into the test's home and returns its path.
    static QString writeFile(const QString& name, const QByteArray& bytes);
    // A count over the rows in the store file, read through a second connection.
    QString countOnFile(const QString& table, const QString& where = QString()) const;
};

} // namespace quillmark::test
