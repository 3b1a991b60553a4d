#include "Library/ContentViewModel.h"

#include "Foundation/Clock.h"
#include "Foundation/Preferences.h"
#include "Foundation/Scheduler.h"
#include "Library/DeleteConfirmationText.h"
#include "Library/LibraryKeys.h"
#include "Library/SnippetSearch.h"
#include "Store/CategoryEntity.h"
#include "Store/LiveFetch.h"
#include "Store/PersistenceController.h"
#include "Store/StoreKeys.h"
#include "Store/ViewContext.h"

#include <algorithm>

namespace quillmark {

namespace {

bool isLive(const SnippetEntity* snippet)
{
    return snippet && !snippet->isDeleted() && !snippet->trashedAt();
}

} // namespace

ContentViewModel::ContentViewModel(Dependencies dependencies, QObject* parent)
    : QObject(parent), m_deps(dependencies)
{
    connect(&m_guard, &NavigationGuard::askingChanged, this, &ContentViewModel::presentationChanged);

    FetchRequest<CategoryEntity> categories;
    categories.predicate = [](const CategoryEntity& c) { return !c.trashedAt(); };
    categories.sortDescriptors = {SortDescriptor<CategoryEntity>::by(&CategoryEntity::sortOrder, true)};
    m_categories = std::make_unique<LiveFetch<CategoryEntity>>(&m_deps.viewContext, std::move(categories));

    FetchRequest<SnippetEntity> snippets;
    snippets.predicate = [](const SnippetEntity& s) { return !s.trashedAt(); };
    snippets.sortDescriptors = {SortDescriptor<SnippetEntity>::by(&SnippetEntity::updatedAt, false)};
    m_allSnippets = std::make_unique<LiveFetch<SnippetEntity>>(&m_deps.viewContext, std::move(snippets));

    // Category rows show counts and names, so any change of the store may change them.
    connect(m_categories.get(), &LiveFetchBase::resultsChanged, this, &ContentViewModel::categoriesChanged);
    connect(m_allSnippets.get(), &LiveFetchBase::resultsChanged, this, [this] {
        emit categoriesChanged();
        // What a snippet holds may have changed, not only which snippets there are.
        m_search.forgetResults();
        refilter(true);
        prepareSearchWhenIdle();
        snippetCountChanged();
    });
    // A new library opened in place of one that could not be: the empty states are back.
    connect(&m_deps.persistence, &PersistenceController::storeAvailabilityChanged, this, &ContentViewModel::navigationChanged);
    // The first list is not a change: nothing is pruned when the window opens, and a library that
    // already holds one snippet is not offered sync for it.
    refilter(false);
    m_snippetCount = qsizetype(m_allSnippets->results().size());
}

void ContentViewModel::setWindowShown(bool shown)
{
    if (shown == m_windowShown)
        return;
    m_windowShown = shown;
    if (shown) {
        prepareSearchWhenIdle();
    } else {
        // What the search keeps is as large as the library's text: a window that is closed keeps
        // none of it.
        m_search = SnippetSearchIndex();
    }
}

void ContentViewModel::prepareSearchWhenIdle(std::chrono::milliseconds delay)
{
    if (m_preparingSearch || !m_windowShown)
        return;
    m_preparingSearch = true;
    // After the window has shown (or a burst of changes has passed), in slices short enough that
    // a key is never kept waiting.
    m_deps.scheduler.after(delay, this, [this] {
        m_preparingSearch = false;
        if (m_windowShown && !m_search.prepare(m_allSnippets->results(), QDeadlineTimer(searchPreparationSlice)))
            prepareSearchWhenIdle(std::chrono::milliseconds(0));
    });
}

bool ContentViewModel::isLibraryOpen() const
{
    return !m_deps.persistence.openFailure();
}

ContentViewModel::~ContentViewModel() = default;

const std::vector<CategoryEntity*>& ContentViewModel::categories() const
{
    return m_categories->results();
}

const std::vector<SnippetEntity*>& ContentViewModel::allSnippets() const
{
    return m_allSnippets->results();
}

std::vector<SnippetEntity*> ContentViewModel::computeFiltered(CategoryEntity* category) const
{
    if (SnippetSearch::keepsEverything(m_searchText))
        return category ? category->activeSnippets() : m_allSnippets->results();
    return m_search.filter(category ? category->activeSnippets() : m_allSnippets->results(), m_searchText);
}

void ContentViewModel::refilter(bool prune)
{
    std::vector<SnippetEntity*> filtered = computeFiltered(m_selectedCategory);
    const bool changed = filtered != m_filteredSnippets;
    m_filteredSnippets = std::move(filtered);
    // The rows redraw on every store change, also when the order stayed.
    emit filteredSnippetsChanged();
    if (changed && prune)
        pruneSelection();
}

bool ContentViewModel::isEditingDirty(const SnippetEntity* snippet) const
{
    return m_editorState.isDirty() && snippet && selectedSnippet() == snippet;
}

void ContentViewModel::pruneSelection()
{
    QSet<SnippetEntity*> kept;
    // A few selected snippets are looked for in the list; a set of a list of 100,000 costs more.
    if (m_listSelection.size() <= 16) {
        for (SnippetEntity* snippet : m_listSelection) {
            if (std::find(m_filteredSnippets.begin(), m_filteredSnippets.end(), snippet) != m_filteredSnippets.end())
                kept.insert(snippet);
        }
    } else {
        const QSet<SnippetEntity*> visible(m_filteredSnippets.begin(), m_filteredSnippets.end());
        for (SnippetEntity* snippet : m_listSelection) {
            if (visible.contains(snippet))
                kept.insert(snippet);
        }
    }
    SnippetEntity* edited = selectedSnippet();
    // The snippet being edited stays while it holds unsaved edits and still exists: a search
    // that does not match it must not throw those edits away.
    if (isEditingDirty(edited) && isLive(edited))
        kept.insert(edited);
    if (kept.size() == m_listSelection.size())
        return;
    // An edited snippet that is gone for good (trashed, deleted) takes its edits with it.
    if (isEditingDirty(edited) && !kept.contains(edited))
        m_editorState.setDirty(false);
    setListSelection(kept);
}

// --- Derived values ---------------------------------------------------------------------------

SnippetEntity* ContentViewModel::selectedSnippet() const
{
    return m_listSelection.size() == 1 ? *m_listSelection.begin() : nullptr;
}

ContentViewModel::ContentPage ContentViewModel::contentPage() const
{
    if (m_showingSettings)
        return ContentPage::settingsNav;
    if (m_showingTrash)
        return ContentPage::trashList;
    return ContentPage::snippetList;
}

ManagedObject* ContentViewModel::trashDetailObject() const
{
    if (m_trashSelection.size() != 1)
        return nullptr;
    const TrashSelection item = *m_trashSelection.begin();
    if (item.kind == TrashSelection::Kind::category)
        return m_deps.viewContext.existingObject<CategoryEntity>(item.objectID);
    return m_deps.viewContext.existingObject<SnippetEntity>(item.objectID);
}

ContentViewModel::DetailPage ContentViewModel::detailPage() const
{
    if (m_showingSettings)
        return m_selectedSettingsSection ? DetailPage::settingsSection : DetailPage::settingsPlaceholder;
    if (m_showingTrash) {
        if (m_trashSelection.size() >= 2)
            return DetailPage::trashBulk;
        if (m_trashSelection.size() == 1) {
            if (!trashDetailObject())
                return DetailPage::trashPlaceholder;
            return m_trashSelection.begin()->kind == TrashSelection::Kind::category ? DetailPage::trashCategory
                                                                                   : DetailPage::trashSnippet;
        }
        return DetailPage::trashPlaceholder;
    }
    if (m_listSelection.size() >= 2)
        return DetailPage::bulkEdit;
    if (m_listSelection.size() == 1)
        return DetailPage::editor;
    return isLibraryOpen() ? DetailPage::empty : DetailPage::libraryUnopened;
}

bool ContentViewModel::isAllSnippetsHighlighted() const
{
    return !m_selectedCategory && !m_showingSettings && !m_showingTrash;
}

bool ContentViewModel::isCategoryHighlighted(const CategoryEntity* category) const
{
    return category && m_selectedCategory == category && !m_showingSettings && !m_showingTrash;
}

qsizetype ContentViewModel::liveSnippetCount(const CategoryEntity& category)
{
    // Counted, not listed: the sidebar asks for every row at every repaint.
    const auto& snippets = category.snippets();
    return std::count_if(snippets.begin(), snippets.end(), [](const SnippetEntity* s) { return !s->trashedAt(); });
}

QString ContentViewModel::deleteSnippetsTitle() const
{
    const SnippetEntity* single = selectedSnippet();
    return DeleteConfirmationText::deleteSnippetsTitle(m_listSelection.size(), single ? single->displayTitle() : QString());
}

QString ContentViewModel::deleteCategoryTitle() const
{
    return DeleteConfirmationText::deleteCategoryTitle(m_categoryToDelete != nullptr,
                                                       m_categoryToDelete ? m_categoryToDelete->name() : std::nullopt);
}

QString ContentViewModel::deleteCategoryMessage() const
{
    if (!m_categoryToDelete)
        return DeleteConfirmationText::deleteCategoryMessage(std::nullopt);
    return DeleteConfirmationText::deleteCategoryMessage(liveSnippetCount(*m_categoryToDelete));
}

// --- Writers ----------------------------------------------------------------------------------

bool ContentViewModel::guarded(std::function<void()> action)
{
    return m_guard.guardNavigation(std::move(action));
}

void ContentViewModel::guardedListChange(CategoryEntity* newCategory, std::function<void()> action)
{
    SnippetEntity* edited = selectedSnippet();
    const bool editorOnScreen = !m_showingSettings && !m_showingTrash && edited;
    if (editorOnScreen && isEditingDirty(edited)) {
        const auto target = computeFiltered(newCategory);
        if (std::find(target.begin(), target.end(), edited) != target.end()) {
            // The edited snippet stays listed and its editor stays: nothing to ask.
            action();
            return;
        }
    }
    guarded(std::move(action));
}

void ContentViewModel::setListSelection(const QSet<SnippetEntity*>& selection)
{
    if (selection == m_listSelection)
        return;
    m_listSelection = selection;
    emit listSelectionChanged();
    emit navigationChanged();
}

void ContentViewModel::setNavigation(std::function<void()> change, bool animated)
{
    CategoryEntity* categoryBefore = m_selectedCategory;
    change();
    m_lastNavigationAnimated = animated;
    emit navigationChanged();
    if (m_selectedCategory != categoryBefore)
        refilter(true);
}

void ContentViewModel::setSearchText(const QString& text)
{
    if (text == m_searchText)
        return;
    m_searchText = text;
    refilter(true);
}

bool ContentViewModel::requestListSelection(const QSet<SnippetEntity*>& selection)
{
    return guarded([this, selection] { setListSelection(selection); });
}

void ContentViewModel::navigateToSnippet(SnippetEntity* target)
{
    if (!target)
        return;
    guarded([this, target] { setListSelection({target}); });
}

void ContentViewModel::selectAllSnippets()
{
    guardedListChange(nullptr, [this] {
        setNavigation([this] {
            m_selectedCategory = nullptr;
            m_showingSettings = false;
            m_showingTrash = false;
            if (!m_trashSelection.isEmpty()) {
                m_trashSelection.clear();
                emit trashSelectionChanged();
            }
        });
    });
}

void ContentViewModel::selectCategory(CategoryEntity* category)
{
    guardedListChange(category, [this, category] {
        setNavigation([this, category] {
            m_selectedCategory = category;
            m_showingSettings = false;
            m_showingTrash = false;
            if (!m_trashSelection.isEmpty()) {
                m_trashSelection.clear();
                emit trashSelectionChanged();
            }
        });
    });
}

void ContentViewModel::showRecentlyDeleted()
{
    guarded([this] {
        setNavigation([this] {
            m_showingTrash = true;
            m_selectedCategory = nullptr;
            m_showingSettings = false;
        });
        setListSelection({});
    });
}

void ContentViewModel::toggleSettings()
{
    guarded([this] {
        setNavigation(
            [this] {
                m_showingSettings = !m_showingSettings;
                if (m_showingSettings)
                    m_selectedSettingsSection = SettingsSection::general;
            },
            true);
    });
}

void ContentViewModel::setSelectedSettingsSection(SettingsSection section)
{
    setNavigation([this, section] { m_selectedSettingsSection = section; });
}

void ContentViewModel::openSettingsPanelReceived()
{
    guarded([this] {
        setNavigation([this] {
            m_showingSettings = true;
            m_selectedSettingsSection = SettingsSection::general;
        });
    });
}

void ContentViewModel::showBackupSettings()
{
    guarded([this] {
        setNavigation([this] {
            m_showingSettings = true;
            m_selectedSettingsSection = SettingsSection::backupSync;
        });
    });
}

LibraryPage ContentViewModel::page() const
{
    LibraryPage page;
    if (m_showingSettings)
        page.settingsSection = m_selectedSettingsSection.value_or(SettingsSection::general);
    page.showingTrash = m_showingTrash;
    if (m_selectedCategory)
        page.category = m_selectedCategory->id();
    for (const SnippetEntity* snippet : m_listSelection) {
        if (snippet->id())
            page.selectedSnippets.append(*snippet->id());
    }
    return page;
}

void ContentViewModel::showPage(const LibraryPage& page)
{
    CategoryEntity* category = nullptr;
    for (CategoryEntity* candidate : categories()) {
        if (page.category && !page.showingTrash && candidate->id() == page.category)
            category = candidate;
    }
    setNavigation([this, &page, category] {
        m_showingSettings = page.settingsSection.has_value();
        if (page.settingsSection)
            m_selectedSettingsSection = *page.settingsSection;
        m_showingTrash = page.showingTrash;
        m_selectedCategory = category;
    });
    QSet<SnippetEntity*> selection;
    if (!page.showingTrash) {
        for (SnippetEntity* snippet : m_filteredSnippets) {
            if (snippet->id() && page.selectedSnippets.contains(*snippet->id()))
                selection.insert(snippet);
        }
    }
    setListSelection(selection);
}

void ContentViewModel::snippetCountChanged()
{
    const auto count = qsizetype(m_allSnippets->results().size());
    if (count == m_snippetCount)
        return;
    m_snippetCount = count;
    firstSnippetSyncPrompt(count);
}

void ContentViewModel::firstSnippetSyncPrompt(qsizetype count)
{
    if (count != 1)
        return;
    if (m_deps.preferences.value(LibraryKeys::hasShownSyncPrompt))
        return;
    if (m_deps.preferences.value(StoreKeys::iCloudSyncEnabled))
        return;
    // Stored before the delay, so that a count that changes again meanwhile schedules nothing more.
    m_deps.preferences.write(LibraryKeys::hasShownSyncPrompt, true);
    m_deps.scheduler.after(syncPromptDelay, this, [this] {
        m_showingSyncOnboarding = true;
        emit presentationChanged();
    });
}

void ContentViewModel::dismissSyncOnboarding()
{
    if (!m_showingSyncOnboarding)
        return;
    m_showingSyncOnboarding = false;
    emit presentationChanged();
}

void ContentViewModel::guardRelaunch(std::function<void()> relaunch)
{
    // After "Save" the guard runs it only once the edits are stored.
    guarded(std::move(relaunch));
}

void ContentViewModel::newCategory()
{
    // Until a library is open there is nowhere to keep what the sheets would create.
    if (!isLibraryOpen())
        return;
    m_editingCategory = nullptr;
    m_showingCategoryEditor = true;
    emit presentationChanged();
}

void ContentViewModel::editCategory(CategoryEntity* category)
{
    m_editingCategory = category;
    m_showingCategoryEditor = true;
    emit presentationChanged();
}

void ContentViewModel::categoryEditorDone()
{
    m_editingCategory = nullptr;
}

void ContentViewModel::dismissCategoryEditor()
{
    if (!m_showingCategoryEditor)
        return;
    m_showingCategoryEditor = false;
    emit presentationChanged();
}

void ContentViewModel::requestDeleteCategory(CategoryEntity* category)
{
    m_categoryToDelete = category;
    m_showingCategoryDeleteConfirm = true;
    emit presentationChanged();
}

void ContentViewModel::confirmDeleteCategory()
{
    m_showingCategoryDeleteConfirm = false;
    CategoryEntity* category = m_categoryToDelete;
    if (category) {
        if (m_selectedCategory == category)
            setNavigation([this] { m_selectedCategory = nullptr; });
        const auto doomed = category->activeSnippets();
        SnippetEntity* edited = selectedSnippet();
        const bool editsGoWithIt = isEditingDirty(edited) && std::find(doomed.begin(), doomed.end(), edited) != doomed.end();
        m_deps.persistence.trashCategory(category);
        if (editsGoWithIt)
            m_editorState.setDirty(false);
        m_categoryToDelete = nullptr;
    }
    emit presentationChanged();
}

void ContentViewModel::cancelDeleteCategory()
{
    m_showingCategoryDeleteConfirm = false;
    m_categoryToDelete = nullptr;
    emit presentationChanged();
}

void ContentViewModel::showNewSnippet()
{
    if (!isLibraryOpen())
        return;
    m_showingNewSnippet = true;
    emit presentationChanged();
}

void ContentViewModel::dismissNewSnippet()
{
    if (!m_showingNewSnippet)
        return;
    m_showingNewSnippet = false;
    emit presentationChanged();
}

void ContentViewModel::snippetCreated(SnippetEntity* snippet)
{
    guarded([this, snippet] {
        setNavigation([this] { m_showingSettings = false; });
        setListSelection({snippet});
    });
}

void ContentViewModel::newSheetNavigateTo(SnippetEntity* snippet)
{
    dismissNewSnippet();
    guarded([this, snippet] {
        setNavigation([this] { m_showingSettings = false; });
        setListSelection({snippet});
    });
}

void ContentViewModel::requestDeleteSelected()
{
    if (m_listSelection.isEmpty())
        return;
    m_showingDeleteSnippetsConfirm = true;
    emit presentationChanged();
}

void ContentViewModel::trashSelectedSnippets()
{
    m_showingDeleteSnippetsConfirm = false;
    const std::vector<SnippetEntity*> doomed(m_listSelection.begin(), m_listSelection.end());
    const bool editsGoWithIt = isEditingDirty(selectedSnippet());
    if (!doomed.empty())
        m_deps.persistence.trashSnippets(doomed);
    if (editsGoWithIt)
        m_editorState.setDirty(false);
    setListSelection({});
    emit presentationChanged();
}

void ContentViewModel::cancelDeleteSnippets()
{
    m_showingDeleteSnippetsConfirm = false;
    emit presentationChanged();
}

void ContentViewModel::trashEditedSnippet(SnippetEntity* snippet)
{
    if (snippet) {
        snippet->setTrashedAt(m_deps.clock.now());
        m_deps.persistence.save();
    }
    // The edits belonged to a snippet that is now in the trash: nothing is left to ask about.
    m_editorState.setDirty(false);
    setListSelection({});
}

void ContentViewModel::bulkEditDone()
{
    setListSelection({});
}

void ContentViewModel::setTrashSelection(const QSet<TrashSelection>& selection)
{
    if (selection == m_trashSelection)
        return;
    m_trashSelection = selection;
    emit trashSelectionChanged();
    emit navigationChanged();
}

void ContentViewModel::trashBulkDone()
{
    setTrashSelection({});
}

bool ContentViewModel::guardQuit(std::function<void()> quit)
{
    return guarded(std::move(quit));
}

} // namespace quillmark
