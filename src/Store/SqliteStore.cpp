#include "Store/SqliteStore.h"

#include "Foundation/Logging.h"
#include "Store/CategoryEntity.h"
#include "Store/SnippetEntity.h"

#include <QDir>
#include <QFileInfo>
#include <QStorageInfo>
#include <QSysInfo>
#include <QUrl>

#include <sqlite3.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <signal.h>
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
// apart from taking away what others could read. Returns 0 or the errno of the failure.
int prepareFile(const QString& path)
{
    const QByteArray native = QFile::encodeName(path);
    const int fd = ::open(native.constData(), O_RDWR | O_CREAT | O_CLOEXEC, S_IRUSR | S_IWUSR);
    if (fd < 0)
        return errno;
    ::fchmod(fd, S_IRUSR | S_IWUSR);
    ::close(fd);
    return 0;
}

StoreOpenFailure::Reason reasonForErrno(int error)
{
    switch (error) {
    case EACCES:
    case EPERM:
    case EROFS:
        return StoreOpenFailure::Reason::unreadable;
    case ENOSPC:
    case EDQUOT:
        return StoreOpenFailure::Reason::diskFull;
    default:
        return StoreOpenFailure::Reason::unavailable;
    }
}

QString newerVersionDetail(int version)
{
    return QStringLiteral("it was written by a newer version of Quillmark (store version %1).").arg(version);
}

QString errnoText(int error)
{
    return QString::fromLocal8Bit(strerror(error));
}

const QString kDiskFullDetail = QStringLiteral("the disk that holds it is full.");

// No byte more can be written to the folder's disk.
bool hasNoRoom(const QString& folder)
{
    const QStorageInfo disk(folder);
    return disk.isValid() && disk.bytesAvailable() <= 0;
}

// A failure of no kind of its own, on a disk with no room left, is the full disk.
std::pair<StoreOpenFailure::Reason, QString> onFullDisk(StoreOpenFailure::Reason reason, const QString& detail, const QString& folder)
{
    if (reason == StoreOpenFailure::Reason::unavailable && hasNoRoom(folder))
        return {StoreOpenFailure::Reason::diskFull, kDiskFullDetail};
    return {reason, detail};
}

// Whether the lock file is that of a process that is still running, here or on another computer
// (which cannot be asked, and so counts as running).
bool heldByARunningProcess(const QLockFile& lock)
{
    qint64 pid = 0;
    QString host;
    QString application;
    if (!lock.getLockInfo(&pid, &host, &application) || pid <= 0)
        return true;
    if (host != QSysInfo::machineHostName())
        return true;
    // Someone else's process answers that it may not be signalled: it runs all the same.
    return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
}

// Why the store's lock could not be taken: a running instance holds it, the lock file itself
// cannot be made, or the one a run that ended left behind cannot be replaced.
std::pair<StoreOpenFailure::Reason, QString> lockTrouble(const QLockFile& lock, const QString& folder)
{
    switch (lock.error()) {
    case QLockFile::LockFailedError:
        if (heldByARunningProcess(lock))
            return {StoreOpenFailure::Reason::inUse, QStringLiteral("another running Quillmark is using it.")};
        // Taking over a stale lock writes a file of its own first.
        return onFullDisk(StoreOpenFailure::Reason::unavailable, QStringLiteral("the lock file an earlier run left cannot be replaced."),
                          folder);
    case QLockFile::PermissionError:
        return {StoreOpenFailure::Reason::unreadable, QStringLiteral("its lock file cannot be created.")};
    default:
        return onFullDisk(StoreOpenFailure::Reason::unavailable, QStringLiteral("its lock file cannot be created."), folder);
    }
}

// The files SQLite keeps beside a database, by the suffix it appends to the database's name.
const char* const kCompanionSuffixes[] = {"-wal", "-shm", "-journal"};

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

std::unique_ptr<SqliteStore> SqliteStore::open(const QString& path, const DataModel& model, StoreError& error,
                                               StoreOpenFailure* failure)
{
    return openFile(path, model, error, true, failure);
}

std::unique_ptr<SqliteStore> SqliteStore::openSecondConnection(const QString& path, const DataModel& model, StoreError& error)
{
    return openFile(path, model, error, false, nullptr);
}

StoreOpenFailure::Reason SqliteStore::reasonFor(int resultCode)
{
    switch (resultCode & 0xff) {
    case SQLITE_NOTADB:
    case SQLITE_CORRUPT:
    case SQLITE_FORMAT:
        return StoreOpenFailure::Reason::damaged;
    case SQLITE_PERM:
    case SQLITE_READONLY:
    case SQLITE_AUTH:
    case SQLITE_CANTOPEN:
        return StoreOpenFailure::Reason::unreadable;
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return StoreOpenFailure::Reason::inUse;
    case SQLITE_FULL:
        return StoreOpenFailure::Reason::diskFull;
    default:
        return StoreOpenFailure::Reason::unavailable;
    }
}

