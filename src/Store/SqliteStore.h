#pragma once

#include "Store/DataModel.h"
#include "Store/ManagedObject.h"
#include "Store/StoreError.h"
#include "Store/StoreOpenFailure.h"

#include <QLockFile>
#include <QString>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace quillmark {

// The store file: one SQLite database in WAL mode, readable only by its owner, with one table per
// entity ("pk" is the row key, the other columns are the entity's attributes; a to-one
// relationship is a column holding the destination's row key). The schema is created and
// migrated from the data model: attributes the file lacks are added, nothing is dropped.
// A lock file beside the database keeps a second running instance out. The file carries the
// version of the data model that last migrated it; a file of a newer version is left alone.
class SqliteStore {
public:
    struct Row {
        qint64 key = 0;
        std::vector<StoreValue> values; // the entity's stored attributes, in its order
        StoreValue toOne;               // the to-one relationship's row key, if the entity has one
    };

    ~SqliteStore();
    SqliteStore(const SqliteStore&) = delete;
    SqliteStore& operator=(const SqliteStore&) = delete;

    // Opens (creating when absent) the store at `path`. An existing file is never deleted,
    // truncated or recreated: when it cannot be used the result is none, `error` says why and
    // `failure` (when given) tells the kind of trouble apart.
    static std::unique_ptr<SqliteStore> open(const QString& path, const DataModel& model, StoreError& error,
                                             StoreOpenFailure* failure = nullptr);
    // Renames the store file at `path`, with the journal files beside it, to a name of its own in
    // the same folder that ends in `tag` (a number is added when that name is taken), so that a new
    // store can be created at `path`. Nothing is deleted or rewritten. Refused while a running
    // instance holds the store. Returns the new name of the store file (empty when there was no
    // file to move), or none with `failure` filled in.
    static std::optional<QString> setAside(const QString& path, const QString& tag, StoreOpenFailure& failure);
    // How a failure that SQLite reported with this (extended) result code reads to the user.
    static StoreOpenFailure::Reason reasonFor(int resultCode);
    // A second connection to a store file that this process has open already (the sync mirror's,
    // which writes what it imports underneath the view context): it takes no lock and creates no
    // file; the schema is the one the owner migrated.
    static std::unique_ptr<SqliteStore> openSecondConnection(const QString& path, const DataModel& model, StoreError& error);

    const QString& path() const { return m_path; }

    // Every row of the entity, or only those with the given keys; none when reading fails.
    std::optional<std::vector<Row>> fetchRows(EntityKind entity, const std::vector<qint64>* keys = nullptr);
    // The same rows handed over one at a time as they are read, so that a whole table is never
    // held at once; false, with the error noted, when reading failed part way.
    bool visitRows(EntityKind entity, const std::vector<qint64>* keys, const std::function<void(Row&)>& visit);

    bool beginTransaction();
    bool commit();
    void rollback();
    // New row key, or none on failure.
    std::optional<qint64> insertRow(EntityKind entity, const std::vector<StoreValue>& values, const StoreValue& toOne);
    bool updateRow(EntityKind entity, qint64 key, const std::vector<StoreValue>& values, const StoreValue& toOne);
    bool deleteRow(EntityKind entity, qint64 key);

    // The text and the SQLite result code of the last failure.
    QString lastError() const { return m_lastError; }
    int lastErrorCode() const { return m_lastErrorCode; }
    // The SQLite connection, for tables of the connection's own user inside the same file.
    sqlite3* connection() const { return m_db; }

private:
    struct Table {
        QString name;
        QStringList columns;
        QString toOneColumn;
        sqlite3_stmt* insert = nullptr;
        sqlite3_stmt* update = nullptr;
        sqlite3_stmt* remove = nullptr;
    };

    SqliteStore() = default;
    static std::unique_ptr<SqliteStore> openFile(const QString& path, const DataModel& model, StoreError& error, bool owner,
                                                 StoreOpenFailure* failure);
    std::optional<int> userVersion();
    // What keeps an existing file at `path` from being opened as a store of this model version,
    // found without writing to it; none for a file that may be opened (or none at all).
    static std::optional<std::pair<StoreOpenFailure::Reason, QString>> inspectExisting(const QString& path, int modelVersion);
    bool execute(const QString& sql);
    bool migrate(const DataModel& model);
    bool prepareStatements();
    bool bindRow(sqlite3_stmt* statement, const Table& table, const std::vector<StoreValue>& values, const StoreValue& toOne);
    bool step(sqlite3_stmt* statement);
    void noteError(const QString& what);
    Table& table(EntityKind entity) { return m_tables[static_cast<size_t>(entity)]; }

    QString m_path;
    sqlite3* m_db = nullptr;
    std::unique_ptr<QLockFile> m_lock;
    std::array<Table, 2> m_tables;
    QString m_lastError;
    int m_lastErrorCode = 0;
};

} // namespace quillmark
