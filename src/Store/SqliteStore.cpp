#include "Store/SqliteStore.h"

#include "Foundation/Logging.h"
#include "Store/CategoryEntity.h"
#include "Store/SnippetEntity.h"

#include <QDir>
#include <QFileInfo>

#include <sqlite3.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

QUILLMARK_LOGGING_CATEGORY(lcStore, "quillmark.store")

namespace quillmark {

namespace {

QString quoted(const QString& identifier)
{
    QString escaped = identifier;
    escaped.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + escaped + QLatin1Char('"');
}

QString columnType(AttributeType type)
{
    switch (type) {
    case AttributeType::String:
    case AttributeType::Uuid:
        return QStringLiteral("TEXT");
    case AttributeType::Binary:
        return QStringLiteral("BLOB");
    case AttributeType::Date:
    case AttributeType::Boolean:
    case AttributeType::Integer32:
        return QStringLiteral("INTEGER");
    }
    return QStringLiteral("BLOB");
}

QString columnDefinition(const AttributeDescription& attribute)
{
    QString definition = quoted(attribute.name) + QLatin1Char(' ') + columnType(attribute.type);
    if (!attribute.optional)
        definition += QStringLiteral(" NOT NULL DEFAULT %1").arg(attribute.defaultValue);
    return definition;
}

StoreValue columnValue(sqlite3_stmt* statement, int column)
{
    switch (sqlite3_column_type(statement, column)) {
    case SQLITE_INTEGER:
        return static_cast<qint64>(sqlite3_column_int64(statement, column));
    case SQLITE_FLOAT:
        return sqlite3_column_double(statement, column);
    case SQLITE_TEXT: {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
        return QString::fromUtf8(text, sqlite3_column_bytes(statement, column));
    }
    case SQLITE_BLOB: {
        const auto* bytes = static_cast<const char*>(sqlite3_column_blob(statement, column));
        const int size = sqlite3_column_bytes(statement, column);
        // An empty blob is a value, not NULL: keep it apart from absence.
        return size > 0 ? QByteArray(bytes, size) : QByteArray("");
    }
    default:
        return std::monostate{};
    }
}

bool bindValue(sqlite3_stmt* statement, int index, const StoreValue& value)
{
    if (std::holds_alternative<qint64>(value))
        return sqlite3_bind_int64(statement, index, std::get<qint64>(value)) == SQLITE_OK;
    if (std::holds_alternative<double>(value))
        return sqlite3_bind_double(statement, index, std::get<double>(value)) == SQLITE_OK;
    if (std::holds_alternative<QString>(value)) {
        const QByteArray utf8 = std::get<QString>(value).toUtf8();
        // A non-null pointer even for "", so that an empty text is stored as text, not NULL.
        return sqlite3_bind_text(statement, index, utf8.isEmpty() ? "" : utf8.constData(), static_cast<int>(utf8.size()),
                                 SQLITE_TRANSIENT) == SQLITE_OK;
    }
    if (std::holds_alternative<QByteArray>(value)) {
        const QByteArray& bytes = std::get<QByteArray>(value);
        if (bytes.isEmpty())
            return sqlite3_bind_zeroblob(statement, index, 0) == SQLITE_OK;
        return sqlite3_bind_blob(statement, index, bytes.constData(), static_cast<int>(bytes.size()), SQLITE_TRANSIENT)
            == SQLITE_OK;
    }
    return sqlite3_bind_null(statement, index) == SQLITE_OK;
}

// Creates the file readable and writable by its owner only, before SQLite first touches it;
// SQLite gives its WAL and shared-memory files the same mode. An existing file is left as it is,
// apart from taking away what others could read.
bool prepareFile(const QString& path, QString& error)
{
    const QByteArray native = QFile::encodeName(path);
    const int fd = ::open(native.constData(), O_RDWR | O_CREAT | O_CLOEXEC, S_IRUSR | S_IWUSR);
    if (fd < 0) {
        error = QString::fromLocal8Bit(strerror(errno));
        return false;
    }
    ::fchmod(fd, S_IRUSR | S_IWUSR);
    ::close(fd);
    return true;
}

} // namespace

SqliteStore::~SqliteStore()
{
    for (auto& t : m_tables) {
        sqlite3_finalize(t.insert);
        sqlite3_finalize(t.update);
        sqlite3_finalize(t.remove);
    }
    if (m_db)
        sqlite3_close(m_db);
}

std::unique_ptr<SqliteStore> SqliteStore::open(const QString& path, const DataModel& model, StoreError& error)
{
    return openFile(path, model, error, true);
}

std::unique_ptr<SqliteStore> SqliteStore::openSecondConnection(const QString& path, const DataModel& model, StoreError& error)
{
    return openFile(path, model, error, false);
}

std::unique_ptr<SqliteStore> SqliteStore::openFile(const QString& path, const DataModel& model, StoreError& error, bool owner)
{
    auto failure = [&](const QString& detail) {
        error = StoreError(StoreError::storeDomain, StoreError::storeUnavailable,
                           QStringLiteral("The snippet library at “%1” could not be opened: %2").arg(path, detail));
        qCWarning(lcStore) << error.localizedDescription();
        return nullptr;
    };

    std::unique_ptr<SqliteStore> store(new SqliteStore);
    store->m_path = path;
    if (owner) {
        if (!QDir().mkpath(QFileInfo(path).absolutePath()))
            return failure(QStringLiteral("its folder cannot be created."));
        store->m_lock = std::make_unique<QLockFile>(path + QStringLiteral(".lock"));
        // Only a lock of a process that is still running counts; a crashed instance's lock is taken over.
        store->m_lock->setStaleLockTime(0);
        if (!store->m_lock->tryLock(0)) {
            if (store->m_lock->error() == QLockFile::LockFailedError)
                return failure(QStringLiteral("another running Quillmark is using it."));
            return failure(QStringLiteral("its lock file cannot be created."));
        }
        QString fileError;
        if (!prepareFile(path, fileError))
            return failure(fileError);
    }

    const QByteArray native = QFile::encodeName(path);
    if (sqlite3_open_v2(native.constData(), &store->m_db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
        return failure(QString::fromUtf8(store->m_db ? sqlite3_errmsg(store->m_db) : "out of memory"));
    sqlite3_extended_result_codes(store->m_db, 1);
    sqlite3_busy_timeout(store->m_db, 5000);

    // Reading the header first tells a foreign or damaged file apart before anything is written.
    if (!store->execute(QStringLiteral("PRAGMA schema_version")))
        return failure(store->m_lastError);
    {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(store->m_db, "PRAGMA journal_mode=WAL", -1, &statement, nullptr) != SQLITE_OK)
            return failure(QString::fromUtf8(sqlite3_errmsg(store->m_db)));
        const bool ok = sqlite3_step(statement) == SQLITE_ROW
            && QByteArray(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0))).toLower() == "wal";
        sqlite3_finalize(statement);
        if (!ok)
            return failure(QStringLiteral("write-ahead logging is not available."));
    }
    if (!store->execute(QStringLiteral("PRAGMA synchronous=FULL")))
        return failure(store->m_lastError);
    if (!store->migrate(model))
        return failure(store->m_lastError);
    if (!store->prepareStatements())
        return failure(store->m_lastError);
    return store;
}

