#include "Store/MirrorState.h"

#include "Store/SyncSchema.h"

#include <QDataStream>
#include <QIODevice>

#include <sqlite3.h>

namespace quillmark {

namespace {

// The version of the serialised record state, in front of every blob. The second adds the
// untold mark at the end; it is written only for a state that carries the mark, so that every
// other state stays readable by a build that knows only the first.
constexpr quint8 recordFormat = 1;
constexpr quint8 untoldRecordFormat = 2;

// Fields of one object mostly share the clock of the write that made them: each distinct clock is
// written once and the fields name it by its place.
QByteArray serialise(const MirrorState::RecordState& state)
{
    std::vector<const HlcTimestamp*> clocks;
    auto clockIndex = [&](const HlcTimestamp& clock) {
        for (size_t i = 0; i < clocks.size(); ++i)
            if (*clocks[i] == clock)
                return static_cast<quint8>(i);
        clocks.push_back(&clock);
        return static_cast<quint8>(clocks.size() - 1);
    };
    std::vector<quint8> indexes;
    for (const auto& field : state.fields)
        indexes.push_back(field.known ? clockIndex(field.clock) : 0);

    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setVersion(QDataStream::Qt_6_4);
    auto writeClock = [&](const HlcTimestamp& clock) { out << clock.millis << quint32(clock.counter) << clock.device.toLatin1(); };
    out << (state.untold ? untoldRecordFormat : recordFormat) << bool(state.deleted.has_value());
    if (state.deleted)
        writeClock(*state.deleted);
    out << state.categoryReference.toLatin1() << quint8(clocks.size());
    for (const HlcTimestamp* clock : clocks)
        writeClock(*clock);
    out << quint8(state.fields.size());
    for (size_t i = 0; i < state.fields.size(); ++i) {
        out << state.fields[i].known;
        if (state.fields[i].known)
            out << state.fields[i].fingerprint << indexes[i];
    }
    if (state.untold)
        out << true;
    return bytes;
}

bool deserialise(const QByteArray& bytes, size_t fieldCount, MirrorState::RecordState& state)
{
    QDataStream in(bytes);
    in.setVersion(QDataStream::Qt_6_4);
    auto readClock = [&](HlcTimestamp& clock) {
        quint32 counter = 0;
        QByteArray device;
        in >> clock.millis >> counter >> device;
        clock.counter = counter;
        clock.device = QString::fromLatin1(device);
    };
    quint8 format = 0;
    bool deleted = false;
    in >> format >> deleted;
    if (format != recordFormat && format != untoldRecordFormat)
        return false;
    if (deleted) {
        HlcTimestamp clock;
        readClock(clock);
        state.deleted = clock;
    }
    QByteArray reference;
    quint8 clockCount = 0;
    in >> reference >> clockCount;
    state.categoryReference = QString::fromLatin1(reference);
    std::vector<HlcTimestamp> clocks(clockCount);
    for (auto& clock : clocks)
        readClock(clock);
    quint8 count = 0;
    in >> count;
    state.fields.assign(fieldCount, {});
    for (quint8 i = 0; i < count && in.status() == QDataStream::Ok; ++i) {
        MirrorState::FieldState field;
        in >> field.known;
        if (field.known) {
            quint8 index = 0;
            in >> field.fingerprint >> index;
            if (index >= clocks.size())
                return false;
            field.clock = clocks[index];
        }
        if (i < fieldCount)
            state.fields[i] = field;
    }
    if (format == untoldRecordFormat)
        in >> state.untold;
    return in.status() == QDataStream::Ok;
}

QString lastError(sqlite3* db)
{
    return QString::fromUtf8(sqlite3_errmsg(db));
}

struct Statement {
    sqlite3_stmt* handle = nullptr;
    Statement(sqlite3* db, const char* sql) { sqlite3_prepare_v2(db, sql, -1, &handle, nullptr); }
    ~Statement() { sqlite3_finalize(handle); }
    explicit operator bool() const { return handle != nullptr; }
};

void bindText(sqlite3_stmt* statement, int index, const QString& text)
{
    const QByteArray utf8 = text.toUtf8();
    sqlite3_bind_text(statement, index, utf8.constData(), static_cast<int>(utf8.size()), SQLITE_TRANSIENT);
}

QString columnText(sqlite3_stmt* statement, int column)
{
    return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(statement, column)),
                             sqlite3_column_bytes(statement, column));
}

} // namespace

