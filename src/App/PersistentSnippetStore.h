#pragma once

#include "App/ShellServices.h"

namespace quillmark {

class PersistenceController;

// The store as the shell sees it: only saves of the view context count as saves.
class PersistentSnippetStore final : public SnippetStore {
    Q_OBJECT
public:
    explicit PersistentSnippetStore(PersistenceController& controller, QObject* parent = nullptr);

    void purgeExpiredTrash() override;
    std::vector<StoredSnippet> fetchActiveSnippets() override;
    int storedSnippetCount() override;
    bool isLibraryOpen() override;

private:
    PersistenceController& m_controller;
};

} // namespace quillmark
