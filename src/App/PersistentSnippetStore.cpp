#include "App/PersistentSnippetStore.h"

#include "Store/PersistenceController.h"
#include "Store/SnippetEntity.h"
#include "Store/ViewContext.h"

#include <algorithm>

namespace quillmark {

namespace {

bool isSnippet(const ManagedObject* object)
{
    return object->entity() == EntityKind::Snippet;
}

} // namespace

bool PersistentSnippetStore::changesStoredSnippets(const ObjectChanges& changes, const std::unordered_set<const ManagedObject*>& savedHere)
{
    // A merge or refresh reports the snippets it replaced as refreshed and those it brought or
    // removed as inserted or deleted objects without unsaved changes. An insert or delete that
    // waits for a save has them, and one that was saved here reached the records with its save.
    const auto arrived = [&](const ManagedObject* object) {
        return isSnippet(object) && !object->hasChanges() && !savedHere.contains(object);
    };
    return std::any_of(changes.refreshed.begin(), changes.refreshed.end(), isSnippet)
        || std::any_of(changes.inserted.begin(), changes.inserted.end(), arrived)
        || std::any_of(changes.deleted.begin(), changes.deleted.end(), arrived);
}

PersistentSnippetStore::PersistentSnippetStore(PersistenceController& controller, QObject* parent)
    : SnippetStore(parent), m_controller(controller)
{
    ViewContext& context = m_controller.viewContext();
    connect(&context, &ViewContext::didSave, this, &SnippetStore::viewContextDidSave);
    connect(&context, &ViewContext::objectsDidChange, this, &SnippetStore::contentsChanged);
    // A save is told at once, and its objects again with the objectsDidChange of the turn they
    // were changed in, which is already queued; the note is dropped right after that.
    connect(&context, &ViewContext::didSave, this, [this](const ObjectChanges& changes) {
        if (m_savedSinceLastChange.empty())
            QMetaObject::invokeMethod(this, [this] { m_savedSinceLastChange.clear(); }, Qt::QueuedConnection);
        for (const auto* list : {&changes.inserted, &changes.deleted})
            m_savedSinceLastChange.insert(list->begin(), list->end());
    });
    connect(&context, &ViewContext::objectsDidChange, this, [this](const ObjectChanges& changes) {
        const bool underneath = changesStoredSnippets(changes, m_savedSinceLastChange);
        m_savedSinceLastChange.clear();
        if (underneath)
            emit snippetsChangedUnderneath();
    });
    connect(&m_controller, &PersistenceController::storeAvailabilityChanged, this, &SnippetStore::libraryOpened);
}

void PersistentSnippetStore::purgeExpiredTrash() { m_controller.purgeExpiredTrash(); }

std::vector<StoredSnippet> PersistentSnippetStore::fetchActiveSnippets()
{
    const std::vector<SnippetEntity*> entities = m_controller.fetchActiveSnippets();
    std::vector<StoredSnippet> snippets;
    snippets.reserve(entities.size());
    for (const SnippetEntity* entity : entities)
        snippets.push_back({entity->abbreviation(), entity->expandedText(), entity->isRichText(), entity->expandedTextRTF()});
    return snippets;
}

int PersistentSnippetStore::storedSnippetCount()
{
    return static_cast<int>(m_controller.fetchAllSnippets().size());
}

bool PersistentSnippetStore::isLibraryOpen()
{
    return !m_controller.openFailure();
}

} // namespace quillmark
