#include "LibraryFixture.h"

#include "Library/ContentViewModel.h"
#include "Library/LibraryKeys.h"
#include "Store/StoreKeys.h"
#include "Store/ViewContext.h"

#include <gtest/gtest.h>

using namespace quillmark;
using namespace quillmark::test;
using Detail = ContentViewModel::DetailPage;
using Content = ContentViewModel::ContentPage;
using namespace std::chrono_literals;

namespace {

std::vector<QString> titles(const std::vector<SnippetEntity*>& snippets)
{
    std::vector<QString> result;
    for (const SnippetEntity* s : snippets)
        result.push_back(s->displayTitle());
    return result;
}

} // namespace

TEST(ContentViewModel, detailColumnFollowsModeSelectionAndLookup)
{
    LibraryFixture f;
    CategoryEntity* work = f.category(QStringLiteral("Work"));
    SnippetEntity* a = f.snippet(QStringLiteral("A"));
    SnippetEntity* b = f.snippet(QStringLiteral("B"));
    SnippetEntity* gone = f.snippet(QStringLiteral("Gone"));
    f.persistence->trashSnippets({a});
    f.persistence->trashCategory(work);
    const ObjectID goneID = gone->objectID();
    f.context().deleteObject(gone);
    f.persistence->save();
    f.settle();

    struct Case {
        const char* name;
        bool settings;
        bool trash;
        QSet<SnippetEntity*> selection;
        QSet<TrashSelection> trashSelection;
        Detail expected;
    };
    const Case cases[] = {
        {"nothing selected", false, false, {}, {}, Detail::empty},
        {"one snippet", false, false, {b}, {}, Detail::editor},
        {"two snippets", false, false, {a, b}, {}, Detail::bulkEdit},
        {"settings win over a selection", true, false, {b}, {}, Detail::settingsSection},
        {"settings win over the trash", true, true, {}, {TrashSelection::snippet(a->objectID())}, Detail::settingsSection},
        {"trash, nothing selected", false, true, {}, {}, Detail::trashPlaceholder},
        {"trash, one snippet found", false, true, {}, {TrashSelection::snippet(a->objectID())}, Detail::trashSnippet},
        {"trash, one category found", false, true, {}, {TrashSelection::category(work->objectID())}, Detail::trashCategory},
        {"trash, item deleted for good", false, true, {}, {TrashSelection::snippet(goneID)}, Detail::trashPlaceholder},
        {"trash, kind names the other entity", false, true, {}, {TrashSelection::category(a->objectID())}, Detail::trashPlaceholder},
        {"trash, two items", false, true, {}, {TrashSelection::snippet(a->objectID()), TrashSelection::category(work->objectID())}, Detail::trashBulk},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        f.reopenViewModel();
        ContentViewModel& vm = *f.vm;
        vm.requestListSelection(c.selection);
        if (c.trash) {
            vm.showRecentlyDeleted();
            vm.setTrashSelection(c.trashSelection);
        }
        if (c.settings)
            vm.toggleSettings();
        EXPECT_EQ(vm.detailPage(), c.expected);
        EXPECT_EQ(vm.contentPage(), c.settings ? Content::settingsNav : c.trash ? Content::trashList : Content::snippetList);
    }
}