bool SqliteStore::execute(const QString& sql)
{
    char* message = nullptr;
    if (sqlite3_exec(m_db, sql.toUtf8().constData(), nullptr, nullptr, &message) != SQLITE_OK) {
        noteError(QString::fromUtf8(message ? message : sqlite3_errmsg(m_db)));
        sqlite3_free(message);
        return false;
    }
    return true;
}

void SqliteStore::noteError(const QString& what)
{
    m_lastError = what;
    qCWarning(lcStore) << "store:" << what;
}

bool SqliteStore::migrate(const DataModel& model)
{
    struct Known {
        EntityKind kind;
        QString name;
        QStringList columns;
        QString toOne;
    };
    const Known known[] = {
        {EntityKind::Snippet, SnippetEntity::entityName(), SnippetEntity::storedAttributeNames(), QStringLiteral("category")},
        {EntityKind::Category, CategoryEntity::entityName(), CategoryEntity::storedAttributeNames(), QString()},
    };
    if (!execute(QStringLiteral("BEGIN IMMEDIATE")))
        return false;
    for (const auto& k : known) {
        const EntityDescription* entity = model.entity(k.name);
        if (!entity) {
            noteError(QStringLiteral("the model has no entity %1").arg(k.name));
            rollback();
            return false;
        }
        QStringList definitions{QStringLiteral("\"pk\" INTEGER PRIMARY KEY AUTOINCREMENT")};
        for (const auto& a : entity->attributes)
            definitions << columnDefinition(a);
        for (const auto& r : entity->relationships)
            if (!r.toMany)
                definitions << quoted(r.name) + QStringLiteral(" INTEGER");
        if (!execute(QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (%2)").arg(quoted(entity->name), definitions.join(QStringLiteral(", "))))) {
            rollback();
            return false;
        }

        QStringList existing;
        sqlite3_stmt* info = nullptr;
        if (sqlite3_prepare_v2(m_db, QStringLiteral("PRAGMA table_info(%1)").arg(quoted(entity->name)).toUtf8().constData(), -1,
                               &info, nullptr) != SQLITE_OK) {
            noteError(QString::fromUtf8(sqlite3_errmsg(m_db)));
            rollback();
            return false;
        }
        while (sqlite3_step(info) == SQLITE_ROW)
            existing << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(info, 1)));
        sqlite3_finalize(info);

        QStringList added;
        for (const auto& a : entity->attributes)
            if (!existing.contains(a.name))
                added << columnDefinition(a);
        for (const auto& r : entity->relationships)
            if (!r.toMany && !existing.contains(r.name))
                added << quoted(r.name) + QStringLiteral(" INTEGER");
        for (const auto& definition : added) {
            if (!execute(QStringLiteral("ALTER TABLE %1 ADD COLUMN %2").arg(quoted(entity->name), definition))) {
                rollback();
                return false;
            }
        }

        Table& t = table(k.kind);
        t.name = k.name;
        t.columns = k.columns;
        t.toOneColumn = k.toOne;
    }
    return execute(QStringLiteral("COMMIT"));
}