MirrorState::MirrorState(sqlite3* connection) : m_db(connection) {}

bool MirrorState::execute(const char* sql, QString& error)
{
    char* message = nullptr;
    if (sqlite3_exec(m_db, sql, nullptr, nullptr, &message) != SQLITE_OK) {
        error = QString::fromUtf8(message ? message : sqlite3_errmsg(m_db));
        sqlite3_free(message);
        return false;
    }
    return true;
}

bool MirrorState::load(QString& error)
{
    if (!execute("CREATE TABLE IF NOT EXISTS \"SyncMirrorRecord\" (\"entity\" INTEGER NOT NULL, \"id\" TEXT NOT NULL, "
                 "\"state\" BLOB NOT NULL, PRIMARY KEY (\"entity\", \"id\")) WITHOUT ROWID",
                 error)
        || !execute("CREATE TABLE IF NOT EXISTS \"SyncMirrorCursor\" (\"device\" TEXT PRIMARY KEY, \"sequence\" INTEGER NOT NULL)",
                    error)
        || !execute("CREATE TABLE IF NOT EXISTS \"SyncMirrorValue\" (\"key\" TEXT PRIMARY KEY, \"value\")", error)
        || !execute("CREATE TABLE IF NOT EXISTS \"SyncMirrorFile\" (\"device\" TEXT NOT NULL, \"name\" TEXT NOT NULL, "
                    "\"size\" INTEGER NOT NULL, \"modified\" INTEGER NOT NULL, \"changed\" INTEGER NOT NULL, "
                    "\"inode\" INTEGER NOT NULL, \"hash\" BLOB NOT NULL, \"leftOut\" INTEGER NOT NULL DEFAULT 0, "
                    "\"shortened\" INTEGER NOT NULL DEFAULT 0, PRIMARY KEY (\"device\", \"name\")) WITHOUT ROWID",
                    error)
        || !addLimitColumns(error))
        return false;

    for (auto& map : m_records)
        map.clear();
    for (auto& dirty : m_dirty)
        dirty.clear();
    m_cursors.clear();
    m_cursorsDirty = false;
    m_valuesDirty = false;
    m_ownSequence = 0;
    m_folder.clear();
    m_clock = {};
    m_ownFiles.reset();
    m_ownFileSizes.reset();
    m_readFiles.clear();
    m_filesDirty.clear();
    m_allFilesDirty = false;
    bool ownFilesKept = false;

    {
        Statement select(m_db, "SELECT \"entity\", \"id\", \"state\" FROM \"SyncMirrorRecord\"");
        if (!select) {
            error = lastError(m_db);
            return false;
        }
        int rc;
        while ((rc = sqlite3_step(select.handle)) == SQLITE_ROW) {
            const int entity = sqlite3_column_int(select.handle, 0);
            const QUuid id = QUuid::fromString(columnText(select.handle, 1));
            if ((entity != 0 && entity != 1) || id.isNull())
                continue;
            const auto kind = static_cast<EntityKind>(entity);
            const QByteArray blob(static_cast<const char*>(sqlite3_column_blob(select.handle, 2)), sqlite3_column_bytes(select.handle, 2));
            RecordState state;
            if (deserialise(blob, SyncSchema::fields(kind).size(), state))
                m_records[index(kind)].insert(id, std::move(state));
        }
        if (rc != SQLITE_DONE) {
            error = lastError(m_db);
            return false;
        }
    }
    {
        Statement select(m_db, "SELECT \"device\", \"sequence\" FROM \"SyncMirrorCursor\"");
        if (!select) {
            error = lastError(m_db);
            return false;
        }
        while (sqlite3_step(select.handle) == SQLITE_ROW)
            m_cursors[columnText(select.handle, 0)] = sqlite3_column_int64(select.handle, 1);
    }
    {
        Statement select(m_db, "SELECT \"key\", \"value\" FROM \"SyncMirrorValue\"");
        if (!select) {
            error = lastError(m_db);
            return false;
        }
        while (sqlite3_step(select.handle) == SQLITE_ROW) {
            const QString key = columnText(select.handle, 0);
            if (key == QLatin1String("ownSequence"))
                m_ownSequence = sqlite3_column_int64(select.handle, 1);
            else if (key == QLatin1String("folder"))
                m_folder = columnText(select.handle, 1);
            else if (key == QLatin1String("clockMillis"))
                m_clock.millis = sqlite3_column_int64(select.handle, 1);
            else if (key == QLatin1String("clockCounter"))
                m_clock.counter = static_cast<std::uint32_t>(sqlite3_column_int64(select.handle, 1));
            else if (key == QLatin1String("ownFilesKept"))
                ownFilesKept = sqlite3_column_int64(select.handle, 1) != 0;
            else if (key == QLatin1String("ownFiles")) {
                // An older build's record: "name size" lines
                std::map<QString, qint64> files;
                const QStringList lines = columnText(select.handle, 1).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
                for (const QString& line : lines) {
                    const qsizetype blank = line.lastIndexOf(QLatin1Char(' '));
                    if (blank > 0)
                        files[line.left(blank)] = line.mid(blank + 1).toLongLong();
                }
                m_ownFileSizes = std::move(files);
            }
        }
    }
    {
        Statement select(m_db, "SELECT \"device\", \"name\", \"size\", \"modified\", \"changed\", \"inode\", \"hash\", \"leftOut\", "
                               "\"shortened\" FROM \"SyncMirrorFile\"");
        if (!select) {
            error = lastError(m_db);
            return false;
        }
        SyncFileVersions own;
        while (sqlite3_step(select.handle) == SQLITE_ROW) {
            SyncFileVersion version;
            version.signature = {sqlite3_column_int64(select.handle, 2), sqlite3_column_int64(select.handle, 3),
                                 sqlite3_column_int64(select.handle, 4), static_cast<quint64>(sqlite3_column_int64(select.handle, 5))};
            version.hash = QByteArray(static_cast<const char*>(sqlite3_column_blob(select.handle, 6)), sqlite3_column_bytes(select.handle, 6));
            version.snippetsLeftOut = sqlite3_column_int(select.handle, 7);
            version.bodiesShortened = sqlite3_column_int(select.handle, 8);
            const QString device = columnText(select.handle, 0);
            (device.isEmpty() ? own : m_readFiles[device]).emplace(columnText(select.handle, 1), std::move(version));
        }
        if (ownFilesKept) {
            m_ownFiles = std::move(own);
            m_ownFileSizes.reset();
        }
    }
    return true;
}

