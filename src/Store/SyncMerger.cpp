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

QUuid SyncMerger::successorOf(const QUuid& deleted)
{
    // Name-based, so that every computer finds the same one; the namespace is this mirror's own.
    static const QUuid space(QStringLiteral("6f1c2b0e-5d3a-4e8f-9a47-2c8e1b5d7f30"));
    return QUuid::createUuidV5(space, deleted.toRfc4122());
}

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
        || !attachWaitingSnippets(arrivedCategories, writtenSnippets, changes, error)
        || !keepCategoriesOfLiveSnippets(categories, snippets, changes, error))
        return std::nullopt;
    m_state.setClock(m_clock.latest());
    return changes;
}

bool SyncMerger::findEditsOutlivingDeletes(const std::vector<const SyncRecord*>& records, QHash<QUuid, KeptEdit>& kept, QString& error)
{
    // The first delete of each snippet still here; what the records bring of others' edits does
    // not count as this device's.
    QHash<QUuid, HlcTimestamp> deletes;
    for (const SyncRecord* record : records) {
        if (!record->deleted)
            continue;
        const auto* known = m_state.find(EntityKind::Snippet, record->id);
        if (!known || known->deleted)
            continue;
        const auto it = deletes.constFind(record->id);
        if (it == deletes.constEnd() || record->clock < *it)
            deletes.insert(record->id, record->clock);
    }
    std::vector<qint64> keys;
    for (auto it = deletes.constBegin(); it != deletes.constEnd(); ++it)
        if (const auto key = m_index.key(EntityKind::Snippet, it.key()))
            keys.push_back(*key);
    if (keys.empty())
        return true;
    const auto rows = m_store.fetchRows(EntityKind::Snippet, &keys);
    if (!rows) {
        error = m_store.lastError();
        return false;
    }
    const SyncRowCodec codec(m_index);
    const auto fieldCount = static_cast<int>(SyncSchema::fields(EntityKind::Snippet).size());
    for (const SqliteStore::Row& row : *rows) {
        const auto id = m_index.id(EntityKind::Snippet, row.key);
        const auto* state = id ? m_state.find(EntityKind::Snippet, *id) : nullptr;
        if (!state)
            continue;
        KeptEdit edit;
        bool unsent = false;
        for (int field = 0; field < fieldCount; ++field) {
            const QJsonValue value = codec.value(EntityKind::Snippet, row, field, state);
            MirrorState::FieldState known = state->fields[static_cast<size_t>(field)];
            const bool edited = field != SyncSchema::trashField();
            if (known.known && known.fingerprint != SyncSchema::fingerprint(value)) {
                // Saved here since it was last sent or read: a write of this device not told yet.
                unsent = true;
                edit.editUnsent = edit.editUnsent || edited;
                known = {};
            } else if (known.known && known.clock.device == m_clock.device()) {
                if (!edit.latestWrite || *edit.latestWrite < known.clock)
                    edit.latestWrite = known.clock;
                if (edited && (!edit.latestEdit || *edit.latestEdit < known.clock))
                    edit.latestEdit = known.clock;
            }
            edit.values.push_back(value);
            edit.fields.push_back(known);
        }
        if (unsent)
            edit.latestWrite.reset();
        else if (!edit.latestWrite || !(deletes.value(*id) < *edit.latestWrite))
            continue;
        kept.insert(*id, std::move(edit));
    }
    return true;
}

bool SyncMerger::keep(const QUuid& deleted, const KeptEdit& edit, StoreChanges& changes, QString& error)
{
    QUuid target = successorOf(deleted);
    for (const auto* known = m_state.find(EntityKind::Snippet, target); known && known->deleted;
         known = m_state.find(EntityKind::Snippet, target)) {
        // The new snippet was deleted for good in its turn: after the edit, the edit goes with it.
        if (edit.latestWrite && !(*known->deleted < *edit.latestWrite))
            return true;
        target = successorOf(target);
    }
    const auto key = m_index.key(EntityKind::Snippet, target);
    // Deleted here and not told yet: that is later than anything read.
    if (!key && m_state.find(EntityKind::Snippet, target))
        return true;
    SqliteStore::Row row;
    if (key) {
        std::vector<qint64> one{*key};
        auto rows = m_store.fetchRows(EntityKind::Snippet, &one);
        if (!rows || rows->empty()) {
            error = m_store.lastError();
            return false;
        }
        row = std::move(rows->front());
    } else {
        row = SyncRowCodec::newRow(EntityKind::Snippet, target);
    }
    // Another computer's edit may be in it already: per field the later write stays.
    const SyncRowCodec codec(m_index);
    auto& state = m_state.edit(EntityKind::Snippet, target);
    bool taken = false;
    for (size_t field = 0; field < edit.fields.size(); ++field) {
        const auto& mine = edit.fields[field];
        auto& current = state.fields[field];
        if (key && mine.known && current.known && !(current.clock < mine.clock))
            continue;
        codec.assign(EntityKind::Snippet, row, static_cast<int>(field), edit.values[field]);
        if (static_cast<int>(field) == SyncSchema::categoryField())
            state.categoryReference = edit.values[field].isString() ? edit.values[field].toString() : QString();
        current = mine;
        taken = true;
    }
    if (!taken)
        return true;
    state.untold = true;
    if (key) {
        if (!m_store.updateRow(EntityKind::Snippet, *key, row.values, row.toOne)) {
            error = m_store.lastError();
            return false;
        }
        changes.insertedOrUpdated.push_back({EntityKind::Snippet, *key});
    } else {
        const auto made = m_store.insertRow(EntityKind::Snippet, row.values, row.toOne);
        if (!made) {
            error = m_store.lastError();
            return false;
        }
        m_index.add(EntityKind::Snippet, target, *made);
        changes.insertedOrUpdated.push_back({EntityKind::Snippet, *made});
    }
    m_keptEdits.insert(target);
    return true;
}

