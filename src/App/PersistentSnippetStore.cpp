#include "App/PersistentSnippetStore.h"

#include "Store/PersistenceController.h"
#include "Store/SnippetEntity.h"
#include "Store/ViewContext.h"

namespace quillmark {

PersistentSnippetStore::PersistentSnippetStore(PersistenceController& controller, QObject* parent)
    : SnippetStore(parent), m_controller(controller)
{
    ViewContext& context = m_controller.viewContext();
    connect(&context, &ViewContext::didSave, this, &SnippetStore::viewContextDidSave);
    connect(&context, &ViewContext::objectsDidChange, this, &SnippetStore::contentsChanged);
    connect(&m_controller, &PersistenceController::storeAvailabilityChanged, this, &SnippetStore::libraryOpened);
}

void PersistentSnippetStore::purgeExpiredTrash() { m_controller.purgeExpiredTrash(); }

std::vector<StoredSnippet> PersistentSnippetStore::fetchActiveSnippets()
{
    std::vector<StoredSnippet> snippets;
    for (const SnippetEntity* entity : m_controller.fetchActiveSnippets())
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
