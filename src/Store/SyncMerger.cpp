#include "Store/SyncMerger.h"

#include "Store/HybridLogicalClock.h"
#include "Store/MirrorState.h"
#include "Store/SqliteStore.h"
#include "Store/StoreRowIndex.h"
#include "Store/SyncRowCodec.h"
#include "Store/SyncSchema.h"

#include <QHash>

#include <map>

namespace quillmark {

namespace {

// What the writer left out of a new object stays at its default, which every reader of the file
// has alike and nobody wrote. Known under the null clock, it is not announced as this device's own
// write (under a clock that would beat another device's real edit of it), and any write beats it.
void knowDefaults(EntityKind entity, const SqliteStore::Row& row, const SyncRowCodec& codec, MirrorState::RecordState& state)
{
    for (size_t field = 0; field < state.fields.size(); ++field) {
        if (!state.fields[field].known)
            state.fields[field] = {HlcTimestamp{}, SyncSchema::fingerprint(codec.value(entity, row, static_cast<int>(field), &state)), true};
    }
}

} // namespace

SyncMerger::SyncMerger(SqliteStore& store, MirrorState& state, StoreRowIndex& index, HybridLogicalClock& clock)
    : m_store(store), m_state(state), m_index(index), m_clock(clock)
{
}

std::optional<StoreChanges> SyncMerger::apply(const std::vector<const SyncRecord*>& records, QString& error)
{
    std::vector<const SyncRecord*> categories;
    std::vector<const SyncRecord*> snippets;
    for (const SyncRecord* record : records) {
        m_clock.observe(record->clock);
        (record->entity == EntityKind::Category ? categories : snippets).push_back(record);
    }
    StoreChanges changes;
    QSet<QUuid> arrivedCategories;
    QSet<QUuid> writtenSnippets;
    if (!applyEntity(EntityKind::Category, categories, changes, arrivedCategories, error)
        || !applyEntity(EntityKind::Snippet, snippets, changes, writtenSnippets, error)
        || !attachWaitingSnippets(arrivedCategories, writtenSnippets, changes, error))
        return std::nullopt;
    m_state.setClock(m_clock.latest());
    return changes;
}

bool SyncMerger::applyEntity(EntityKind entity, const std::vector<const SyncRecord*>& records, StoreChanges& changes,
                             QSet<QUuid>& written, QString& error)
{
    // The winning values per object, gathered first so that each row is written once.
    QHash<QUuid, std::map<int, QJsonValue>> patches;
    std::vector<QUuid> deletions;
    QSet<QUuid> keepEdit;
    for (const SyncRecord* record : records) {
        const auto* known = m_state.find(entity, record->id);
        if ((known && known->deleted) || (!record->deleted && record->fields.empty()))
            continue;
        auto& state = m_state.edit(entity, record->id);
        if (record->deleted) {
            if (entity == EntityKind::Snippet) {
                for (const auto& field : state.fields) {
                    if (field.known && field.clock.device == m_clock.device() && record->clock < field.clock) {
                        keepEdit.insert(record->id);
                        break;
                    }
                }
            }
            state.deleted = record->clock;
            patches.remove(record->id);
            deletions.push_back(record->id);
            continue;
        }
        for (const auto& [field, value] : record->fields) {
            auto& current = state.fields[static_cast<size_t>(field)];
            if (current.known && !(current.clock < record->clock))
                continue;
            current = {record->clock, SyncSchema::fingerprint(value), true};
            if (entity == EntityKind::Snippet && field == SyncSchema::categoryField())
                state.categoryReference = value.isString() ? value.toString() : QString();
            patches[record->id][field] = value;
        }
    }

    for (const QUuid& id : deletions) {
        const auto key = m_index.key(entity, id);
        if (!key)
            continue;
        if (entity == EntityKind::Category) {
            // Nullify, as a delete here would: the category's snippets stay, without it.
            const auto members = m_index.snippetsInCategory(*key, error);
            if (!members)
                return false;
            for (qint64 snippetKey : *members) {
                std::vector<qint64> one{snippetKey};
                auto rows = m_store.fetchRows(EntityKind::Snippet, &one);
                if (!rows || rows->empty())
                    continue;
                auto& row = rows->front();
                row.toOne = StoreValue{};
                if (!m_store.updateRow(EntityKind::Snippet, row.key, row.values, row.toOne)) {
                    error = m_store.lastError();
                    return false;
                }
                changes.insertedOrUpdated.push_back({EntityKind::Snippet, snippetKey});
            }
        }
        if (entity == EntityKind::Snippet) {
            std::vector<qint64> one{*key};
            auto rows = m_store.fetchRows(entity, &one);
            if (!rows) {
                error = m_store.lastError();
                return false;
            }
            // A saved edit not sent yet is later than anything this device has read.
            const SyncRowCodec rowCodec(m_index);
            const auto* state = m_state.find(entity, id);
            bool unsent = false;
            for (size_t field = 0; !rows->empty() && state && field < state->fields.size() && !unsent; ++field) {
                const auto& known = state->fields[field];
                unsent = known.known
                    && SyncSchema::fingerprint(rowCodec.value(entity, rows->front(), static_cast<int>(field), state)) != known.fingerprint;
            }
            if (!rows->empty() && (keepEdit.contains(id) || unsent)) {
                SqliteStore::Row copy = rows->front();
                const QUuid copyId = QUuid::createUuid();
                copy.values[static_cast<size_t>(SyncSchema::idAttribute(entity))] = copyId.toString(QUuid::WithoutBraces);
                const auto copyKey = m_store.insertRow(entity, copy.values, copy.toOne);
                if (!copyKey) {
                    error = m_store.lastError();
                    return false;
                }
                m_index.add(entity, copyId, *copyKey);
                changes.insertedOrUpdated.push_back({entity, *copyKey});
                m_keptEdits.insert(copyId);
            }
        }
        if (!m_store.deleteRow(entity, *key)) {
            error = m_store.lastError();
            return false;
        }
        m_index.remove(entity, id);
        changes.deleted.push_back({entity, *key});
    }

    std::vector<qint64> existingKeys;
    for (auto it = patches.constBegin(); it != patches.constEnd(); ++it)
        if (const auto key = m_index.key(entity, it.key()))
            existingKeys.push_back(*key);
    const SyncRowCodec codec(m_index);
    if (!existingKeys.empty()) {
        auto rows = m_store.fetchRows(entity, &existingKeys);
        if (!rows) {
            error = m_store.lastError();
            return false;
        }
        for (auto& row : *rows) {
            const auto id = m_index.id(entity, row.key);
            if (!id)
                continue;
            for (const auto& [field, value] : patches.value(*id))
                codec.assign(entity, row, field, value);
            if (!m_store.updateRow(entity, row.key, row.values, row.toOne)) {
                error = m_store.lastError();
                return false;
            }
            changes.insertedOrUpdated.push_back({entity, row.key});
            written.insert(*id);
        }
    }
    for (auto it = patches.constBegin(); it != patches.constEnd(); ++it) {
        if (m_index.key(entity, it.key()))
            continue;
        SqliteStore::Row row = SyncRowCodec::newRow(entity, it.key());
        for (const auto& [field, value] : it.value())
            codec.assign(entity, row, field, value);
        knowDefaults(entity, row, codec, m_state.edit(entity, it.key()));
        const auto key = m_store.insertRow(entity, row.values, row.toOne);
        if (!key) {
            error = m_store.lastError();
            return false;
        }
        m_index.add(entity, it.key(), *key);
        changes.insertedOrUpdated.push_back({entity, *key});
        written.insert(it.key());
    }
    return true;
}

bool SyncMerger::attachWaitingSnippets(const QSet<QUuid>& arrivedCategories, const QSet<QUuid>& written, StoreChanges& changes,
                                       QString& error)
{
    if (arrivedCategories.isEmpty())
        return true;
    QSet<QString> arrived;
    for (const QUuid& id : arrivedCategories)
        arrived.insert(id.toString(QUuid::WithoutBraces));
    std::vector<qint64> keys;
    const auto& states = m_state.records(EntityKind::Snippet);
    for (auto it = states.constBegin(); it != states.constEnd(); ++it) {
        if (it->deleted || written.contains(it.key()) || !arrived.contains(it->categoryReference))
            continue;
        if (const auto key = m_index.key(EntityKind::Snippet, it.key()))
            keys.push_back(*key);
    }
    if (keys.empty())
        return true;
    auto rows = m_store.fetchRows(EntityKind::Snippet, &keys);
    if (!rows) {
        error = m_store.lastError();
        return false;
    }
    const SyncRowCodec codec(m_index);
    for (auto& row : *rows) {
        if (!std::holds_alternative<std::monostate>(row.toOne))
            continue;
        const auto id = m_index.id(EntityKind::Snippet, row.key);
        const auto* state = id ? m_state.find(EntityKind::Snippet, *id) : nullptr;
        if (!state)
            continue;
        codec.assign(EntityKind::Snippet, row, SyncSchema::categoryField(), state->categoryReference);
        if (!m_store.updateRow(EntityKind::Snippet, row.key, row.values, row.toOne)) {
            error = m_store.lastError();
            return false;
        }
        changes.insertedOrUpdated.push_back({EntityKind::Snippet, row.key});
    }
    return true;
}

} // namespace quillmark