bool MirrorState::addLimitColumns(QString& error)
{
    // A store an older build made keeps its table; what its reads left out is known from now on.
    Statement columns(m_db, "SELECT 1 FROM pragma_table_info('SyncMirrorFile') WHERE \"name\" = 'leftOut'");
    if (!columns) {
        error = lastError(m_db);
        return false;
    }
    if (sqlite3_step(columns.handle) == SQLITE_ROW)
        return true;
    return execute("ALTER TABLE \"SyncMirrorFile\" ADD COLUMN \"leftOut\" INTEGER NOT NULL DEFAULT 0", error)
        && execute("ALTER TABLE \"SyncMirrorFile\" ADD COLUMN \"shortened\" INTEGER NOT NULL DEFAULT 0", error);
}

bool MirrorState::saveFiles(QString& error)
{
    if (m_allFilesDirty) {
        if (!execute("DELETE FROM \"SyncMirrorFile\"", error))
            return false;
        m_filesDirty = {QString()};
        for (const auto& [device, files] : m_readFiles)
            m_filesDirty.insert(device);
    }
    Statement remove(m_db, "DELETE FROM \"SyncMirrorFile\" WHERE \"device\" = ?1");
    Statement insert(m_db, "INSERT INTO \"SyncMirrorFile\" (\"device\", \"name\", \"size\", \"modified\", \"changed\", \"inode\", \"hash\", "
                           "\"leftOut\", \"shortened\") VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9)");
    if (!remove || !insert) {
        error = lastError(m_db);
        return false;
    }
    static const SyncFileVersions none;
    for (const QString& device : std::as_const(m_filesDirty)) {
        sqlite3_reset(remove.handle);
        bindText(remove.handle, 1, device);
        if (sqlite3_step(remove.handle) != SQLITE_DONE) {
            error = lastError(m_db);
            return false;
        }
        const SyncFileVersions& files = device.isEmpty() ? (m_ownFiles ? *m_ownFiles : none) : readFiles(device);
        for (const auto& [name, version] : files) {
            sqlite3_reset(insert.handle);
            bindText(insert.handle, 1, device);
            bindText(insert.handle, 2, name);
            sqlite3_bind_int64(insert.handle, 3, version.signature.size);
            sqlite3_bind_int64(insert.handle, 4, version.signature.modifiedNs);
            sqlite3_bind_int64(insert.handle, 5, version.signature.changedNs);
            sqlite3_bind_int64(insert.handle, 6, static_cast<sqlite3_int64>(version.signature.inode));
            sqlite3_bind_blob(insert.handle, 7, version.hash.constData(), static_cast<int>(version.hash.size()), SQLITE_TRANSIENT);
            sqlite3_bind_int(insert.handle, 8, version.snippetsLeftOut);
            sqlite3_bind_int(insert.handle, 9, version.bodiesShortened);
            if (sqlite3_step(insert.handle) != SQLITE_DONE) {
                error = lastError(m_db);
                return false;
            }
        }
    }
    return true;
}

