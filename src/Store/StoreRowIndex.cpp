#include "Store/StoreRowIndex.h"

#include "Store/CategoryEntity.h"
#include "Store/SnippetEntity.h"

#include <sqlite3.h>

namespace quillmark {

StoreRowIndex::StoreRowIndex(sqlite3* connection) : m_db(connection) {}

bool StoreRowIndex::rescan(QString& error)
{
    for (EntityKind entity : {EntityKind::Snippet, EntityKind::Category}) {
        auto& keys = m_keys[index(entity)];
        auto& ids = m_ids[index(entity)];
        keys.clear();
        ids.clear();
        const QString table = entity == EntityKind::Snippet ? SnippetEntity::entityName() : CategoryEntity::entityName();
        const QByteArray sql = QStringLiteral("SELECT \"pk\", \"id\" FROM \"%1\" ORDER BY \"pk\"").arg(table).toUtf8();
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(m_db, sql.constData(), -1, &statement, nullptr) != SQLITE_OK) {
            error = QString::fromUtf8(sqlite3_errmsg(m_db));
            return false;
        }
        int rc;
        while ((rc = sqlite3_step(statement)) == SQLITE_ROW) {
            if (sqlite3_column_type(statement, 1) != SQLITE_TEXT)
                continue;
            const QUuid id = QUuid::fromString(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(statement, 1)),
                                                                 sqlite3_column_bytes(statement, 1)));
            if (id.isNull() || keys.contains(id))
                continue;
            const qint64 key = sqlite3_column_int64(statement, 0);
            keys.insert(id, key);
            ids.insert(key, id);
        }
        sqlite3_finalize(statement);
        if (rc != SQLITE_DONE) {
            error = QString::fromUtf8(sqlite3_errmsg(m_db));
            return false;
        }
    }
    return true;
}

std::optional<qint64> StoreRowIndex::key(EntityKind entity, const QUuid& id) const
{
    const auto& keys = m_keys[index(entity)];
    const auto it = keys.constFind(id);
    return it == keys.constEnd() ? std::nullopt : std::optional<qint64>(*it);
}

std::optional<QUuid> StoreRowIndex::id(EntityKind entity, qint64 key) const
{
    const auto& ids = m_ids[index(entity)];
    const auto it = ids.constFind(key);
    return it == ids.constEnd() ? std::nullopt : std::optional<QUuid>(*it);
}

void StoreRowIndex::add(EntityKind entity, const QUuid& id, qint64 key)
{
    m_keys[index(entity)].insert(id, key);
    m_ids[index(entity)].insert(key, id);
}

void StoreRowIndex::remove(EntityKind entity, const QUuid& id)
{
    const auto key = m_keys[index(entity)].take(id);
    m_ids[index(entity)].remove(key);
}

std::optional<std::vector<qint64>> StoreRowIndex::snippetsInCategory(qint64 categoryKey, QString& error) const
{
    const QByteArray sql = QStringLiteral("SELECT \"pk\" FROM \"%1\" WHERE \"category\" = ?1").arg(SnippetEntity::entityName()).toUtf8();
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(m_db, sql.constData(), -1, &statement, nullptr) != SQLITE_OK) {
        error = QString::fromUtf8(sqlite3_errmsg(m_db));
        return std::nullopt;
    }
    sqlite3_bind_int64(statement, 1, categoryKey);
    std::vector<qint64> keys;
    int rc;
    while ((rc = sqlite3_step(statement)) == SQLITE_ROW)
        keys.push_back(sqlite3_column_int64(statement, 0));
    sqlite3_finalize(statement);
    if (rc != SQLITE_DONE) {
        error = QString::fromUtf8(sqlite3_errmsg(m_db));
        return std::nullopt;
    }
    return keys;
}

} // namespace quillmark
