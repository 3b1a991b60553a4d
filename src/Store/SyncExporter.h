#pragma once

#include "Store/MirrorState.h"
#include "Store/SqliteStore.h"
#include "Store/SyncRecord.h"

#include <QSet>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

namespace quillmark {

class HybridLogicalClock;
class StoreRowIndex;

// What this device has to tell the others: the fields whose saved values differ from what the
// mirror last exported or imported, each record stamped with a fresh clock, the fields it took
// over from a snippet deleted elsewhere under the clocks they were written at, and tombstones for
// objects that are gone from the store. Reads the store file, so only saved values ever leave.
class SyncExporter {
public:
    struct Changed {
        QSet<QUuid> snippets;
        QSet<QUuid> categories;
        bool isEmpty() const { return snippets.isEmpty() && categories.isEmpty(); }
    };

    SyncExporter(SqliteStore& store, MirrorState& state, StoreRowIndex& index, HybridLogicalClock& clock);

    // The records for the given objects, or for everything when `only` is null; none with
    // `error` when the store cannot be read. Categories come first.
    std::optional<std::vector<SyncRecord>> changes(const Changed* only, QString& error);
    // The mirror's state takes the records as written; a snippet told live tells its category live
    // as of then, as its readers take it (see SyncMerger).
    void adopt(const std::vector<SyncRecord>& records);
    // Everything the state holds that the store agrees with, fields grouped by clock, and the
    // tombstones: what a snapshot file carries.
    std::optional<std::vector<SyncRecord>> snapshot(QString& error);

private:
    bool changesOf(EntityKind entity, const QSet<QUuid>* only, std::vector<SyncRecord>& records, QString& error);
    bool snapshotOf(EntityKind entity, std::vector<SyncRecord>& records, QString& error);
    // A snippet told live at `clock` tells its category live then too.
    void knowCategoryLive(const QString& category, const HlcTimestamp& clock);
    using RowVisitor = std::function<void(const QUuid& id, const SqliteStore::Row& row, const MirrorState::RecordState* state)>;
    // Every row of the entity (or those with the given keys) that the mirror may tell about.
    bool eachLiveRow(EntityKind entity, const std::vector<qint64>* keys, QString& error, const RowVisitor& visit);

    SqliteStore& m_store;
    MirrorState& m_state;
    StoreRowIndex& m_index;
    HybridLogicalClock& m_clock;
};

} // namespace quillmark