bool SqliteStore::prepareStatements()
{
    for (auto& t : m_tables) {
        QStringList columns;
        for (const auto& c : t.columns)
            columns << quoted(c);
        if (!t.toOneColumn.isEmpty())
            columns << quoted(t.toOneColumn);
        QStringList placeholders;
        QStringList assignments;
        for (qsizetype i = 0; i < columns.size(); ++i) {
            placeholders << QStringLiteral("?%1").arg(i + 1);
            assignments << QStringLiteral("%1 = ?%2").arg(columns[i]).arg(i + 1);
        }
        const QString insert = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                   .arg(quoted(t.name), columns.join(QStringLiteral(", ")), placeholders.join(QStringLiteral(", ")));
        const QString update = QStringLiteral("UPDATE %1 SET %2 WHERE \"pk\" = ?%3")
                                   .arg(quoted(t.name), assignments.join(QStringLiteral(", ")))
                                   .arg(columns.size() + 1);
        const QString remove = QStringLiteral("DELETE FROM %1 WHERE \"pk\" = ?1").arg(quoted(t.name));
        if (sqlite3_prepare_v3(m_db, insert.toUtf8().constData(), -1, SQLITE_PREPARE_PERSISTENT, &t.insert, nullptr) != SQLITE_OK
            || sqlite3_prepare_v3(m_db, update.toUtf8().constData(), -1, SQLITE_PREPARE_PERSISTENT, &t.update, nullptr) != SQLITE_OK
            || sqlite3_prepare_v3(m_db, remove.toUtf8().constData(), -1, SQLITE_PREPARE_PERSISTENT, &t.remove, nullptr) != SQLITE_OK) {
            noteError(QString::fromUtf8(sqlite3_errmsg(m_db)));
            return false;
        }
    }
    return true;
}

