#pragma once

#include "Store/MirrorState.h"
#include "Store/SqliteStore.h"
#include "Store/SyncSchema.h"

#include <QJsonValue>
#include <QUuid>

namespace quillmark {

class StoreRowIndex;

// Turns the fields of a store row into the values the sync folder carries and back. The one
// field that is not a column is a snippet's category: the row holds the category's row key, the
// folder its id. A snippet whose category has not arrived (or was deleted) keeps the id it was
// given in the mirror's state, while its row has no category.
class SyncRowCodec {
public:
    explicit SyncRowCodec(const StoreRowIndex& index) : m_index(index) {}

    // The field's value as this row holds it, in canonical form. `state` (may be null) supplies
    // the category id the row cannot hold.
    QJsonValue value(EntityKind entity, const SqliteStore::Row& row, int field, const MirrorState::RecordState* state) const;
    // Writes a canonical value (already type-checked) into the row.
    void assign(EntityKind entity, SqliteStore::Row& row, int field, const QJsonValue& value) const;
    // A row for a new object: its id set, every other attribute absent, false or zero.
    static SqliteStore::Row newRow(EntityKind entity, const QUuid& id);

private:
    const StoreRowIndex& m_index;
};

} // namespace quillmark
