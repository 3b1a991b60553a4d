#pragma once

#include "Store/HybridLogicalClock.h"
#include "Store/ObjectID.h"
#include "Store/SyncFileVersion.h"

#include <QHash>
#include <QString>
#include <QUuid>

#include <map>
#include <optional>
#include <QSet>
#include <vector>

struct sqlite3;

namespace quillmark {

// What the sync mirror knows of every object it has exported or imported: per field the clock of
// the write it holds and a fingerprint of that value, the tombstone of a deleted object, and for a
// snippet the category it names (which may not have arrived yet). Beside that, how far each other
// device's files have been read (the cursor, and every version of every file read there), this
// device's own sequence number and clock, and the files it wrote. It lives in tables
// of its own inside the store file, so that an import writes the objects and what it learnt in one
// transaction. Main thread only.
class MirrorState {
public:
    struct FieldState {
        HlcTimestamp clock;
        quint64 fingerprint = 0;
        bool known = false;
    };
    struct RecordState {
        std::vector<FieldState> fields; // one per SyncSchema field
        std::optional<HlcTimestamp> deleted;
        QString categoryReference; // a snippet's category id as the last write named it
        // Fields this device took over from a snippet deleted elsewhere, known here under the
        // clocks they were written at, that the others have not been told yet under this id.
        bool untold = false;
    };

    explicit MirrorState(sqlite3* connection);

    // Creates the tables when needed and reads everything; false with `error` otherwise.
    bool load(QString& error);
    // Writes what changed since the last load or save. Call inside the caller's transaction.
    bool save(QString& error);

    const RecordState* find(EntityKind entity, const QUuid& id) const;
    // The object's state, created empty when missing; marked for the next save.
    RecordState& edit(EntityKind entity, const QUuid& id);
    const QHash<QUuid, RecordState>& records(EntityKind entity) const { return m_records[index(entity)]; }

    qint64 cursor(const QString& device) const;
    void setCursor(const QString& device, qint64 sequence);
    void clearCursors();

    qint64 ownSequence() const { return m_ownSequence; }
    void setOwnSequence(qint64 sequence);
    const QString& folder() const { return m_folder; }
    void setFolder(const QString& folder);
    const HlcTimestamp& clock() const { return m_clock; }
    void setClock(const HlcTimestamp& clock);
    // The files this device wrote into its own folder that should still be there, as written;
    // none before this record was kept.
    const std::optional<SyncFileVersions>& ownFiles() const { return m_ownFiles; }
    // None forgets the record (another folder: its files are told apart by their numbers).
    void setOwnFiles(std::optional<SyncFileVersions> files);
    // What an older build recorded of its own files instead: their sizes. Gone once ownFiles is set.
    const std::optional<std::map<QString, qint64>>& ownFileSizes() const { return m_ownFileSizes; }

    // The versions of another device's files that have been read (or were written here, for a
    // folder this device wrote under a name it gave up), by file name.
    const SyncFileVersions& readFiles(const QString& device) const;
    void setReadFiles(const QString& device, SyncFileVersions files);
    void forgetReadFile(const QString& device, const QString& name);
    void clearReadFiles();
    // The versions read whose snippets were not all taken as they were written.
    struct LimitedFile {
        QString device;
        QString name;
        int snippetsLeftOut = 0;
        int bodiesShortened = 0;
    };
    std::vector<LimitedFile> limitedFiles() const;

private:
    static size_t index(EntityKind entity) { return static_cast<size_t>(entity); }
    bool execute(const char* sql, QString& error);
    bool saveFiles(QString& error);
    bool addLimitColumns(QString& error);

    sqlite3* m_db;
    QHash<QUuid, RecordState> m_records[2];
    QSet<QUuid> m_dirty[2];
    std::map<QString, qint64> m_cursors;
    bool m_cursorsDirty = false;
    qint64 m_ownSequence = 0;
    QString m_folder;
    HlcTimestamp m_clock;
    std::optional<SyncFileVersions> m_ownFiles;
    std::optional<std::map<QString, qint64>> m_ownFileSizes;
    std::map<QString, SyncFileVersions> m_readFiles;
    // Devices whose files changed since the last save; the empty name stands for this device's own.
    QSet<QString> m_filesDirty;
    bool m_allFilesDirty = false;
    bool m_valuesDirty = false;
};

} // namespace quillmark