std::optional<std::vector<SqliteStore::Row>> SqliteStore::fetchRows(EntityKind entity, const std::vector<qint64>* keys)
{
    const Table& t = table(entity);
    QStringList columns{QStringLiteral("\"pk\"")};
    for (const auto& c : t.columns)
        columns << quoted(c);
    if (!t.toOneColumn.isEmpty())
        columns << quoted(t.toOneColumn);
    QString sql = QStringLiteral("SELECT %1 FROM %2").arg(columns.join(QStringLiteral(", ")), quoted(t.name));
    if (keys)
        sql += QStringLiteral(" WHERE \"pk\" = ?1");
    sql += QStringLiteral(" ORDER BY \"pk\"");

    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(m_db, sql.toUtf8().constData(), -1, &statement, nullptr) != SQLITE_OK) {
        noteError(QString::fromUtf8(sqlite3_errmsg(m_db)));
        return std::nullopt;
    }
    std::vector<Row> rows;
    const auto attributeCount = static_cast<int>(t.columns.size());
    auto readAll = [&]() -> bool {
        for (;;) {
            const int rc = sqlite3_step(statement);
            if (rc == SQLITE_DONE)
                return true;
            if (rc != SQLITE_ROW) {
                noteError(QString::fromUtf8(sqlite3_errmsg(m_db)));
                return false;
            }
            Row row;
            row.key = sqlite3_column_int64(statement, 0);
            row.values.reserve(static_cast<size_t>(attributeCount));
            for (int i = 0; i < attributeCount; ++i)
                row.values.push_back(columnValue(statement, i + 1));
            if (!t.toOneColumn.isEmpty())
                row.toOne = columnValue(statement, attributeCount + 1);
            rows.push_back(std::move(row));
        }
    };
    bool ok = true;
    if (keys) {
        for (qint64 key : *keys) {
            sqlite3_reset(statement);
            sqlite3_bind_int64(statement, 1, key);
            if (!(ok = readAll()))
                break;
        }
    } else {
        ok = readAll();
    }
    sqlite3_finalize(statement);
    if (!ok)
        return std::nullopt;
    return rows;
}

bool SqliteStore::beginTransaction()
{
    return execute(QStringLiteral("BEGIN IMMEDIATE"));
}

bool SqliteStore::commit()
{
    return execute(QStringLiteral("COMMIT"));
}

void SqliteStore::rollback()
{
    if (!sqlite3_get_autocommit(m_db))
        sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
}

bool SqliteStore::bindRow(sqlite3_stmt* statement, const Table& t, const std::vector<StoreValue>& values, const StoreValue& toOne)
{
    sqlite3_reset(statement);
    sqlite3_clear_bindings(statement);
    int index = 1;
    for (qsizetype i = 0; i < t.columns.size(); ++i, ++index) {
        const StoreValue& value = static_cast<size_t>(i) < values.size() ? values[static_cast<size_t>(i)] : StoreValue{};
        if (!bindValue(statement, index, value)) {
            noteError(QString::fromUtf8(sqlite3_errmsg(m_db)));
            return false;
        }
    }
    if (!t.toOneColumn.isEmpty() && !bindValue(statement, index, toOne)) {
        noteError(QString::fromUtf8(sqlite3_errmsg(m_db)));
        return false;
    }
    return true;
}

bool SqliteStore::step(sqlite3_stmt* statement)
{
    const int rc = sqlite3_step(statement);
    sqlite3_reset(statement);
    if (rc != SQLITE_DONE) {
        noteError(QString::fromUtf8(sqlite3_errmsg(m_db)));
        return false;
    }
    return true;
}

std::optional<qint64> SqliteStore::insertRow(EntityKind entity, const std::vector<StoreValue>& values, const StoreValue& toOne)
{
    Table& t = table(entity);
    if (!bindRow(t.insert, t, values, toOne) || !step(t.insert))
        return std::nullopt;
    return static_cast<qint64>(sqlite3_last_insert_rowid(m_db));
}

bool SqliteStore::updateRow(EntityKind entity, qint64 key, const std::vector<StoreValue>& values, const StoreValue& toOne)
{
    Table& t = table(entity);
    if (!bindRow(t.update, t, values, toOne))
        return false;
    const int keyIndex = static_cast<int>(t.columns.size()) + (t.toOneColumn.isEmpty() ? 1 : 2);
    sqlite3_bind_int64(t.update, keyIndex, key);
    return step(t.update);
}

bool SqliteStore::deleteRow(EntityKind entity, qint64 key)
{
    Table& t = table(entity);
    sqlite3_reset(t.remove);
    sqlite3_bind_int64(t.remove, 1, key);
    return step(t.remove);
}

} // namespace quillmark