std::unique_ptr<SqliteStore> SqliteStore::openFile(const QString& path, const DataModel& model, StoreError& error, bool owner,
                                                   StoreOpenFailure* failure)
{
    auto fail = [&](StoreOpenFailure::Reason givenReason, const QString& givenDetail) {
        const auto [reason, detail] = onFullDisk(givenReason, givenDetail, QFileInfo(path).absolutePath());
        error = StoreError(StoreError::storeDomain, StoreError::storeUnavailable,
                           QStringLiteral("The snippet library at “%1” could not be opened: %2").arg(path, detail));
        if (failure)
            *failure = StoreOpenFailure{reason, path, detail};
        qCWarning(lcStore) << error.localizedDescription();
        return nullptr;
    };

    std::unique_ptr<SqliteStore> store(new SqliteStore);
    store->m_path = path;
    // The failure SQLite reported last, in its words.
    auto sqliteFailure = [&] { return fail(reasonFor(store->m_lastErrorCode), store->m_lastError); };
    if (owner) {
        if (!QDir().mkpath(QFileInfo(path).absolutePath()))
            return fail(StoreOpenFailure::Reason::unavailable, QStringLiteral("its folder cannot be created."));
        store->m_lock = std::make_unique<QLockFile>(path + QStringLiteral(".lock"));
        // Only a lock of a process that is still running counts; a crashed instance's lock is taken over.
        store->m_lock->setStaleLockTime(0);
        if (!store->m_lock->tryLock(0)) {
            const auto [reason, detail] = lockTrouble(*store->m_lock, QFileInfo(path).absolutePath());
            return fail(reason, detail);
        }
        // A file that turns out not to be a store of ours must not even be opened for writing:
        // closing such a connection removes the journal files beside it, which may hold the
        // user's last changes.
        if (const auto trouble = inspectExisting(path, model.version()))
            return fail(trouble->first, trouble->second);
        if (const int fileError = prepareFile(path))
            return fail(reasonForErrno(fileError), errnoText(fileError));
    }

    const QByteArray native = QFile::encodeName(path);
    if (sqlite3_open_v2(native.constData(), &store->m_db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        store->noteError(QString::fromUtf8(store->m_db ? sqlite3_errmsg(store->m_db) : "out of memory"));
        return sqliteFailure();
    }
    sqlite3_extended_result_codes(store->m_db, 1);
    sqlite3_busy_timeout(store->m_db, 5000);

    // Before anything is written (the owner has looked already, read-only): a foreign or damaged
    // file fails here, and a newer build's store is not migrated back by this one.
    if (!store->execute(QStringLiteral("PRAGMA schema_version")))
        return sqliteFailure();
    const std::optional<int> version = store->userVersion();
    if (!version)
        return sqliteFailure();
    if (*version > model.version())
        return fail(StoreOpenFailure::Reason::newerVersion, newerVersionDetail(*version));
    {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(store->m_db, "PRAGMA journal_mode=WAL", -1, &statement, nullptr) != SQLITE_OK) {
            store->noteError(QString::fromUtf8(sqlite3_errmsg(store->m_db)));
            return sqliteFailure();
        }
        const int rc = sqlite3_step(statement);
        const bool ok = rc == SQLITE_ROW
            && QByteArray(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0))).toLower() == "wal";
        if (rc != SQLITE_ROW)
            store->noteError(QString::fromUtf8(sqlite3_errmsg(store->m_db)));
        sqlite3_finalize(statement);
        if (rc != SQLITE_ROW)
            return sqliteFailure();
        if (!ok)
            return fail(StoreOpenFailure::Reason::unavailable, QStringLiteral("write-ahead logging is not available."));
    }
    if (!store->execute(QStringLiteral("PRAGMA synchronous=FULL")))
        return sqliteFailure();
    if (!store->migrate(model))
        return sqliteFailure();
    if (!store->prepareStatements())
        return sqliteFailure();
    return store;
}

