#include "Library/TrashActions.h"

#include "Store/PersistenceController.h"

#include <vector>

namespace quillmark {

ManagedObject* TrashActions::resolve(const TrashSelection& item) const
{
    ViewContext& context = m_persistence.viewContext();
    if (item.kind == TrashSelection::Kind::category)
        return context.existingObject<CategoryEntity>(item.objectID);
    return context.existingObject<SnippetEntity>(item.objectID);
}

bool TrashActions::isInTrash(const TrashSelection& item) const
{
    ManagedObject* object = resolve(item);
    if (!object)
        return false;
    if (item.kind == TrashSelection::Kind::category)
        return static_cast<CategoryEntity*>(object)->trashedAt().has_value();
    return static_cast<SnippetEntity*>(object)->trashedAt().has_value();
}

std::vector<SnippetEntity*> TrashActions::snippetsInTrash(const CategoryEntity& category)
{
    std::vector<SnippetEntity*> result;
    for (SnippetEntity* snippet : category.sortedSnippets())
        if (snippet->trashedAt())
            result.push_back(snippet);
    return result;
}

void TrashActions::restore(const TrashSelection& item)
{
    if (isInTrash(item))
        restoreFound(item);
}

void TrashActions::deletePermanently(const TrashSelection& item)
{
    if (isInTrash(item))
        deleteFound(item);
}

void TrashActions::restoreFound(const TrashSelection& item)
{
    ManagedObject* object = resolve(item);
    if (!object)
        return;
    if (item.kind == TrashSelection::Kind::category)
        m_persistence.restoreCategory(static_cast<CategoryEntity*>(object));
    else
        m_persistence.restoreSnippet(static_cast<SnippetEntity*>(object));
}

void TrashActions::deleteFound(const TrashSelection& item)
{
    // Looked up again: an earlier item of the same run may have deleted it (a snippet of a
    // category deleted before it).
    ManagedObject* object = resolve(item);
    if (!object)
        return;
    if (item.kind == TrashSelection::Kind::category) {
        m_persistence.deleteCategoryPermanently(static_cast<CategoryEntity*>(object));
        return;
    }
    m_persistence.viewContext().deleteObject(object);
    m_persistence.save();
}

std::vector<TrashSelection> TrashActions::itemsInTrash(const std::vector<TrashSelection>& items) const
{
    std::vector<TrashSelection> inTrash;
    for (const TrashSelection& item : items)
        if (isInTrash(item))
            inTrash.push_back(item);
    return inTrash;
}

void TrashActions::restoreAll(const std::vector<TrashSelection>& items)
{
    for (const TrashSelection& item : itemsInTrash(items))
        restoreFound(item);
}

void TrashActions::deleteAllPermanently(const std::vector<TrashSelection>& items)
{
    for (const TrashSelection& item : itemsInTrash(items))
        deleteFound(item);
}

} // namespace quillmark