TEST(ContentViewModel, searchKeepsMatchesInTheBaseOrderOfEachMode)
{
    LibraryFixture f;
    CategoryEntity* work = f.category(QStringLiteral("Work"));
    SnippetEntity* mail = f.snippet(QStringLiteral("Mail Signature"), QStringLiteral(";sig"), QStringLiteral("Best regards"), work);
    SnippetEntity* addr = f.snippet(std::nullopt, QStringLiteral(";ADDR"), QStringLiteral("221b Baker  Street"), work);
    SnippetEntity* rich = f.snippet(QStringLiteral("Rich"), QStringLiteral(";r"));
    SnippetEntity* bare = f.snippet(std::nullopt);
    Q_UNUSED(bare);
    // A rich body: the search sees its words, never the RTF markup around them.
    rich->setExpandedText(QStringLiteral("Bold words here"));
    rich->setExpandedTextRTF(QByteArray("{\\rtf1\\ansi {\\b Bold} words here}"));
    rich->setIsRichText(true);
    // Editing "mail" last moves it to the top of All Snippets, not of its category.
    f.clock.advance(60'000);
    mail->setUpdatedAt(f.clock.now());
    f.persistence->save();
    f.settle();
    ContentViewModel& vm = *f.vm;

    struct Case {
        const char* name;
        CategoryEntity* category;
        QString search;
        std::vector<SnippetEntity*> expected;
    };
    const Case cases[] = {
        {"all snippets, newest edit first", nullptr, {}, {mail, bare, rich, addr}},
        {"a category, newest creation first", work, {}, {addr, mail}},
        {"capitals find small letters", nullptr, QStringLiteral("SIGNATURE"), {mail}},
        {"small letters find capitals", nullptr, QStringLiteral("addr"), {addr}},
        {"the body is searched", work, QStringLiteral("regards"), {mail}},
        {"a run of spaces is searched as typed", nullptr, QStringLiteral("  "), {addr}},
        {"a rich body is found by its plain text", nullptr, QStringLiteral("bold words"), {rich}},
        {"RTF markup is not searched", nullptr, QStringLiteral("rtf1"), {}},
        {"category names are not searched", nullptr, QStringLiteral("work"), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.category)
            vm.selectCategory(c.category);
        else
            vm.selectAllSnippets();
        vm.setSearchText(c.search);
        EXPECT_EQ(titles(vm.filteredSnippets()), titles(c.expected));
    }
}

TEST(ContentViewModel, pruningDropsSelectedSnippetsThatLeaveTheList)
{
    LibraryFixture f;
    CategoryEntity* work = f.category(QStringLiteral("Work"));
    SnippetEntity* a = f.snippet(QStringLiteral("alpha"), {}, {}, work);
    SnippetEntity* b = f.snippet(QStringLiteral("beta"));
    f.settle();
    ContentViewModel& vm = *f.vm;

    vm.requestListSelection({a, b});
    EXPECT_EQ(vm.detailPage(), Detail::bulkEdit);
    vm.setSearchText(QStringLiteral("alp"));
    EXPECT_EQ(vm.listSelection(), (QSet<SnippetEntity*>{a})) << "the remaining one opens in the editor";
    EXPECT_EQ(vm.detailPage(), Detail::editor);

    vm.setSearchText(QString());
    vm.requestListSelection({a, b});
    vm.selectCategory(work); // unguarded when clean; the pruning follows the new list
    EXPECT_EQ(vm.listSelection(), (QSet<SnippetEntity*>{a}));

    // A snippet created while the selection is already filtered does not disturb it.
    vm.selectAllSnippets();
    f.snippet(QStringLiteral("gamma"));
    f.settle();
    EXPECT_EQ(vm.listSelection(), (QSet<SnippetEntity*>{a}));

    // A selected snippet moved to the trash elsewhere leaves the selection.
    f.persistence->trashSnippets({a});
    f.settle();
    EXPECT_TRUE(vm.listSelection().isEmpty());
    EXPECT_EQ(vm.detailPage(), Detail::empty);
}

TEST(ContentViewModel, theDirtyEditedSnippetSurvivesASearchButNotItsDeletion)
{
    LibraryFixture f;
    CategoryEntity* work = f.category(QStringLiteral("Work"));
    SnippetEntity* a = f.snippet(QStringLiteral("alpha"), {}, {}, work);
    f.snippet(QStringLiteral("beta"));
    f.settle();
    ContentViewModel& vm = *f.vm;
    vm.requestListSelection({a});
    FakeEditor editor(vm.editorState());
    editor.edit();

    vm.setSearchText(QStringLiteral("beta"));
    EXPECT_EQ(vm.listSelection(), (QSet<SnippetEntity*>{a})) << "unsaved edits are never dropped by a search";
    EXPECT_EQ(vm.detailPage(), Detail::editor);
    vm.setSearchText(QString());

    // Deleting its category (confirmed by the user) takes the snippet and its edits to the trash.
    vm.requestDeleteCategory(work);
    vm.confirmDeleteCategory();
    f.settle();
    EXPECT_TRUE(a->trashedAt().has_value());
    EXPECT_TRUE(vm.listSelection().isEmpty());
    EXPECT_FALSE(vm.editorState().isDirty()) << "no question is left about a trashed snippet";
}

TEST(ContentViewModel, guardedNavigationsOverDirtyAndEachAnswer)
{
    struct Navigation {
        const char* name;
        std::function<void(LibraryFixture&)> act;
        std::function<bool(LibraryFixture&)> tookEffect;
    };
    // Each runs with snippet "a" open in the editor (single selection) and "b" elsewhere.
    auto a = [](LibraryFixture& f) { return f.vm->filteredSnippets().back(); };
    auto b = [](LibraryFixture& f) { return f.vm->filteredSnippets().front(); };
    static bool quitRan = false;
    static bool relaunchRan = false;
    const Navigation navigations[] = {
        {"list click", [&](LibraryFixture& f) { f.vm->requestListSelection({b(f)}); },
         [&](LibraryFixture& f) { return f.vm->selectedSnippet() == b(f); }},
        {"shift-click", [&](LibraryFixture& f) { f.vm->requestListSelection({a(f), b(f)}); },
         [](LibraryFixture& f) { return f.vm->detailPage() == Detail::bulkEdit; }},
        {"go to snippet", [&](LibraryFixture& f) { f.vm->navigateToSnippet(b(f)); },
         [&](LibraryFixture& f) { return f.vm->selectedSnippet() == b(f); }},
        {"settings button", [](LibraryFixture& f) { f.vm->toggleSettings(); },
         [](LibraryFixture& f) { return f.vm->showingSettings() && f.vm->selectedSettingsSection() == SettingsSection::general; }},
        {"open-settings notification", [](LibraryFixture& f) { f.vm->openSettingsPanelReceived(); },
         [](LibraryFixture& f) { return f.vm->showingSettings(); }},
        {"sync sheet's backup choice", [](LibraryFixture& f) { f.vm->showBackupSettings(); },
         [](LibraryFixture& f) { return f.vm->showingSettings() && f.vm->selectedSettingsSection() == SettingsSection::backupSync; }},
        {"recently deleted", [](LibraryFixture& f) { f.vm->showRecentlyDeleted(); },
         [](LibraryFixture& f) { return f.vm->showingTrash() && f.vm->listSelection().isEmpty(); }},
        {"a category that does not hold the snippet",
         [](LibraryFixture& f) { f.vm->selectCategory(f.vm->categories().front()); },
         [](LibraryFixture& f) { return f.vm->selectedCategory() != nullptr; }},
        {"snippet created in the sheet", [&](LibraryFixture& f) { f.vm->snippetCreated(b(f)); },
         [&](LibraryFixture& f) { return f.vm->selectedSnippet() == b(f); }},
        {"quit", [](LibraryFixture& f) { f.vm->guardQuit([] { quitRan = true; }); }, [](LibraryFixture&) { return quitRan; }},
        {"the sync offer's relaunch", [](LibraryFixture& f) { f.vm->guardRelaunch([] { relaunchRan = true; }); },
         [](LibraryFixture&) { return relaunchRan; }},
    };
    enum class Answer { none, save, discard, cancel };
    struct Outcome {
        Answer answer;
        bool dirty;
        bool asks;
        bool takesEffect;
        int saves;
        bool dirtyAfter;
    };
    const Outcome outcomes[] = {
        {Answer::none, false, false, true, 0, false},
        {Answer::save, true, true, true, 1, false},
        {Answer::discard, true, true, true, 0, false},
        {Answer::cancel, true, true, false, 0, true},
    };
    for (const Navigation& nav : navigations) {
        for (const Outcome& o : outcomes) {
            SCOPED_TRACE(testing::Message() << nav.name << " / answer " << int(o.answer));
            quitRan = false;
            relaunchRan = false;
            LibraryFixture f;
            f.category(QStringLiteral("Empty"));
            f.snippet(QStringLiteral("a"));
            f.snippet(QStringLiteral("b"));
            f.settle();
            f.vm->requestListSelection({a(f)});
            FakeEditor editor(f.vm->editorState());
            if (o.dirty)
                editor.edit();

            nav.act(f);
            EXPECT_EQ(f.vm->showingUnsavedAlert(), o.asks);
            if (o.asks) {
                EXPECT_FALSE(nav.tookEffect(f)) << "held back while asking";
                EXPECT_EQ(f.vm->selectedSnippet(), a(f)) << "the list keeps its old selection";
            }
            switch (o.answer) {
            case Answer::save:
                f.vm->unsavedAlertSave();
                break;
            case Answer::discard:
                f.vm->unsavedAlertDiscard();
                break;
            case Answer::cancel:
                f.vm->unsavedAlertCancel();
                break;
            case Answer::none:
                break;
            }
            EXPECT_FALSE(f.vm->showingUnsavedAlert());
            EXPECT_EQ(nav.tookEffect(f), o.takesEffect);
            EXPECT_EQ(editor.saves, o.saves);
            EXPECT_EQ(f.vm->editorState().isDirty(), o.dirtyAfter);
        }
    }
}

TEST(ContentViewModel, listChangesThatKeepTheEditedSnippetDoNotAsk)
{
    LibraryFixture f;
    CategoryEntity* work = f.category(QStringLiteral("Work"));
    SnippetEntity* a = f.snippet(QStringLiteral("a"), {}, {}, work);
    f.settle();
    ContentViewModel& vm = *f.vm;
    vm.requestListSelection({a});
    FakeEditor editor(vm.editorState());
    editor.edit();

    vm.selectCategory(work);
    EXPECT_FALSE(vm.showingUnsavedAlert());
    EXPECT_EQ(vm.selectedCategory(), work);
    vm.selectAllSnippets();
    EXPECT_FALSE(vm.showingUnsavedAlert());
    EXPECT_EQ(vm.selectedSnippet(), a);
    EXPECT_TRUE(vm.editorState().isDirty());
}

TEST(ContentViewModel, settingsButtonReturnsToWhatWasShownBefore)
{
    LibraryFixture f;
    SnippetEntity* a = f.snippet(QStringLiteral("a"));
    f.persistence->trashSnippets({a});
    f.settle();
    ContentViewModel& vm = *f.vm;
    vm.showRecentlyDeleted();
    vm.setTrashSelection({TrashSelection::snippet(a->objectID())});
    vm.setSelectedSettingsSection(SettingsSection::sound);

    vm.toggleSettings();
    EXPECT_EQ(vm.selectedSettingsSection(), SettingsSection::general) << "always opens at General";
    EXPECT_FALSE(vm.isTrashHighlighted()) << "the settings are what is shown";
    EXPECT_TRUE(vm.lastNavigationAnimated());
    vm.toggleSettings();
    EXPECT_EQ(vm.contentPage(), Content::trashList);
    EXPECT_EQ(vm.detailPage(), Detail::trashSnippet);

    vm.openSettingsPanelReceived();
    EXPECT_FALSE(vm.lastNavigationAnimated());
    vm.showRecentlyDeleted();
    EXPECT_FALSE(vm.showingSettings());
}

TEST(ContentViewModel, sidebarHighlightsAndCounts)
{
    LibraryFixture f;
    CategoryEntity* work = f.category(QStringLiteral("Work"));
    CategoryEntity* home = f.category(QStringLiteral("Home"));
    f.snippet(QStringLiteral("1"), {}, {}, work);
    SnippetEntity* trashed = f.snippet(QStringLiteral("2"), {}, {}, work);
    SnippetEntity* onlyHome = f.snippet(QStringLiteral("3"), {}, {}, home);
    f.persistence->trashSnippets({trashed, onlyHome});
    f.settle();
    ContentViewModel& vm = *f.vm;

    EXPECT_EQ(ContentViewModel::liveSnippetCount(*work), 1) << "snippets in the trash are not counted";
    EXPECT_EQ(ContentViewModel::liveSnippetCount(*home), 0);
    EXPECT_EQ(vm.categories(), (std::vector<CategoryEntity*>{work, home})) << "by sortOrder";

    struct Case {
        const char* name;
        std::function<void()> act;
        bool all, work, home, trash;
    };
    const Case cases[] = {
        {"start", [] {}, true, false, false, false},
        {"a category", [&] { vm.selectCategory(work); }, false, true, false, false},
        {"settings over it", [&] { vm.toggleSettings(); }, false, false, false, false},
        {"recently deleted", [&] { vm.showRecentlyDeleted(); }, false, false, false, true},
        {"settings over the trash", [&] { vm.toggleSettings(); }, false, false, false, false},
        {"the trash again", [&] { vm.toggleSettings(); }, false, false, false, true},
        {"settings from the tray over it", [&] { vm.openSettingsPanelReceived(); }, false, false, false, false},
        {"all snippets", [&] { vm.selectAllSnippets(); }, true, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.act();
        EXPECT_EQ(vm.isAllSnippetsHighlighted(), c.all);
        EXPECT_EQ(vm.isCategoryHighlighted(work), c.work);
        EXPECT_EQ(vm.isCategoryHighlighted(home), c.home);
        EXPECT_EQ(vm.isTrashHighlighted(), c.trash);
    }
}

TEST(ContentViewModel, deleteConfirmationTextsFollowTheSelection)
{
    LibraryFixture f;
    CategoryEntity* one = f.category(QStringLiteral("One"));
    CategoryEntity* two = f.category(std::nullopt);
    CategoryEntity* emptied = f.category(QStringLiteral("Emptied"));
    SnippetEntity* titled = f.snippet(QStringLiteral("Signature"), {}, {}, one);
    SnippetEntity* bodyOnly = f.snippet(std::nullopt, {}, QStringLiteral("Dear Sir or Madam, thank you for your letter of"), two);
    SnippetEntity* blank = f.snippet(QStringLiteral(""), {}, QStringLiteral(""), two);
    SnippetEntity* trashed = f.snippet(QStringLiteral("t"), {}, {}, emptied);
    f.persistence->trashSnippets({trashed});
    f.settle();
    ContentViewModel& vm = *f.vm;

    struct SnippetsCase {
        QSet<SnippetEntity*> selection;
        QString title;
    };
    const SnippetsCase snippetCases[] = {
        {{titled}, "Delete \"Signature\"?"},
        {{bodyOnly}, "Delete \"Dear Sir or Madam, thank you for your le\"?"},
        {{blank}, "Delete \"Untitled Snippet\"?"},
        {{titled, bodyOnly, blank}, "Delete 3 snippets?"},
    };
    for (const SnippetsCase& c : snippetCases) {
        vm.requestListSelection(c.selection);
        EXPECT_EQ(vm.deleteSnippetsTitle(), c.title);
    }

    struct CategoryCase {
        CategoryEntity* category;
        QString title;
        QString message;
    };
    const CategoryCase categoryCases[] = {
        {one, "Delete \"One\"?", "This will also delete 1 snippet in this category. Deleted items stay in Recently Deleted for 30 days and can be restored from there."},
        {two, "Delete \"Unnamed\"?", "This will also delete 2 snippets in this category. Deleted items stay in Recently Deleted for 30 days and can be restored from there."},
        {emptied, "Delete \"Emptied\"?", "This category is empty. Deleted items stay in Recently Deleted for 30 days and can be restored from there."},
    };
    for (const CategoryCase& c : categoryCases) {
        vm.requestDeleteCategory(c.category);
        EXPECT_TRUE(vm.showingCategoryDeleteConfirm());
        EXPECT_EQ(vm.deleteCategoryTitle(), c.title);
        EXPECT_EQ(vm.deleteCategoryMessage(), c.message);
        vm.cancelDeleteCategory();
        EXPECT_EQ(vm.categoryToDelete(), nullptr);
    }
    EXPECT_EQ(vm.deleteCategoryTitle(), "Delete \"\"?");
}

TEST(ContentViewModel, deleteFlowsMoveToTheTrashAndClearWhatTheySay)
{
    LibraryFixture f;
    CategoryEntity* work = f.category(QStringLiteral("Work"));
    CategoryEntity* other = f.category(QStringLiteral("Other"));
    SnippetEntity* a = f.snippet(QStringLiteral("a"), {}, {}, work);
    SnippetEntity* b = f.snippet(QStringLiteral("b"));
    SnippetEntity* c = f.snippet(QStringLiteral("c"));
    SnippetEntity* d = f.snippet(QStringLiteral("d"), {}, {}, other);
    f.settle();
    ContentViewModel& vm = *f.vm;

    // The list's Delete command with nothing selected asks nothing.
    vm.requestDeleteSelected();
    EXPECT_FALSE(vm.showingDeleteSnippetsConfirm());

    // Cancel keeps the selection; Delete trashes all with one timestamp and empties it.
    vm.requestListSelection({b, c});
    vm.requestDeleteSelected();
    EXPECT_TRUE(vm.showingDeleteSnippetsConfirm());
    vm.cancelDeleteSnippets();
    EXPECT_EQ(vm.listSelection().size(), 2);
    vm.requestDeleteSelected();
    f.clock.advance(5000);
    vm.trashSelectedSnippets();
    EXPECT_FALSE(vm.showingDeleteSnippetsConfirm());
    EXPECT_TRUE(vm.listSelection().isEmpty());
    ASSERT_TRUE(b->trashedAt() && c->trashedAt());
    EXPECT_EQ(*b->trashedAt(), *c->trashedAt());
    EXPECT_FALSE(f.context().hasChanges()) << "saved";

    // The editor's own delete: trashed now, saved, selection emptied, nothing left to ask.
    vm.requestListSelection({d});
    FakeEditor editor(vm.editorState());
    editor.edit();
    vm.trashEditedSnippet(d);
    EXPECT_EQ(d->trashedAt(), f.clock.now());
    EXPECT_FALSE(f.context().hasChanges());
    EXPECT_TRUE(vm.listSelection().isEmpty());
    EXPECT_FALSE(vm.editorState().isDirty());
    EXPECT_EQ(vm.detailPage(), Detail::empty);

    // Deleting the category on screen shows all snippets; deleting another leaves the choice.
    vm.selectCategory(work);
    vm.requestDeleteCategory(other);
    vm.confirmDeleteCategory();
    EXPECT_EQ(vm.selectedCategory(), work);
    vm.requestDeleteCategory(work);
    vm.confirmDeleteCategory();
    EXPECT_EQ(vm.selectedCategory(), nullptr);
    EXPECT_EQ(vm.categoryToDelete(), nullptr);
    EXPECT_TRUE(a->trashedAt().has_value());
    f.settle();
    EXPECT_TRUE(vm.categories().empty());
}

TEST(ContentViewModel, newSnippetSheetCallbacksSelectAndLeaveSettings)
{
    LibraryFixture f;
    CategoryEntity* work = f.category(QStringLiteral("Work"));
    SnippetEntity* a = f.snippet(QStringLiteral("a"), {}, {}, work);
    f.settle();
    ContentViewModel& vm = *f.vm;

    vm.selectCategory(work);
    vm.showNewSnippet();
    EXPECT_TRUE(vm.showingNewSnippet());
    vm.openSettingsPanelReceived();
    vm.snippetCreated(a);
    EXPECT_FALSE(vm.showingSettings()) << "the new snippet's editor is shown";
    EXPECT_EQ(vm.selectedSnippet(), a);

    vm.newSheetNavigateTo(a);
    EXPECT_FALSE(vm.showingNewSnippet());

    vm.editCategory(work);
    EXPECT_TRUE(vm.showingCategoryEditor());
    EXPECT_EQ(vm.editingCategory(), work);
    vm.categoryEditorDone();
    EXPECT_EQ(vm.editingCategory(), nullptr);
    vm.newCategory();
    EXPECT_EQ(vm.editingCategory(), nullptr);
}

TEST(ContentViewModel, aRelaunchNeverDropsEditsWhoseSaveFailed)
{
    LibraryFixture f;
    f.snippet(QStringLiteral("a"));
    f.settle();
    ContentViewModel& vm = *f.vm;
    vm.requestListSelection({vm.filteredSnippets().front()});

    // An editor whose save does not go through: it stays dirty, as the real one does.
    auto editor = std::make_unique<QObject>();
    int attempts = 0;
    vm.editorState().setSaveAction(editor.get(), [&] { ++attempts; });
    vm.editorState().setDirty(true);
    int relaunches = 0;
    vm.guardRelaunch([&] { ++relaunches; });
    ASSERT_TRUE(vm.showingUnsavedAlert());
    vm.unsavedAlertSave();
    EXPECT_EQ(attempts, 1);
    EXPECT_EQ(relaunches, 0) << "the edits are still only in the editor";
    EXPECT_TRUE(vm.editorState().isDirty());

    // Flags left by an editor that is gone stand for nothing a relaunch could lose.
    editor.reset();
    vm.guardRelaunch([&] { ++relaunches; });
    ASSERT_TRUE(vm.showingUnsavedAlert());
    vm.unsavedAlertSave();
    EXPECT_EQ(relaunches, 1);
}

TEST(ContentViewModel, theSyncOfferFollowsTheFirstSnippetOnly)
{
    struct Case {
        const char* name;
        int liveAtOpen;
        int trashedAtOpen;
        bool syncOn;
        bool shownBefore;
        std::function<void(LibraryFixture&)> change;
        bool offers;
    };
    const auto add = [](int count) {
        return [count](LibraryFixture& f) {
            for (int i = 0; i < count; ++i)
                f.snippet(QStringLiteral("new %1").arg(i));
        };
    };
    const Case cases[] = {
        {"a first snippet in an empty library", 0, 0, false, false, add(1), true},
        {"two snippets at once", 0, 0, false, false, add(2), false},
        {"a library that already held one when the window opened", 1, 0, false, false,
         [](LibraryFixture& f) {
             SnippetEntity* only = f.vm->allSnippets().front();
             only->setTitle(QStringLiteral("renamed"));
             f.persistence->save();
         },
         false},
        {"two shrinking to one", 2, 0, false, false,
         [](LibraryFixture& f) { f.persistence->trashSnippets({f.vm->allSnippets().front()}); }, true},
        {"one restored from the trash", 0, 1, false, false,
         [](LibraryFixture& f) { f.persistence->restoreSnippet(f.persistence->fetchAllSnippets().front()); }, true},
        {"sync already on", 0, 0, true, false, add(1), false},
        {"offered before", 0, 0, false, true, add(1), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LibraryFixture f;
        // The library as it was before the window opened: no window watched it being filled.
        f.vm.reset();
        f.defaults->remove(LibraryKeys::hasShownSyncPrompt.key);
        for (int i = 0; i < c.liveAtOpen; ++i)
            f.snippet(QStringLiteral("live %1").arg(i));
        for (int i = 0; i < c.trashedAtOpen; ++i)
            f.persistence->trashSnippets({f.snippet(QStringLiteral("trashed %1").arg(i))});
        f.preferences->write(StoreKeys::iCloudSyncEnabled, c.syncOn);
        if (c.shownBefore)
            f.preferences->write(LibraryKeys::hasShownSyncPrompt, true);
        f.settle();
        f.reopenViewModel();

        c.change(f);
        f.settle();
        EXPECT_EQ(f.preferences->value(LibraryKeys::hasShownSyncPrompt), c.offers || c.shownBefore)
            << "stored as soon as it is scheduled, and only then";
        f.scheduler.advance(ContentViewModel::syncPromptDelay);
        EXPECT_EQ(f.vm->showingSyncOnboarding(), c.offers);
    }
}

TEST(ContentViewModel, theSyncOfferComesOnceAfterSixTenthsOfASecond)
{
    LibraryFixture f;
    ContentViewModel& vm = *f.vm;
    int presentations = 0;
    QObject::connect(&vm, &ContentViewModel::presentationChanged, [&] { presentations += vm.showingSyncOnboarding() ? 1 : 0; });

    SnippetEntity* first = f.snippet(QStringLiteral("first"));
    f.settle();
    EXPECT_TRUE(f.preferences->value(LibraryKeys::hasShownSyncPrompt));
    // The count goes to two and back to one before the offer shows: nothing more is scheduled.
    SnippetEntity* second = f.snippet(QStringLiteral("second"));
    f.settle();
    f.persistence->trashSnippets({second});
    f.settle();
    f.scheduler.advance(599ms);
    EXPECT_FALSE(vm.showingSyncOnboarding());
    f.scheduler.advance(1ms);
    EXPECT_TRUE(vm.showingSyncOnboarding());
    EXPECT_EQ(presentations, 1);
    vm.dismissSyncOnboarding();
    EXPECT_FALSE(vm.showingSyncOnboarding());

    // Emptied and started again: never offered a second time.
    f.persistence->trashSnippets({first});
    f.settle();
    f.snippet(QStringLiteral("again"));
    f.settle();
    f.scheduler.advance(10s);
    EXPECT_FALSE(vm.showingSyncOnboarding());
    EXPECT_EQ(presentations, 1);
}

TEST(ContentViewModel, aFirstSnippetMadeWhileSyncWasOnLeavesTheOfferForLater)
{
    LibraryFixture f;
    f.preferences->write(StoreKeys::iCloudSyncEnabled, true);
    SnippetEntity* synced = f.snippet(QStringLiteral("synced"));
    f.settle();
    f.scheduler.advance(10s);
    EXPECT_FALSE(f.vm->showingSyncOnboarding());
    EXPECT_FALSE(f.preferences->stored(LibraryKeys::hasShownSyncPrompt).has_value());

    f.preferences->write(StoreKeys::iCloudSyncEnabled, false);
    f.persistence->trashSnippets({synced});
    f.settle();
    f.snippet(QStringLiteral("local"));
    f.settle();
    f.scheduler.advance(ContentViewModel::syncPromptDelay);
    EXPECT_TRUE(f.vm->showingSyncOnboarding());
}