bool SyncMerger::applyEntity(EntityKind entity, const std::vector<const SyncRecord*>& records, StoreChanges& changes,
                             QSet<QUuid>& written, QString& error)
{
    QHash<QUuid, KeptEdit> kept;
    if (entity == EntityKind::Snippet && !findEditsOutlivingDeletes(records, kept, error))
        return false;
    // The winning values per object, gathered first so that each row is written once.
    QHash<QUuid, std::map<int, QJsonValue>> patches;
    std::vector<QUuid> deletions;
    for (const SyncRecord* record : records) {
        const auto* known = m_state.find(entity, record->id);
        if ((known && known->deleted) || (!record->deleted && record->fields.empty()))
            continue;
        auto& state = m_state.edit(entity, record->id);
        if (record->deleted) {
            // Later writes of other computers read with the delete stay with the edit kept here.
            const auto patched = patches.take(record->id);
            if (const auto it = kept.find(record->id); it != kept.end()) {
                for (const auto& [field, value] : patched) {
                    // A move to the trash before the edit: the edit brought the snippet back.
                    if (field == SyncSchema::trashField() && it->isLaterThan(state.fields[static_cast<size_t>(field)].clock))
                        continue;
                    it->values[static_cast<size_t>(field)] = value;
                    it->fields[static_cast<size_t>(field)] = state.fields[static_cast<size_t>(field)];
                }
            }
            state.deleted = record->clock;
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
    // Last, so that the new snippet meets what the records brought of it from other computers.
    for (auto it = kept.constBegin(); it != kept.constEnd(); ++it)
        if (!keep(it.key(), it.value(), changes, error))
            return false;
    written.unite(m_keptEdits);
    return true;
}

bool SyncMerger::keepCategoriesOfLiveSnippets(const std::vector<const SyncRecord*>& categories,
                                              const std::vector<const SyncRecord*>& snippets, StoreChanges& changes, QString& error)
{
    // The latest clock at which a snippet said each category (by its id text) live.
    QHash<QString, HlcTimestamp> liveAt;
    auto sayLive = [&](const QString& category, const HlcTimestamp& clock) {
        if (category.isEmpty())
            return;
        const auto it = liveAt.find(category);
        if (it == liveAt.end())
            liveAt.insert(category, clock);
        else if (*it < clock)
            *it = clock;
    };
    // Every record that says a snippet is live counts, whether its write won or not, and whatever
    // happened to the snippet since: every computer takes the same from it in any order.
    const int trash = SyncSchema::trashField();
    const quint64 none = SyncSchema::fingerprint(QJsonValue::Null);
    for (const SyncRecord* record : snippets) {
        if (record->deleted)
            continue;
        bool saysLive = false;
        std::optional<QString> named;
        for (const auto& [field, value] : record->fields) {
            if (field == trash)
                saysLive = value.isNull();
            else if (field == SyncSchema::categoryField())
                named = value.isString() ? value.toString() : QString();
        }
        if (!saysLive)
            continue;
        if (!named)
            if (const auto* state = m_state.find(EntityKind::Snippet, record->id))
                named = state->categoryReference;
        sayLive(named.value_or(QString()), record->clock);
    }
    // What the state holds of snippets the records touched, or whose category they touched: the
    // edit of a snippet read before its category, or before the snippet's category was known.
    QSet<QString> touched;
    for (const SyncRecord* record : categories)
        touched.insert(record->id.toString(QUuid::WithoutBraces));
    auto fromState = [&](const MirrorState::RecordState& state) {
        const auto& field = state.fields[static_cast<size_t>(trash)];
        if (!state.deleted && field.known && field.fingerprint == none)
            sayLive(state.categoryReference, field.clock);
    };
    for (const SyncRecord* record : snippets)
        if (const auto* state = m_state.find(EntityKind::Snippet, record->id))
            fromState(*state);
    if (!touched.isEmpty()) {
        const auto& states = m_state.records(EntityKind::Snippet);
        for (auto it = states.constBegin(); it != states.constEnd(); ++it)
            if (touched.contains(it->categoryReference))
                fromState(*it);
    }

    const int categoryTrash = SyncSchema::trashField(EntityKind::Category);
    std::vector<qint64> keys;
    for (auto it = liveAt.constBegin(); it != liveAt.constEnd(); ++it) {
        const QUuid id = QUuid::fromString(it.key());
        const auto* state = m_state.find(EntityKind::Category, id);
        const auto key = m_index.key(EntityKind::Category, id);
        if (!state || state->deleted || !key)
            continue;
        const auto& field = state->fields[static_cast<size_t>(categoryTrash)];
        if (field.known && !(field.clock < *it))
            continue;
        // In the trash as this device knows it: the row comes back. A value saved here and not
        // sent yet stays, and goes out as the later word.
        if (field.known && field.fingerprint != none)
            keys.push_back(*key);
        m_state.edit(EntityKind::Category, id).fields[static_cast<size_t>(categoryTrash)] = {*it, none, true};
    }
    if (keys.empty())
        return true;
    auto rows = m_store.fetchRows(EntityKind::Category, &keys);
    if (!rows) {
        error = m_store.lastError();
        return false;
    }
    const SyncRowCodec codec(m_index);
    for (auto& row : *rows) {
        codec.assign(EntityKind::Category, row, categoryTrash, QJsonValue::Null);
        if (!m_store.updateRow(EntityKind::Category, row.key, row.values, row.toOne)) {
            error = m_store.lastError();
            return false;
        }
        changes.insertedOrUpdated.push_back({EntityKind::Category, row.key});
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
