#pragma once

#include "Store/MirrorState.h"
#include "Store/SyncRecord.h"
#include "Store/ViewContext.h"

#include <QHash>
#include <QJsonValue>

#include <QString>

#include <optional>
#include <vector>

namespace quillmark {

class HybridLogicalClock;
class SqliteStore;
class StoreRowIndex;

// Applies records read from other devices to the store file and the mirror's state: per field the
// write with the later clock wins, a tombstone beats every write and is final, categories go
// before snippets so that a snippet finds the category it names, and a snippet that names a
// category not here yet gets it when it arrives.
//
// A snippet deleted for good elsewhere while this device edited it later (by the clocks), or
// saved an edit of it not sent yet, goes too, but the edit is a deliberate act as well: the
// snippet as this device holds it lives on as a new snippet. Its id follows from the deleted one
// and its fields keep the clocks they were written at, so every computer that edited it makes
// the same snippet and their edits merge in it as any edits do; a computer that did not edit it
// makes nothing and takes the new snippet from the one that did. Whether this device edited it is
// judged on what it held before the records came, not on what they bring. A move to the trash
// that came before the edit (the window's step before a delete for good) is not carried into the
// new snippet: the edit brought it back, as it does a snippet that was only moved to the trash.
//
// A record that says a snippet is live (an edit says so, under its clock) says its category is
// live then too, as a restore of the snippet makes it: a move of the category to the trash that
// another computer made before the edit comes undone, so that the edited snippet does not stay
// live in a trashed category, where Delete Permanently on the category would take it. The
// category's other snippets stay in the trash. A move of the category to the trash after the edit
// still wins: it moved the snippet too. Every computer takes this from the same records, the one
// that made the edit when it sends it (SyncExporter::adopt), so nobody writes anything for it.
//
// Runs inside the caller's transaction; the rows it changed are returned for the view context to
// merge.
class SyncMerger {
public:
    SyncMerger(SqliteStore& store, MirrorState& state, StoreRowIndex& index, HybridLogicalClock& clock);

    std::optional<StoreChanges> apply(const std::vector<const SyncRecord*>& records, QString& error);
    // The new snippets that keep this device's edits of snippets deleted elsewhere: they are
    // this device's to tell the others about.
    const QSet<QUuid>& keptEdits() const { return m_keptEdits; }

    // The id under which an edit of the snippet `deleted` lives on once it is deleted for good.
    static QUuid successorOf(const QUuid& deleted);

private:
    // What an edit made here leaves of a snippet deleted elsewhere: each field's value and its
    // write; a value saved here and not sent yet is known under no clock, as later than any.
    struct KeptEdit {
        std::optional<HlcTimestamp> latestWrite; // this device's latest; none for a value not sent
        // The same of the fields other than `trashedAt`: what this device edited in the snippet.
        std::optional<HlcTimestamp> latestEdit;
        bool editUnsent = false;
        std::vector<QJsonValue> values;
        std::vector<MirrorState::FieldState> fields;

        // Whether the edit came after a write made at `clock`.
        bool isLaterThan(const HlcTimestamp& clock) const { return editUnsent || (latestEdit && clock < *latestEdit); }
    };

    bool findEditsOutlivingDeletes(const std::vector<const SyncRecord*>& records, QHash<QUuid, KeptEdit>& kept, QString& error);
    bool keep(const QUuid& deleted, const KeptEdit& edit, StoreChanges& changes, QString& error);
    bool applyEntity(EntityKind entity, const std::vector<const SyncRecord*>& records, StoreChanges& changes,
                     QSet<QUuid>& arrived, QString& error);
    bool keepCategoriesOfLiveSnippets(const std::vector<const SyncRecord*>& categories, const std::vector<const SyncRecord*>& snippets,
                                      StoreChanges& changes, QString& error);
    bool attachWaitingSnippets(const QSet<QUuid>& arrivedCategories, const QSet<QUuid>& written, StoreChanges& changes,
                               QString& error);

    SqliteStore& m_store;
    MirrorState& m_state;
    StoreRowIndex& m_index;
    HybridLogicalClock& m_clock;
    QSet<QUuid> m_keptEdits;
};

} // namespace quillmark
