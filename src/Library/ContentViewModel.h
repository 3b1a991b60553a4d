#pragma once

#include "Library/EditorState.h"
#include "Library/LibraryPage.h"
#include "Library/NavigationGuard.h"
#include "Library/SnippetSearchIndex.h"
#include "Library/TrashSelection.h"
#include "Settings/SettingsSection.h"

#include <QObject>
#include <QSet>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace quillmark {

class CategoryEntity;
class Clock;
template <class Entity>
class LiveFetch;
class ManagedObject;
class PersistenceController;
class Preferences;
class Scheduler;
class SnippetEntity;
class ViewContext;

// The state of the library window and its rules, apart from any widget: which part of the
// library is on screen, the two selections, the search, the live lists of categories and
// snippets, the guard against losing unsaved edits, and the delete flows. The window's widgets
// present this state and forward the user's actions here.
class ContentViewModel final : public QObject {
    Q_OBJECT
public:
    struct Dependencies {
        ViewContext& viewContext;
        PersistenceController& persistence;
        const Clock& clock;
        // The first-snippet sync offer's flag and the sync switch.
        Preferences& preferences;
        Scheduler& scheduler;
    };

    // From the library's first snippet to the sync offer.
    static constexpr std::chrono::milliseconds syncPromptDelay{600};
    // The search lower-cases the library ahead of the first keystroke, this long after the window
    // opened or the library last changed, in slices of this length.
    static constexpr std::chrono::milliseconds searchPreparationDelay{200};
    static constexpr std::chrono::milliseconds searchPreparationSlice{5};

    enum class ContentPage { settingsNav, trashList, snippetList };
    enum class DetailPage {
        settingsSection,     // the selected settings page
        settingsPlaceholder, // "Select a settings section"
        trashBulk,           // two or more trash items
        trashCategory,       // one trashed category, found
        trashSnippet,        // one trashed snippet, found
        trashPlaceholder,    // nothing selected, or the item is gone
        bulkEdit,            // two or more snippets
        editor,              // one snippet
        empty,               // "Select a snippet to edit"
        libraryUnopened,     // in place of the empty state: the library file could not be opened
    };

    explicit ContentViewModel(Dependencies dependencies, QObject* parent = nullptr);
    ~ContentViewModel() override;

    EditorState& editorState() { return m_editorState; }
    ViewContext& viewContext() const { return m_deps.viewContext; }
    PersistenceController& persistence() const { return m_deps.persistence; }

    // Live lists.
    const std::vector<CategoryEntity*>& categories() const;
    const std::vector<SnippetEntity*>& allSnippets() const;
    const std::vector<SnippetEntity*>& filteredSnippets() const { return m_filteredSnippets; }

    // Window state.
    CategoryEntity* selectedCategory() const { return m_selectedCategory; }
    const QSet<SnippetEntity*>& listSelection() const { return m_listSelection; }
    SnippetEntity* selectedSnippet() const;
    bool showingSettings() const { return m_showingSettings; }
    bool showingTrash() const { return m_showingTrash; }
    const QSet<TrashSelection>& trashSelection() const { return m_trashSelection; }
    std::optional<SettingsSection> selectedSettingsSection() const { return m_selectedSettingsSection; }
    bool showingNewSnippet() const { return m_showingNewSnippet; }
    bool showingCategoryEditor() const { return m_showingCategoryEditor; }
    CategoryEntity* editingCategory() const { return m_editingCategory; }
    const QString& searchText() const { return m_searchText; }
    bool showingUnsavedAlert() const { return m_guard.isAsking(); }
    CategoryEntity* categoryToDelete() const { return m_categoryToDelete; }
    bool showingCategoryDeleteConfirm() const { return m_showingCategoryDeleteConfirm; }
    bool showingDeleteSnippetsConfirm() const { return m_showingDeleteSnippetsConfirm; }
    bool showingSyncOnboarding() const { return m_showingSyncOnboarding; }

    ContentPage contentPage() const;
    DetailPage detailPage() const;
    // False while the library file could not be opened.
    bool isLibraryOpen() const;
    // The object the trash detail shows (trashCategory / trashSnippet pages), else none.
    ManagedObject* trashDetailObject() const;
    // Whether the last navigation asked for the 0.2 s ease-in-out transition.
    bool lastNavigationAnimated() const { return m_lastNavigationAnimated; }

    // Sidebar.
    bool isAllSnippetsHighlighted() const;
    bool isCategoryHighlighted(const CategoryEntity* category) const;
    // Like the other rows, not while the settings pages are shown over it: one place at a time
    // reads as the one on screen.
    bool isTrashHighlighted() const { return m_showingTrash && !m_showingSettings; }
    static qsizetype liveSnippetCount(const CategoryEntity& category);

    // Texts of the window's alerts, from the current state.
    QString deleteSnippetsTitle() const;
    QString deleteCategoryTitle() const;
    QString deleteCategoryMessage() const;

    // Where the window is, to be shown again by a later instance (a relaunch).
    LibraryPage page() const;
    // Shows such a page at once, without asking about unsaved edits: for a window that has just
    // opened. What no longer exists (a category deleted, a snippet trashed meanwhile) is left out.
    void showPage(const LibraryPage& page);

