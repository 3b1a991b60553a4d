#pragma once

#include "App/ShellServices.h"

#include <unordered_set>

namespace quillmark {

class ManagedObject;
class PersistenceController;
struct ObjectChanges;

// The store as the shell sees it: only saves of the view context count as saves; what merges and
// refreshes change in the stored snippets is told apart from them.
class PersistentSnippetStore final : public SnippetStore {
    Q_OBJECT
public:
    explicit PersistentSnippetStore(PersistenceController& controller, QObject* parent = nullptr);

    void purgeExpiredTrash() override;
    std::vector<StoredSnippet> fetchActiveSnippets() override;
    int storedSnippetCount() override;
    bool isLibraryOpen() override;

    // Whether one change of the view context replaced, brought or removed stored snippets other
    // than by the saves of `savedHere`.
    static bool changesStoredSnippets(const ObjectChanges& changes, const std::unordered_set<const ManagedObject*>& savedHere);

private:
    PersistenceController& m_controller;
    std::unordered_set<const ManagedObject*> m_savedSinceLastChange;
};

} // namespace quillmark
