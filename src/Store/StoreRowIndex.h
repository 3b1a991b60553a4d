#pragma once

#include "Store/ObjectID.h"

#include <QHash>
#include <QString>
#include <QUuid>

#include <optional>
#include <vector>

struct sqlite3;

namespace quillmark {

// Which row of the store file holds the object with a given `id`, and back. The mirror names
// objects by id; the store and the view context by row key. Rows without a valid id are not
// mirrored; of two rows with one id the older counts. Main thread only.
class StoreRowIndex {
public:
    explicit StoreRowIndex(sqlite3* connection);

    bool rescan(QString& error);

    std::optional<qint64> key(EntityKind entity, const QUuid& id) const;
    std::optional<QUuid> id(EntityKind entity, qint64 key) const;
    const QHash<QUuid, qint64>& keys(EntityKind entity) const { return m_keys[index(entity)]; }
    void add(EntityKind entity, const QUuid& id, qint64 key);
    void remove(EntityKind entity, const QUuid& id);

    // The snippet rows whose category is the category row `categoryKey`.
    std::optional<std::vector<qint64>> snippetsInCategory(qint64 categoryKey, QString& error) const;

private:
    static size_t index(EntityKind entity) { return static_cast<size_t>(entity); }

    sqlite3* m_db;
    QHash<QUuid, qint64> m_keys[2];
    QHash<qint64, QUuid> m_ids[2];
};

} // namespace quillmark
