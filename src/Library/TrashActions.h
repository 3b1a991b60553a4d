#pragma once

#include "Library/TrashSelection.h"

#include <QSet>

#include <vector>

namespace quillmark {

class CategoryEntity;
class ManagedObject;
class PersistenceController;
class SnippetEntity;

// What "Recently Deleted" does to the items it names: restore them or delete them for good. Every
// item is looked up again when it is acted on and acted on only while it is still in the trash:
// one that is gone (purged, deleted by another item, by a sync) or live again (restored here or
// on another machine) is skipped without a word. Each item is saved on its own, so a failed save
// keeps what came before it and does not stop what comes after; the error is in syncError.
class TrashActions final {
public:
    explicit TrashActions(PersistenceController& persistence) : m_persistence(persistence) {}

    // The object the item names, when it exists and is of the item's entity.
    ManagedObject* resolve(const TrashSelection& item) const;
    // Whether the item's object exists and is in the trash.
    bool isInTrash(const TrashSelection& item) const;
    // The category's snippets that are in the trash, newest first: those its restore brings back.
    static std::vector<SnippetEntity*> snippetsInTrash(const CategoryEntity& category);

    // A snippet comes back with its category when that is in the trash; a category comes back
    // with every one of its snippets in the trash.
    void restore(const TrashSelection& item);
    // A snippet is deleted; a category goes with its snippets in the trash, while live snippets
    // a restore attached to it are kept, without a category.
    void deletePermanently(const TrashSelection& item);

    // The items in the order given (a selection has none of its own). Both decide once, before
    // the first item, which items are in the trash: restoring a snippet brings its category
    // back, and that category, selected too, still brings back its other snippets.
    void restoreAll(const std::vector<TrashSelection>& items);
    void deleteAllPermanently(const std::vector<TrashSelection>& items);
    static std::vector<TrashSelection> inAnyOrder(const QSet<TrashSelection>& selection)
    {
        return {selection.begin(), selection.end()};
    }

private:
    std::vector<TrashSelection> itemsInTrash(const std::vector<TrashSelection>& items) const;
    void restoreFound(const TrashSelection& item);
    void deleteFound(const TrashSelection& item);

    PersistenceController& m_persistence;
};

} // namespace quillmark