bool MirrorState::save(QString& error)
{
    {
        Statement upsert(m_db, "INSERT OR REPLACE INTO \"SyncMirrorRecord\" (\"entity\", \"id\", \"state\") VALUES (?1, ?2, ?3)");
        if (!upsert) {
            error = lastError(m_db);
            return false;
        }
        for (size_t e = 0; e < 2; ++e) {
            for (const QUuid& id : std::as_const(m_dirty[e])) {
                const auto it = m_records[e].constFind(id);
                if (it == m_records[e].constEnd())
                    continue;
                const QByteArray blob = serialise(*it);
                sqlite3_reset(upsert.handle);
                sqlite3_bind_int(upsert.handle, 1, static_cast<int>(e));
                bindText(upsert.handle, 2, id.toString(QUuid::WithoutBraces));
                sqlite3_bind_blob(upsert.handle, 3, blob.constData(), static_cast<int>(blob.size()), SQLITE_TRANSIENT);
                if (sqlite3_step(upsert.handle) != SQLITE_DONE) {
                    error = lastError(m_db);
                    return false;
                }
            }
        }
    }
    if (m_cursorsDirty) {
        if (!execute("DELETE FROM \"SyncMirrorCursor\"", error))
            return false;
        Statement insert(m_db, "INSERT INTO \"SyncMirrorCursor\" (\"device\", \"sequence\") VALUES (?1, ?2)");
        for (const auto& [device, sequence] : m_cursors) {
            sqlite3_reset(insert.handle);
            bindText(insert.handle, 1, device);
            sqlite3_bind_int64(insert.handle, 2, sequence);
            if (sqlite3_step(insert.handle) != SQLITE_DONE) {
                error = lastError(m_db);
                return false;
            }
        }
    }
    if (m_valuesDirty) {
        Statement upsert(m_db, "INSERT OR REPLACE INTO \"SyncMirrorValue\" (\"key\", \"value\") VALUES (?1, ?2)");
        auto put = [&](const char* key, const auto& value) {
            sqlite3_reset(upsert.handle);
            sqlite3_bind_text(upsert.handle, 1, key, -1, SQLITE_STATIC);
            if constexpr (std::is_same_v<std::decay_t<decltype(value)>, QString>)
                bindText(upsert.handle, 2, value);
            else
                sqlite3_bind_int64(upsert.handle, 2, static_cast<sqlite3_int64>(value));
            return sqlite3_step(upsert.handle) == SQLITE_DONE;
        };
        if (!put("ownSequence", m_ownSequence) || !put("folder", m_folder) || !put("clockMillis", m_clock.millis)
            || !put("clockCounter", qint64(m_clock.counter)) || !put("ownFilesKept", qint64(m_ownFiles.has_value()))) {
            error = lastError(m_db);
            return false;
        }
        if (m_ownFiles && !execute("DELETE FROM \"SyncMirrorValue\" WHERE \"key\" = 'ownFiles'", error))
            return false;
    }
    if ((m_allFilesDirty || !m_filesDirty.isEmpty()) && !saveFiles(error))
        return false;
    for (auto& dirty : m_dirty)
        dirty.clear();
    m_cursorsDirty = false;
    m_valuesDirty = false;
    m_filesDirty.clear();
    m_allFilesDirty = false;
    return true;
}

