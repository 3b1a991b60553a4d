#pragma once

#include "Store/BackupError.h"
#include "Store/BackupFileCodec.h"
#include "Store/BackupRecords.h"

#include <QDate>
#include <QObject>
#include <QString>
#include <QStringList>

class QThreadPool;

namespace quillmark {

class CategoryEntity;
class Clock;
class LiveSettings;
class PersistenceController;
class SettingsSyncService;
class SnippetEntity;

// The JSON backup of the snippet library: createBackup writes a dated file into a folder the user
// chose, restore adds a file's contents to the store without changing anything already there and
// applies its settings. Both may be called from any thread: every read and change of the store and
// of the live settings is handed to the main thread, which they wait for. Nothing writes backups
// on a schedule.
class BackupService final : public QObject {
    Q_OBJECT
public:
    struct Dependencies {
        PersistenceController& persistence;
        LiveSettings& liveSettings;
        SettingsSyncService& settingsSync;
        const Clock& clock;
        // The sound names a restored file may select; anything else leaves the choice alone.
        QStringList knownSoundNames;
        // The application's version; "1.0" when empty.
        QString appVersion;
        // What a file may hold and still be taken for a backup.
        BackupFileCodec::Limits readLimits = {};
    };

    // The selection that means the user's own sound file, which a backup does not carry.
    static inline const QString kCustomSound = QStringLiteral("custom");
    static inline const QString kCustomSoundInBackup = QStringLiteral("Basso");
    static inline const QString kDefaultAppVersion = QStringLiteral("1.0");

    explicit BackupService(Dependencies dependencies, QObject* parent = nullptr);

    // Writes "Quillmark-Backup-<local date>.json" into the folder atomically, replacing a file of
    // that name whole; returns its path. A failed export leaves an earlier file as it was.
    BackupResult<QString> createBackup(const QString& folderPath);

    // Adds the snippets whose id the store does not hold yet (under new ids), unless one of the
    // same abbreviation, title, body and category is there already; leaves out those whose
    // abbreviation could never be typed and shortens bodies larger than a snippet can carry;
    // recreates the trashed categories the store has no equal of, saves once, and then has the
    // file's settings applied on the main thread without waiting for them. On failure the store
    // and the settings are as they were.
    BackupResult<RestoreResult> restore(const QString& filePath);

    // Main thread. Sets the four live settings and pushes them to the preference mirror. The
    // values are untrusted: the volume is kept within 0...1, and a sound that is not one of the
    // known names (the custom sound included) leaves the current choice.
    void applySettings(const AppSettingsBackup& settings);

    // Main thread, at quit, after the event loop has ended: waits for every backup and restore
    // that `workers` runs or still holds, doing the store work they hand to this thread
    // meanwhile, and applies the settings of a restore that finished. Nothing is cut off
    // halfway, and nothing runs after the store has closed.
    void finishRunningWork(QThreadPool& workers);

    // Main thread. One stored object as its backup record.
    static SnippetBackup makeSnippetBackup(const SnippetEntity& snippet);
    static CategoryBackup makeCategoryBackup(const CategoryEntity& category);

    static QString fileName(const QDate& localDate);

private:
    struct StoreContents;
    StoreContents readStore();
    BackupResult<RestoreResult> addToStore(const BackupFile& file);

    Dependencies m_deps;
};

} // namespace quillmark
