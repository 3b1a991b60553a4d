#pragma once

#include "Store/SyncRecord.h"
#include "Store/ViewContext.h"

#include <QString>

#include <optional>
#include <vector>

namespace quillmark {

class HybridLogicalClock;
class MirrorState;
class SqliteStore;
class StoreRowIndex;

// Applies records read from other devices to the store file and the mirror's state: per field the
// write with the later clock wins, a tombstone beats every write and is final, categories go
// before snippets so that a snippet finds the category it names, and a snippet that names a
// category not here yet gets it when it arrives. A snippet deleted for good elsewhere while this
// device edited it later (by the clocks) goes too, but the edit is a deliberate act as well: the
// snippet as this device holds it stays, as a new snippet. Runs inside the caller's transaction;
// the rows it changed are returned for the view context to merge.
class SyncMerger {
public:
    SyncMerger(SqliteStore& store, MirrorState& state, StoreRowIndex& index, HybridLogicalClock& clock);

    std::optional<StoreChanges> apply(const std::vector<const SyncRecord*>& records, QString& error);
    // The new snippets that keep this device's edits of snippets deleted elsewhere: they are
    // this device's to tell the others about.
    const QSet<QUuid>& keptEdits() const { return m_keptEdits; }

private:
    bool applyEntity(EntityKind entity, const std::vector<const SyncRecord*>& records, StoreChanges& changes,
                     QSet<QUuid>& arrived, QString& error);
    bool attachWaitingSnippets(const QSet<QUuid>& arrivedCategories, const QSet<QUuid>& written, StoreChanges& changes,
                               QString& error);

    SqliteStore& m_store;
    MirrorState& m_state;
    StoreRowIndex& m_index;
    HybridLogicalClock& m_clock;
    QSet<QUuid> m_keptEdits;
};

} // namespace quillmark