const MirrorState::RecordState* MirrorState::find(EntityKind entity, const QUuid& id) const
{
    const auto& map = m_records[index(entity)];
    const auto it = map.constFind(id);
    return it == map.constEnd() ? nullptr : &*it;
}

MirrorState::RecordState& MirrorState::edit(EntityKind entity, const QUuid& id)
{
    auto& map = m_records[index(entity)];
    auto it = map.find(id);
    if (it == map.end()) {
        RecordState state;
        state.fields.resize(SyncSchema::fields(entity).size());
        it = map.insert(id, std::move(state));
    }
    m_dirty[index(entity)].insert(id);
    return *it;
}

qint64 MirrorState::cursor(const QString& device) const
{
    const auto it = m_cursors.find(device);
    return it == m_cursors.end() ? 0 : it->second;
}

void MirrorState::setCursor(const QString& device, qint64 sequence)
{
    if (cursor(device) == sequence)
        return;
    m_cursors[device] = sequence;
    m_cursorsDirty = true;
}

void MirrorState::clearCursors()
{
    m_cursors.clear();
    m_cursorsDirty = true;
}

void MirrorState::setOwnSequence(qint64 sequence)
{
    m_ownSequence = sequence;
    m_valuesDirty = true;
}

void MirrorState::setFolder(const QString& folder)
{
    m_folder = folder;
    m_valuesDirty = true;
}

void MirrorState::setOwnFiles(std::optional<SyncFileVersions> files)
{
    if (files)
        m_ownFileSizes.reset();
    m_ownFiles = std::move(files);
    m_valuesDirty = true;
    m_filesDirty.insert(QString());
}

const SyncFileVersions& MirrorState::readFiles(const QString& device) const
{
    static const SyncFileVersions none;
    const auto it = m_readFiles.find(device);
    return it == m_readFiles.end() ? none : it->second;
}

void MirrorState::setReadFiles(const QString& device, SyncFileVersions files)
{
    if (device.isEmpty() || readFiles(device) == files)
        return;
    if (files.empty())
        m_readFiles.erase(device);
    else
        m_readFiles[device] = std::move(files);
    m_filesDirty.insert(device);
}

std::vector<MirrorState::LimitedFile> MirrorState::limitedFiles() const
{
    std::vector<LimitedFile> limited;
    for (const auto& [device, files] : m_readFiles)
        for (const auto& [name, version] : files)
            if (version.wasLimited())
                limited.push_back({device, name, version.snippetsLeftOut, version.bodiesShortened});
    return limited;
}

void MirrorState::forgetReadFile(const QString& device, const QString& name)
{
    const auto it = m_readFiles.find(device);
    if (it == m_readFiles.end() || !it->second.erase(name))
        return;
    if (it->second.empty())
        m_readFiles.erase(it);
    m_filesDirty.insert(device);
}

void MirrorState::clearReadFiles()
{
    m_readFiles.clear();
    m_allFilesDirty = true;
}

void MirrorState::setClock(const HlcTimestamp& clock)
{
    if (clock.millis == m_clock.millis && clock.counter == m_clock.counter)
        return;
    m_clock = clock;
    m_valuesDirty = true;
}

} // namespace quillmark