std::optional<std::pair<StoreOpenFailure::Reason, QString>> SqliteStore::inspectExisting(const QString& path, int modelVersion)
{
    using Trouble = std::pair<StoreOpenFailure::Reason, QString>;
    const QByteArray native = QFile::encodeName(path);
    const int fd = ::open(native.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        const int openError = errno;
        if (openError == ENOENT)
            return std::nullopt;
        return Trouble{reasonForErrno(openError), errnoText(openError)};
    }
    char header[16] = {};
    const ssize_t read = ::read(fd, header, sizeof header);
    const int readError = errno;
    ::close(fd);
    if (read < 0)
        return Trouble{reasonForErrno(readError), errnoText(readError)};
    if (read == 0)
        return std::nullopt; // an empty file is a new store
    if (read < static_cast<ssize_t>(sizeof header) || std::memcmp(header, "SQLite format 3", sizeof header) != 0)
        return Trouble{StoreOpenFailure::Reason::damaged, QStringLiteral("file is not a database")};

    // Read-only, a connection neither writes nor removes anything of the user's when it closes.
    // Without a journal beside it, the file is all there is to read, and nothing is made for it
    // either; with one, SQLite may rebuild the shared-memory index it keeps for it.
    QUrl uri = QUrl::fromLocalFile(path);
    if (!QFileInfo::exists(path + QStringLiteral("-wal")))
        uri.setQuery(QStringLiteral("immutable=1"));
    SqliteStore probe;
    if (sqlite3_open_v2(uri.toEncoded().constData(), &probe.m_db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr) != SQLITE_OK) {
        probe.noteError(QString::fromUtf8(probe.m_db ? sqlite3_errmsg(probe.m_db) : "out of memory"));
        return Trouble{reasonFor(probe.m_lastErrorCode), probe.m_lastError};
    }
    sqlite3_extended_result_codes(probe.m_db, 1);
    sqlite3_busy_timeout(probe.m_db, 5000);
    if (!probe.execute(QStringLiteral("PRAGMA schema_version")))
        return Trouble{reasonFor(probe.m_lastErrorCode), probe.m_lastError};
    const std::optional<int> version = probe.userVersion();
    if (!version)
        return Trouble{reasonFor(probe.m_lastErrorCode), probe.m_lastError};
    if (*version > modelVersion)
        return Trouble{StoreOpenFailure::Reason::newerVersion, newerVersionDetail(*version)};
    return std::nullopt;
}

std::optional<QString> SqliteStore::setAside(const QString& path, const QString& tag, StoreOpenFailure& failure)
{
    auto fail = [&](StoreOpenFailure::Reason reason, const QString& detail) -> std::optional<QString> {
        failure = StoreOpenFailure{reason, path, detail};
        qCWarning(lcStore) << "the store could not be set aside:" << detail;
        return std::nullopt;
    };
    // Under the store's own lock, so that no running instance has the file open while it moves.
    QLockFile lock(path + QStringLiteral(".lock"));
    lock.setStaleLockTime(0);
    if (!lock.tryLock(0)) {
        const auto [reason, detail] = lockTrouble(lock, QFileInfo(path).absolutePath());
        return fail(reason, detail);
    }

    const QFileInfo info(path);
    const bool hasDatabase = info.exists();
    // Journals without their database are moved all the same: a new store would read them.
    QStringList present;
    if (hasDatabase)
        present << QString();
    for (const char* suffix : kCompanionSuffixes)
        if (QFileInfo::exists(path + QLatin1String(suffix)))
            present << QLatin1String(suffix);
    if (present.isEmpty())
        return QString();

    const QString base = info.absoluteDir().filePath(info.completeBaseName() + QLatin1Char('-') + tag);
    const QString extension = info.suffix().isEmpty() ? QString() : QLatin1Char('.') + info.suffix();
    auto taken = [&](const QString& candidate) {
        if (QFileInfo::exists(candidate))
            return true;
        for (const char* suffix : kCompanionSuffixes)
            if (QFileInfo::exists(candidate + QLatin1String(suffix)))
                return true;
        return false;
    };
    QString aside = base + extension;
    for (int n = 1; taken(aside); ++n)
        aside = base + QLatin1Char('-') + QString::number(n) + extension;

    // The database and its journals move together, or not at all: a journal left behind would be
    // read into the new store as if it were its own.
    QStringList moved;
    for (const QString& suffix : present) {
        if (::rename(QFile::encodeName(path + suffix).constData(), QFile::encodeName(aside + suffix).constData()) != 0) {
            const int renameError = errno;
            for (const QString& back : moved)
                ::rename(QFile::encodeName(aside + back).constData(), QFile::encodeName(path + back).constData());
            return fail(reasonForErrno(renameError), errnoText(renameError));
        }
        moved << suffix;
    }
    qCDebug(lcStore) << "store set aside as" << aside;
    return hasDatabase ? aside : QString();
}

std::optional<int> SqliteStore::userVersion()
{
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(m_db, "PRAGMA user_version", -1, &statement, nullptr) != SQLITE_OK) {
        noteError(QString::fromUtf8(sqlite3_errmsg(m_db)));
        return std::nullopt;
    }
    std::optional<int> version;
    if (sqlite3_step(statement) == SQLITE_ROW)
        version = sqlite3_column_int(statement, 0);
    else
        noteError(QString::fromUtf8(sqlite3_errmsg(m_db)));
    sqlite3_finalize(statement);
    return version;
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
    m_lastErrorCode = m_db ? sqlite3_extended_errcode(m_db) : SQLITE_NOMEM;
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
    // The version is part of the same transaction as the tables it describes.
    const std::optional<int> version = userVersion();
    if (!version || (*version < model.version() && !execute(QStringLiteral("PRAGMA user_version = %1").arg(model.version())))) {
        rollback();
        return false;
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
    std::vector<Row> rows;
    if (!visitRows(entity, keys, [&rows](Row& row) { rows.push_back(std::move(row)); }))
        return std::nullopt;
    return rows;
}

bool SqliteStore::visitRows(EntityKind entity, const std::vector<qint64>* keys, const std::function<void(Row&)>& visit)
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
        return false;
    }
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
            visit(row);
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
    return ok;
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
