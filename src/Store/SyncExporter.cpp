#include "Store/SyncExporter.h"

#include "Store/HybridLogicalClock.h"
#include "Store/MirrorState.h"
#include "Store/SqliteStore.h"
#include "Store/StoreRowIndex.h"
#include "Store/SyncRowCodec.h"
#include "Store/SyncSchema.h"

#include <algorithm>
#include <map>

namespace quillmark {

namespace {

// Fields of one row written at different times go out as one record per clock, each under the
// clock it was written at.
class RecordsByClock {
public:
    void add(EntityKind entity, const QUuid& id, const HlcTimestamp& clock, int field, QJsonValue value)
    {
        SyncRecord& record = m_byClock[clock];
        record.entity = entity;
        record.id = id;
        record.clock = clock;
        record.fields.emplace_back(field, std::move(value));
    }
    void moveTo(std::vector<SyncRecord>& records)
    {
        for (auto& [clock, record] : m_byClock)
            records.push_back(std::move(record));
        m_byClock.clear();
    }

private:
    std::map<HlcTimestamp, SyncRecord> m_byClock;
};

} // namespace

SyncExporter::SyncExporter(SqliteStore& store, MirrorState& state, StoreRowIndex& index, HybridLogicalClock& clock)
    : m_store(store), m_state(state), m_index(index), m_clock(clock)
{
}

std::optional<std::vector<SyncRecord>> SyncExporter::changes(const Changed* only, QString& error)
{
    if (!m_index.rescan(error))
        return std::nullopt;
    std::vector<SyncRecord> records;
    if (!changesOf(EntityKind::Category, only ? &only->categories : nullptr, records, error)
        || !changesOf(EntityKind::Snippet, only ? &only->snippets : nullptr, records, error))
        return std::nullopt;
    return records;
}

bool SyncExporter::changesOf(EntityKind entity, const QSet<QUuid>* only, std::vector<SyncRecord>& records, QString& error)
{
    // The objects to look at: those asked for, or every row and every object the state knows.
    QSet<QUuid> ids;
    if (only) {
        ids = *only;
    } else {
        for (auto it = m_index.keys(entity).constBegin(); it != m_index.keys(entity).constEnd(); ++it)
            ids.insert(it.key());
        for (auto it = m_state.records(entity).constBegin(); it != m_state.records(entity).constEnd(); ++it)
            ids.insert(it.key());
    }
    std::vector<qint64> keys;
    std::vector<QUuid> gone;
    for (const QUuid& id : std::as_const(ids)) {
        if (const auto key = m_index.key(entity, id))
            keys.push_back(*key);
        else
            gone.push_back(id);
    }

    for (const QUuid& id : gone) {
        const auto* state = m_state.find(entity, id);
        // Only what was here and others may have heard of needs a tombstone; it is written once.
        if (!state || state->deleted
            || std::none_of(state->fields.begin(), state->fields.end(), [](const auto& field) { return field.known; }))
            continue;
        SyncRecord record;
        record.entity = entity;
        record.id = id;
        record.deleted = true;
        record.clock = m_clock.tick();
        records.push_back(std::move(record));
    }

    if (keys.empty())
        return true;
    const SyncRowCodec codec(m_index);
    const auto fieldCount = static_cast<int>(SyncSchema::fields(entity).size());
    return eachLiveRow(entity, only ? &keys : nullptr, error, [&](const QUuid& id, const SqliteStore::Row& row, const MirrorState::RecordState* state) {
        if (only && !ids.contains(id))
            return;
        SyncRecord record;
        record.entity = entity;
        record.id = id;
        // What was taken over from a snippet deleted elsewhere goes out under the clocks it was
        // written at, so that two computers that kept the same edits agree field by field.
        RecordsByClock untold;
        for (int field = 0; field < fieldCount; ++field) {
            const QJsonValue value = codec.value(entity, row, field, state);
            const auto& known = state ? state->fields[static_cast<size_t>(field)] : MirrorState::FieldState{};
            const bool same = known.known && known.fingerprint == SyncSchema::fingerprint(value);
            if (!same)
                record.fields.emplace_back(field, value);
            else if (state->untold && !known.clock.isNull())
                untold.add(entity, id, known.clock, field, value);
        }
        untold.moveTo(records);
        if (record.fields.empty())
            return;
        // An edit of a live snippet says that it is live, under the edit's clock: a move to the
        // trash that another computer made before the edit does not take the edited snippet away,
        // and one made after it still wins.
        const int trash = SyncSchema::trashField();
        if (entity == EntityKind::Snippet && codec.value(entity, row, trash, state).isNull()) {
            const auto at = std::lower_bound(record.fields.begin(), record.fields.end(), trash,
                                             [](const auto& field, int index) { return field.first < index; });
            if (at == record.fields.end() || at->first != trash)
                record.fields.emplace(at, trash, QJsonValue::Null);
        }
        record.clock = m_clock.tick();
        records.push_back(std::move(record));
    });
}

bool SyncExporter::eachLiveRow(EntityKind entity, const std::vector<qint64>* keys, QString& error, const RowVisitor& visit)
{
    const bool read = m_store.visitRows(entity, keys, [&](const SqliteStore::Row& row) {
        const auto id = m_index.id(entity, row.key);
        if (!id)
            return;
        const auto* state = m_state.find(entity, *id);
        // A tombstone is final: an object that comes back under a deleted id stays on this device.
        if (state && state->deleted)
            return;
        visit(*id, row, state);
    });
    if (!read)
        error = m_store.lastError();
    return read;
}

void SyncExporter::adopt(const std::vector<SyncRecord>& records)
{
    for (const SyncRecord& record : records) {
        auto& state = m_state.edit(record.entity, record.id);
        state.untold = false;
        if (record.deleted) {
            state.deleted = record.clock;
            continue;
        }
        bool saysLive = false;
        for (const auto& [field, value] : record.fields) {
            state.fields[static_cast<size_t>(field)] = {record.clock, SyncSchema::fingerprint(value), true};
            if (record.entity == EntityKind::Snippet && field == SyncSchema::categoryField())
                state.categoryReference = value.isString() ? value.toString() : QString();
            saysLive = saysLive || (record.entity == EntityKind::Snippet && field == SyncSchema::trashField() && value.isNull());
        }
        if (saysLive)
            knowCategoryLive(state.categoryReference, record.clock);
    }
    m_state.setClock(m_clock.latest());
}

void SyncExporter::knowCategoryLive(const QString& category, const HlcTimestamp& clock)
{
    // What every reader of the record takes from it (see SyncMerger), for a category live as this
    // device last told or read it.
    const QUuid id = QUuid::fromString(category);
    const auto* state = category.isEmpty() ? nullptr : m_state.find(EntityKind::Category, id);
    const auto field = static_cast<size_t>(SyncSchema::trashField(EntityKind::Category));
    if (!state || state->deleted || !state->fields[field].known || !(state->fields[field].clock < clock)
        || state->fields[field].fingerprint != SyncSchema::fingerprint(QJsonValue::Null))
        return;
    m_state.edit(EntityKind::Category, id).fields[field].clock = clock;
}

std::optional<std::vector<SyncRecord>> SyncExporter::snapshot(QString& error)
{
    if (!m_index.rescan(error))
        return std::nullopt;
    std::vector<SyncRecord> records;
    if (!snapshotOf(EntityKind::Category, records, error) || !snapshotOf(EntityKind::Snippet, records, error))
        return std::nullopt;
    return records;
}

bool SyncExporter::snapshotOf(EntityKind entity, std::vector<SyncRecord>& records, QString& error)
{
    const auto& states = m_state.records(entity);
    for (auto it = states.constBegin(); it != states.constEnd(); ++it) {
        if (it->deleted)
            records.push_back(SyncRecord{entity, it.key(), *it->deleted, true, {}});
    }
    const SyncRowCodec codec(m_index);
    const auto fieldCount = static_cast<int>(SyncSchema::fields(entity).size());
    return eachLiveRow(entity, nullptr, error, [&](const QUuid& id, const SqliteStore::Row& row, const MirrorState::RecordState* state) {
        if (!state)
            return;
        RecordsByClock byClock;
        for (int field = 0; field < fieldCount; ++field) {
            const auto& known = state->fields[static_cast<size_t>(field)];
            // A default nobody wrote is every reader's already.
            if (!known.known || known.clock.isNull())
                continue;
            const QJsonValue value = codec.value(entity, row, field, state);
            // A value saved since the last export goes out with the next batch, under its own clock.
            if (known.fingerprint != SyncSchema::fingerprint(value))
                continue;
            byClock.add(entity, id, known.clock, field, value);
        }
        byClock.moveTo(records);
    });
}

} // namespace quillmark