    // The window opened or closed: an open one prepares its search in idle time, a closed one lets
    // go of what the search keeps.
    void setWindowShown(bool shown);

    // --- User actions ---------------------------------------------------------------------
    void setSearchText(const QString& text);
    // The snippet list writes its new selection; guarded. Returns whether it applied at once
    // (false while the "Unsaved Changes" alert holds it back).
    bool requestListSelection(const QSet<SnippetEntity*>& selection);
    // The editor's "Go to snippet"; guarded.
    void navigateToSnippet(SnippetEntity* target);

    void selectAllSnippets();
    void selectCategory(CategoryEntity* category);
    void showRecentlyDeleted();
    void toggleSettings();
    void setSelectedSettingsSection(SettingsSection section);
    // "com.quillmark.openSettingsPanel".
    void openSettingsPanelReceived();
    // The sync offer's choice of backups: the Backup & Sync page.
    void showBackupSettings();
    // Every way out of the sync offer.
    void dismissSyncOnboarding();
    // Runs `relaunch`, which ends this process, once no unsaved edit stands in its way: with
    // unsaved edits it asks first, and after "Save" it runs only if the save went through.
    void guardRelaunch(std::function<void()> relaunch);

    // Both sheets that create only open while a library is open.
    void newCategory();
    void editCategory(CategoryEntity* category);
    void categoryEditorDone();
    void dismissCategoryEditor();
    void requestDeleteCategory(CategoryEntity* category);
    void confirmDeleteCategory();
    void cancelDeleteCategory();

    void showNewSnippet();
    void dismissNewSnippet();
    void snippetCreated(SnippetEntity* snippet);
    void newSheetNavigateTo(SnippetEntity* snippet);

    // The list's Delete command (only with a selection).
    void requestDeleteSelected();
    void trashSelectedSnippets();
    void cancelDeleteSnippets();
    // The editor's own delete, already confirmed there.
    void trashEditedSnippet(SnippetEntity* snippet);

    void bulkEditDone();
    void setTrashSelection(const QSet<TrashSelection>& selection);
    void trashBulkDone();

    // The "Unsaved Changes" alert's buttons.
    void unsavedAlertSave() { m_guard.save(); }
    void unsavedAlertDiscard() { m_guard.discard(); }
    void unsavedAlertCancel() { m_guard.cancel(); }

    // Quitting: runs `quit` at once with no unsaved edits, otherwise asks first (quitting is then
    // the held-back action). Returns whether `quit` ran.
    bool guardQuit(std::function<void()> quit);

signals:
    // Any change of the navigation fields (what the columns show, highlights).
    void navigationChanged();
    void listSelectionChanged();
    void trashSelectionChanged();
    void filteredSnippetsChanged();
    // The categories or anything their rows show (names, colours, counts).
    void categoriesChanged();
    // A sheet or alert flag changed.
    void presentationChanged();

private:
    bool guarded(std::function<void()> action);
    // Guards a change of the list's base (category, all snippets) only when it would take the
    // edited snippet off the list.
    void guardedListChange(CategoryEntity* newCategory, std::function<void()> action);
    void setListSelection(const QSet<SnippetEntity*>& selection);
    void setNavigation(std::function<void()> change, bool animated = false);
    std::vector<SnippetEntity*> computeFiltered(CategoryEntity* category) const;
    void refilter(bool prune);
    void pruneSelection();
    bool isEditingDirty(const SnippetEntity* snippet) const;
    void clearDirtyIfTrashed();
    void snippetCountChanged();
    void prepareSearchWhenIdle(std::chrono::milliseconds delay = searchPreparationDelay);
    void firstSnippetSyncPrompt(qsizetype count);

    Dependencies m_deps;
    EditorState m_editorState;
    NavigationGuard m_guard{m_editorState};

    std::unique_ptr<LiveFetch<CategoryEntity>> m_categories;
    std::unique_ptr<LiveFetch<SnippetEntity>> m_allSnippets;
    std::vector<SnippetEntity*> m_filteredSnippets;
    // Filtering only reads the snippets; what it keeps between keystrokes is no state of the window.
    mutable SnippetSearchIndex m_search;
    bool m_preparingSearch = false;
    bool m_windowShown = false;

    CategoryEntity* m_selectedCategory = nullptr;
    QSet<SnippetEntity*> m_listSelection;
    bool m_showingSettings = false;
    bool m_showingTrash = false;
    QSet<TrashSelection> m_trashSelection;
    std::optional<SettingsSection> m_selectedSettingsSection = SettingsSection::general;
    bool m_showingNewSnippet = false;
    bool m_showingCategoryEditor = false;
    CategoryEntity* m_editingCategory = nullptr;
    QString m_searchText;
    CategoryEntity* m_categoryToDelete = nullptr;
    bool m_showingCategoryDeleteConfirm = false;
    bool m_showingDeleteSnippetsConfirm = false;
    bool m_lastNavigationAnimated = false;
    // The live snippet count last seen; the one found at construction prompts nothing.
    qsizetype m_snippetCount = 0;
    bool m_showingSyncOnboarding = false;
};

} // namespace quillmark
