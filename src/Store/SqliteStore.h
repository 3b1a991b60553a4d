#pragma once

#include "Store/DataModel.h"
#include "Store/ManagedObject.h"
#include "Store/StoreError.h"

#include <QLockFile>
#include <QString>

#include <array>
#include <memory>
#include <optional>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace quillmark {

// The store file: one SQLite database in WAL mode, readable only by its owner, with one table per
// entity ("pk" is the row key, the other columns are the entity's attributes; a to-one
// relationship is a column holding the destination's row key). The schema is created and
// migrated from the data model: attributes the file lacks are added, nothing is dropped.
// A lock file beside the database keeps a second running instance out.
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
    // truncated or recreated: when it cannot be used the result is none and `error` says why.
    static std::unique_ptr<SqliteStore> open(const QString& path, const DataModel& model, StoreError& error);
    // A second connection to a store file that this process has open already (the sync mirror's,
    // which writes what it imports underneath the view context): it takes no lock and creates no
    // file; the schema is the one the owner migrated.
    static std::unique_ptr<SqliteStore> openSecondConnection(const QString& path, const DataModel& model, StoreError& error);

    const QString& path() const { return m_path; }

    // Every row of the entity, or only those with the given keys; none when reading fails.
    std::optional<std::vector<Row>> fetchRows(EntityKind entity, const std::vector<qint64>* keys = nullptr);

    bool beginTransaction();
    bool commit();
    void rollback();
    // New row key, or none on failure.
    std::optional<qint64> insertRow(EntityKind entity, const std::vector<StoreValue>& values, const StoreValue& toOne);
    bool updateRow(EntityKind entity, qint64 key, const std::vector<StoreValue>& values, const StoreValue& toOne);
    bool deleteRow(EntityKind entity, qint64 key);

    // The text of the last failure.
    QString lastError() const { return m_lastError; }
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
    static std::unique_ptr<SqliteStore> openFile(const QString& path, const DataModel& model, StoreError& error, bool owner);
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
};

} // namespace quillmark
