#include "LibraryWindowFixture.h"

#include "Library/ContentViewModel.h"
#include "Library/LibraryKeys.h"
#include "Library/SidebarModel.h"
#include "Library/SidebarView.h"
#include "Library/SnippetListModel.h"
#include "Library/SnippetListView.h"
#include "Settings/SettingsNavView.h"
#include "Store/CloudEvent.h"
#include "Widgets/BusyIndicator.h"
#include "Widgets/EmptyStateView.h"
#include "Widgets/NavigationRowDelegate.h"
#include "support/LayoutChecks.h"
#include "support/TestEnvironment.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QPointer>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QPushButton>
#include <QSplitter>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <QToolTip>
#include <QHelpEvent>

#include <gtest/gtest.h>

using namespace quillmark;
using namespace quillmark::test;

namespace {

void clickRow(QListView* list, int row, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    const QRect rect = list->visualRect(list->model()->index(row, 0));
    ASSERT_TRUE(rect.isValid());
    QTest::mouseClick(list->viewport(), Qt::LeftButton, modifiers, rect.center());
}

// The buttons by role: the desktop's button box arranges them in its own order.
QStringList buttonTexts(QMessageBox* box)
{
    QStringList texts;
    for (QAbstractButton* button : box->buttons()) {
        QString text = button->text();
        if (box->buttonRole(button) == QMessageBox::DestructiveRole)
            text += QStringLiteral(" (destructive)");
        if (button == box->escapeButton())
            text += QStringLiteral(" (escape)");
        texts << text;
    }
    texts.sort();
    return texts;
}

void setSyncing(PersistenceController& persistence, bool syncing)
{
    CloudEvent event;
    event.type = CloudEvent::import;
    if (!syncing)
        event.endDate = QDateTime::currentDateTimeUtc();
    persistence.handleCloudKitEvent({{CloudEvent::userInfoKey, QVariant::fromValue(event)}});
    waitUntil([&] { return persistence.isSyncing() == syncing; });
}

} // namespace

TEST(ContentView, columnWidthsPerModeAndTheToolbarOfTheList)
{
    LibraryWindowFixture f;
    f.snippet(QStringLiteral("a"));
    f.open();
    ContentView& view = *f.view;
    QSplitter* splitter = view.splitter();
    ASSERT_EQ(splitter->count(), 3);
    EXPECT_FALSE(splitter->childrenCollapsible());
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(splitter->isCollapsible(i));

    struct Case {
        const char* name;
        std::function<void()> act;
        ContentView::ColumnWidths content;
        bool toolbar;
    };
    const Case cases[] = {
        {"snippet list", [] {}, ContentView::kListWidths, true},
        {"settings", [&] { f.vm().toggleSettings(); }, ContentView::kSettingsListWidths, false},
        {"recently deleted", [&] { f.vm().showRecentlyDeleted(); }, ContentView::kListWidths, false},
        {"back to the list", [&] { f.vm().selectAllSnippets(); }, ContentView::kListWidths, true},
    };
    view.searchField()->setText(QStringLiteral("zz"));
    const int columnsTop = view.sidebar()->mapTo(&view, QPoint(0, 0)).y();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.act();
        QApplication::processEvents();
        EXPECT_EQ(view.sidebar()->minimumWidth(), 170);
        EXPECT_EQ(view.sidebar()->maximumWidth(), 240);
        EXPECT_GE(view.sidebar()->width(), 170);
        EXPECT_LE(view.sidebar()->width(), 240);
        EXPECT_EQ(view.contentColumn()->minimumWidth(), c.content.minimum);
        EXPECT_EQ(view.contentColumn()->maximumWidth(), c.content.maximum);
        EXPECT_EQ(view.contentColumn()->width(), c.content.ideal);
        EXPECT_EQ(view.searchField()->isVisible(), c.toolbar);
        EXPECT_EQ(view.newSnippetButton()->isVisible(), c.toolbar);
        EXPECT_EQ(view.sidebar()->mapTo(&view, QPoint(0, 0)).y(), columnsTop) << "the columns do not jump when the tools come and go";
    }
    EXPECT_EQ(view.searchField()->text(), "zz") << "the search text stays while the list is away";
    EXPECT_EQ(view.searchField()->placeholderText(), "Search snippets");
    EXPECT_EQ(view.newSnippetButton()->toolTip(), "New Snippet");
    EXPECT_EQ(view.sidebar()->width(), 200);
}

TEST(ContentView, sidebarRowsShowHighlightDotsAndCounts)
{
    LibraryWindowFixture f;
    CategoryEntity* work = f.category(QStringLiteral("Work"), QStringLiteral("#FF0000"));
    CategoryEntity* unnamed = f.category(std::nullopt, QStringLiteral("#12345"));
    f.snippet(QStringLiteral("1"), {}, {}, work);
    f.snippet(QStringLiteral("2"), {}, {}, work);
    SnippetEntity* trashed = f.snippet(QStringLiteral("3"), {}, {}, work);
    f.persistence->trashSnippets({trashed});
    f.open();
    SidebarModel* model = f.view->sidebar()->model();
    const QColor accent = QApplication::palette().color(QPalette::Highlight);

    struct Row {
        QString text;
        QVariant dot;
        QString count;
    };
    const std::vector<Row> expected = {
        {"All Snippets", {}, {}},
        {"Categories", {}, {}},
        {"Work", QColor(255, 0, 0), "2"},
        {"Unnamed", accent, "0"},
        {{}, {}, {}},
        {"Recently Deleted", {}, {}},
    };
    ASSERT_EQ(model->rowCount(), int(expected.size()));
    for (int row = 0; row < model->rowCount(); ++row) {
        SCOPED_TRACE(row);
        const QModelIndex index = model->index(row);
        EXPECT_EQ(index.data(Qt::DisplayRole).toString(), expected[std::size_t(row)].text);
        EXPECT_EQ(index.data(NavigationRowDelegate::DotColorRole), expected[std::size_t(row)].dot);
        EXPECT_EQ(index.data(NavigationRowDelegate::TrailingTextRole).toString(), expected[std::size_t(row)].count);
    }

    auto highlighted = [&] {
        QStringList rows;
        for (int row = 0; row < model->rowCount(); ++row) {
            if (model->index(row).data(NavigationRowDelegate::HighlightedRole).toBool())
                rows << model->index(row).data().toString();
        }
        return rows;
    };
    QListView* list = f.view->sidebar()->listView();
    EXPECT_EQ(highlighted(), QStringList{"All Snippets"});
    clickRow(list, model->rowOfCategory(unnamed));
    EXPECT_EQ(highlighted(), QStringList{"Unnamed"});
    EXPECT_EQ(f.vm().selectedCategory(), unnamed);
    clickRow(list, model->rowOf(SidebarModel::RowKind::header));
    EXPECT_EQ(f.vm().selectedCategory(), unnamed) << "the header is no button";
    clickRow(list, model->rowOf(SidebarModel::RowKind::trash));
    EXPECT_EQ(highlighted(), QStringList{"Recently Deleted"});
    EXPECT_FALSE(model->index(model->rowOf(SidebarModel::RowKind::trash)).data(NavigationRowDelegate::SecondaryTextRole).toBool())
        << "primary colour while shown";
    QTest::mouseClick(f.view->sidebar()->settingsButton(), Qt::LeftButton);
    EXPECT_EQ(highlighted(), QStringList{}) << "no row is marked while the settings are shown";
    EXPECT_FALSE(model->index(model->rowOf(SidebarModel::RowKind::trash)).data(NavigationRowDelegate::SecondaryTextRole).toBool())
        << "in the primary colour, as what the settings return to";
    EXPECT_EQ(f.view->currentContentPage(), f.view->settingsNav());
    QTest::mouseClick(f.view->sidebar()->settingsButton(), Qt::LeftButton);
    EXPECT_EQ(f.view->currentContentPage()->objectName(), "trashList");

    // A category that goes to the trash leaves the sidebar.
    f.persistence->trashCategory(work);
    f.settle();
    EXPECT_EQ(model->rowOfCategory(work), -1);
}

TEST(ContentView, categoryContextMenuEditsAndDeletesThroughTheConfirmation)
{
    LibraryWindowFixture f;
    CategoryEntity* work = f.category(QStringLiteral("Work"));
    SnippetEntity* a = f.snippet(QStringLiteral("a"), {}, {}, work);
    f.open();
    f.vm().selectCategory(work);

    std::unique_ptr<QMenu> menu(f.view->sidebar()->createCategoryMenu(work, f.view));
    QStringList texts;
    for (QAction* action : menu->actions())
        texts << (action->isSeparator() ? QStringLiteral("---") : action->text());
    EXPECT_EQ(texts, (QStringList{"Edit Category", "---", "Delete Category"}));

    menu->actions().at(0)->trigger();
    EXPECT_EQ(f.vm().editingCategory(), work);

    menu->actions().at(2)->trigger();
    QMessageBox* box = f.waitForAlert();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->text(), "Delete \"Work\"?");
    EXPECT_EQ(box->informativeText(), "This will also delete 1 snippet in this category. Deleted items stay in Recently Deleted for 30 days and can be restored from there.");
    EXPECT_EQ(buttonTexts(box), (QStringList{"Cancel (escape)", "Delete Category and Snippets (destructive)"}));
    EXPECT_EQ(box->windowModality(), Qt::WindowModal);
    LibraryWindowFixture::clickButton(box, QStringLiteral("Delete Category and Snippets"));
    EXPECT_TRUE(work->trashedAt().has_value());
    EXPECT_EQ(a->trashedAt(), work->trashedAt());
    EXPECT_EQ(f.vm().selectedCategory(), nullptr) << "the list shows all snippets again";
    EXPECT_FALSE(f.context().hasChanges());
}

TEST(ContentView, emptyListStatesFollowTheSyncStatus)
{
    LibraryWindowFixture f;
    f.open();
    SnippetListView* list = f.view->snippetList();
    EmptyStateView* empty = list->emptyState();
    ASSERT_TRUE(list->isShowingEmptyState());
    EXPECT_EQ(empty->titleLabel()->text(), "No Snippets");
    EXPECT_TRUE(empty->button()->isVisible());
    EXPECT_EQ(empty->button()->text(), "Create Snippet");
    f.screenshot(QStringLiteral("library-empty"));

    setSyncing(*f.persistence, true);
    EXPECT_EQ(empty->titleLabel()->text(), "Syncing the sync folder…");
    EXPECT_EQ(empty->subtitleLabel()->text(), "Your snippets are on their way.");
    EXPECT_TRUE(empty->spinner()->isVisible());
    EXPECT_TRUE(empty->spinner()->isAnimating());
    EXPECT_FALSE(empty->button()->isVisible());
    // The list's column is narrow: the subtitle wraps there and must show all of its lines.
    EXPECT_EQ(test::layoutFaults(empty).join(u'\n'), QString());
    f.screenshot(QStringLiteral("library-syncing"));

    // With snippets the list shows normally, syncing or not.
    f.snippet(QStringLiteral("a"));
    f.settle();
    EXPECT_FALSE(list->isShowingEmptyState());

    // A search without a match is empty as well.
    f.view->searchField()->setText(QStringLiteral("nothing like it"));
    setSyncing(*f.persistence, false);
    EXPECT_TRUE(list->isShowingEmptyState());
    EXPECT_EQ(empty->titleLabel()->text(), "No Snippets");
    EXPECT_FALSE(empty->spinner()->isVisible());
}

TEST(ContentView, deletingFromTheListAsksAndMovesTheSnippetsToTheTrash)
{
    LibraryWindowFixture f;
    SnippetEntity* a = f.snippet(QStringLiteral("a"));
    SnippetEntity* b = f.snippet(QStringLiteral("b"));
    SnippetEntity* c = f.snippet(QStringLiteral("c"));
    f.open();
    QListView* list = f.view->snippetList()->listView();
    list->setFocus();

    // The Delete key with nothing selected asks nothing.
    QTest::keyClick(list, Qt::Key_Delete);
    EXPECT_EQ(f.view->presentedAlert(), nullptr);

    clickRow(list, 0); // c: newest first
    clickRow(list, 1, Qt::ControlModifier);
    EXPECT_EQ(f.vm().listSelection(), (QSet<SnippetEntity*>{b, c}));
    EXPECT_EQ(f.view->currentDetailPage()->objectName(), "bulkEditPanel");

    QTest::keyClick(list, Qt::Key_Delete);
    QMessageBox* box = f.waitForAlert();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->text(), "Delete 2 snippets?");
    EXPECT_EQ(box->informativeText(), "Deleted items stay in Recently Deleted for 30 days and can be restored from there.");
    EXPECT_EQ(buttonTexts(box), (QStringList{"Cancel (escape)", "Delete (destructive)"}));
    auto* destructive = box->findChild<QPushButton*>(QStringLiteral("destructiveButton"));
    ASSERT_NE(destructive, nullptr);
    EXPECT_EQ(destructive->text(), "Delete");
    EXPECT_GT(destructive->palette().color(QPalette::ButtonText).red(), 150) << "drawn in red";
    f.screenshot(QStringLiteral("library-delete-selection"));
    box->grab().save(QDir(artifactsDir()).filePath(QStringLiteral("library-delete-confirmation.png")));

    // Escape is the cancel button: nothing changes.
    QTest::keyClick(box, Qt::Key_Escape);
    waitUntil([&] { return f.view->presentedAlert() == nullptr; });
    EXPECT_EQ(f.vm().listSelection().size(), 2);
    EXPECT_FALSE(b->trashedAt().has_value());

    QTest::keyClick(list, Qt::Key_Delete);
    box = f.waitForAlert();
    LibraryWindowFixture::clickButton(box, QStringLiteral("Delete"));
    EXPECT_TRUE(b->trashedAt().has_value());
    EXPECT_TRUE(c->trashedAt().has_value());
    EXPECT_FALSE(a->trashedAt().has_value());
    EXPECT_FALSE(f.context().hasChanges()) << "stored";
    f.settle();
    EXPECT_EQ(f.view->snippetList()->model()->snippets(), std::vector<SnippetEntity*>{a});
    EXPECT_EQ(f.view->currentDetailPage()->objectName(), "emptyDetail");
}

TEST(ContentView, unsavedEditsHoldTheClickedRowBackUntilAnswered)
{
    LibraryWindowFixture f;
    SnippetEntity* a = f.snippet(QStringLiteral("a"));
    SnippetEntity* b = f.snippet(QStringLiteral("b"));
    f.open();
    QListView* list = f.view->snippetList()->listView();
    clickRow(list, 1); // a
    ASSERT_EQ(f.vm().selectedSnippet(), a);
    QWidget* firstEditor = f.view->editorWidget();
    ASSERT_NE(firstEditor, nullptr);

    int saves = 0;
    EditorState& state = f.vm().editorState();
    state.setSaveAction(firstEditor, [&] {
        ++saves;
        state.setDirty(false);
    });
    state.setDirty(true);

    clickRow(list, 0); // b
    QMessageBox* box = f.waitForAlert();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->text(), "Unsaved Changes");
    EXPECT_EQ(box->informativeText(), "You have unsaved changes to this snippet. Save before leaving?");
    EXPECT_EQ(buttonTexts(box), (QStringList{"Cancel (escape)", "Discard Changes (destructive)", "Save"}));
    EXPECT_EQ(f.view->snippetList()->shownSelection(), (QSet<SnippetEntity*>{a})) << "the old row stays selected";
    EXPECT_EQ(f.view->editorWidget(), firstEditor);
    box->grab().save(QDir(artifactsDir()).filePath(QStringLiteral("library-unsaved-changes.png")));

    LibraryWindowFixture::clickButton(box, QStringLiteral("Cancel"));
    EXPECT_EQ(f.view->snippetList()->shownSelection(), (QSet<SnippetEntity*>{a}));
    EXPECT_TRUE(state.isDirty());

    // The arrow keys ask too, and the current row stays where it was.
    list->setFocus();
    const QModelIndex current = list->currentIndex();
    QTest::keyClick(list, Qt::Key_Up);
    box = f.waitForAlert();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(list->currentIndex(), current);
    LibraryWindowFixture::clickButton(box, QStringLiteral("Cancel"));

    // The list redrawing under a search is no selection of the user's: nothing is asked.
    f.view->searchField()->setText(QStringLiteral("b"));
    f.view->searchField()->clear();
    QApplication::processEvents();
    EXPECT_EQ(f.view->presentedAlert(), nullptr);
    EXPECT_EQ(f.view->snippetList()->shownSelection(), (QSet<SnippetEntity*>{a}));

    clickRow(list, 0);
    box = f.waitForAlert();
    LibraryWindowFixture::clickButton(box, QStringLiteral("Save"));
    EXPECT_EQ(saves, 1);
    EXPECT_EQ(f.vm().selectedSnippet(), b);
    EXPECT_EQ(f.view->snippetList()->shownSelection(), (QSet<SnippetEntity*>{b}));
    EXPECT_EQ(f.view->editorSnippet(), b);
    EXPECT_NE(f.view->editorWidget(), nullptr);
}

TEST(ContentView, windowNotificationsAndTheQuitGuard)
{
    LibraryWindowFixture f;
    SnippetEntity* a = f.snippet(QStringLiteral("a"));
    QStringList posts;
    QObject observer;
    for (const QString& name : {LibraryKeys::mainWindowAppeared, LibraryKeys::mainWindowDisappeared})
        f.center.addObserver(name, &observer, [&posts, name] { posts << name; });
    f.open();
    EXPECT_EQ(posts, QStringList{"com.quillmark.mainWindowAppeared"});

    f.window->hide();
    EXPECT_EQ(posts, (QStringList{"com.quillmark.mainWindowAppeared", "com.quillmark.mainWindowDisappeared"}));
    f.center.post(LibraryKeys::openSettingsPanel);
    EXPECT_FALSE(f.vm().showingSettings()) << "a closed window does not answer";

    f.window->show();
    EXPECT_EQ(posts.size(), 3);
    f.center.post(LibraryKeys::openSettingsPanel);
    EXPECT_TRUE(f.vm().showingSettings());
    EXPECT_EQ(f.view->settingsNav()->selected(), SettingsSection::general);
    f.screenshot(QStringLiteral("library-settings"));
    f.vm().toggleSettings();

    bool quit = false;
    f.view->requestQuit([&] { quit = true; });
    EXPECT_TRUE(quit) << "nothing unsaved: quits at once";

    quit = false;
    f.vm().requestListSelection({a});
    QObject editor;
    f.vm().editorState().setSaveAction(&editor, [] {});
    f.vm().editorState().setDirty(true);
    f.window->hide();
    f.view->requestQuit([&] { quit = true; });
    EXPECT_TRUE(f.window->isVisible()) << "the question comes with its window";
    QMessageBox* box = f.waitForAlert();
    ASSERT_NE(box, nullptr);
    EXPECT_FALSE(quit);
    LibraryWindowFixture::clickButton(box, QStringLiteral("Discard Changes"));
    EXPECT_TRUE(quit);
}

TEST(ContentView, screenshotOfALibraryWithRowsOfEachKind)
{
    LibraryWindowFixture f;
    CategoryEntity* work = f.category(QStringLiteral("Work"), QStringLiteral("#E8544E"));
    CategoryEntity* personal = f.category(QStringLiteral("Personal"), QStringLiteral("#4A90D9"));
    f.category(std::nullopt, QStringLiteral("not a colour"));
    f.snippet(QStringLiteral("Mail signature"), QStringLiteral(";sig"), QStringLiteral("Best regards,\nAnn"), work);
    SnippetEntity* rich = f.snippet(QStringLiteral("Meeting notes"), QStringLiteral(";meet"), QStringLiteral("Agenda"), work);
    rich->setIsRichText(true);
    rich->setExpandedTextRTF(QByteArray("{\\rtf1 Agenda}"));
    f.persistence->save();
    f.snippet(std::nullopt, std::nullopt, QStringLiteral("Home address: 221b Baker Street, London NW1 6XE"), personal);
    SnippetEntity* undated = f.snippet(QStringLiteral("No date"), QStringLiteral(";nd"));
    undated->setUpdatedAt(std::nullopt);
    f.persistence->save();
    f.clock.advance(5 * 60'000);
    f.open();
    f.settle();

    SnippetListModel* model = f.view->snippetList()->model();
    ASSERT_EQ(model->rowCount(), 4);
    const QString path = f.screenshot(QStringLiteral("library-window"));
    EXPECT_TRUE(QFile::exists(path));
}

TEST(ContentView, theEditorsPlacesAreFilledByItsFactories)
{
    LibraryWindowFixture f;
    CategoryEntity* work = f.category(QStringLiteral("Work"));
    SnippetEntity* a = f.snippet(QStringLiteral("a"), {}, {}, work);
    SnippetEntity* b = f.snippet(QStringLiteral("b"));

    struct Made {
        std::vector<SnippetEntity*> editors;
        std::function<void()> onDelete;
        std::function<void(SnippetEntity*)> onNavigateTo;
        std::vector<CategoryEntity*> newSheets;
        std::function<void(SnippetEntity*)> onCreated;
        std::vector<CategoryEntity*> categorySheets;
        std::function<void()> onDone;
        QPointer<QDialog> lastSheet;
    } made;
    ContentView::EditorViews views;
    views.makeEditor = [&](SnippetEntity* snippet, EditorState& state, std::function<void()> onDelete,
                           std::function<void(SnippetEntity*)> onNavigateTo, QWidget* parent) {
        made.editors.push_back(snippet);
        made.onDelete = std::move(onDelete);
        made.onNavigateTo = std::move(onNavigateTo);
        auto* pane = new QWidget(parent);
        state.setSaveAction(pane, [] {});
        state.setDirty(false);
        return pane;
    };
    views.makeNewSnippetSheet = [&](CategoryEntity* preselected, std::function<void(SnippetEntity*)> onCreated,
                                    std::function<void(SnippetEntity*)>, QWidget* parent) {
        made.newSheets.push_back(preselected);
        made.onCreated = std::move(onCreated);
        made.lastSheet = new QDialog(parent);
        return made.lastSheet.data();
    };
    views.makeCategorySheet = [&](CategoryEntity* category, std::function<void()> onDone, QWidget* parent) {
        made.categorySheets.push_back(category);
        made.onDone = std::move(onDone);
        made.lastSheet = new QDialog(parent);
        return made.lastSheet.data();
    };
    f.open(std::move(views));

    // One pane per selected snippet, kept across redraws, replaced for another snippet.
    f.vm().requestListSelection({a});
    QWidget* first = f.view->editorWidget();
    f.view->searchField()->setText(QStringLiteral("a"));
    f.view->searchField()->clear();
    EXPECT_EQ(f.view->editorWidget(), first);
    f.vm().requestListSelection({b});
    EXPECT_EQ(made.editors, (std::vector<SnippetEntity*>{a, b}));
    EXPECT_EQ(f.window->windowTitle(), "b") << "the window is named after the edited snippet";

    // Its callbacks are the window's: "Go to snippet" selects, Delete trashes and clears.
    made.onNavigateTo(a);
    EXPECT_EQ(f.vm().selectedSnippet(), a);
    f.vm().editorState().setDirty(true);
    made.onDelete();
    EXPECT_TRUE(a->trashedAt().has_value());
    EXPECT_TRUE(f.vm().listSelection().isEmpty());
    EXPECT_FALSE(f.vm().editorState().isDirty());
    EXPECT_EQ(f.window->windowTitle(), "Quillmark");

    // The new-snippet sheet gets the sidebar's category; closing it clears the request.
    f.vm().selectCategory(work);
    QTest::mouseClick(f.view->newSnippetButton(), Qt::LeftButton);
    EXPECT_EQ(made.newSheets, std::vector<CategoryEntity*>{work});
    ASSERT_TRUE(made.lastSheet);
    EXPECT_EQ(made.lastSheet->windowModality(), Qt::WindowModal);
    made.onCreated(b);
    made.lastSheet->accept();
    EXPECT_FALSE(f.vm().showingNewSnippet());
    EXPECT_EQ(f.vm().selectedSnippet(), b);

    // The category sheet edits the row's category, or makes a new one.
    f.view->sidebar()->createCategoryMenu(work, f.view)->actions().at(0)->trigger();
    made.onDone();
    EXPECT_EQ(f.vm().editingCategory(), nullptr);
    made.lastSheet->reject();
    QTest::mouseClick(f.view->sidebar()->newCategoryButton(), Qt::LeftButton);
    EXPECT_EQ(made.categorySheets, (std::vector<CategoryEntity*>{work, nullptr}));
}

TEST(ContentView, settingsPagesAreBuiltPerSection)
{
    LibraryWindowFixture f;
    std::vector<SettingsSection> built;
    f.makeSettingsPage = [&](SettingsSection section, QWidget* parent) {
        built.push_back(section);
        auto* page = new QLabel(rawValue(section), parent);
        page->setObjectName(QStringLiteral("page"));
        return page;
    };
    f.open();
    f.vm().toggleSettings();
    ASSERT_NE(f.view->currentDetailPage()->findChild<QLabel*>("page"), nullptr);
    EXPECT_EQ(f.view->currentDetailPage()->findChild<QLabel*>("page")->text(), "General");
    QListView* nav = f.view->settingsNav()->listView();
    clickRow(nav, 2);
    EXPECT_EQ(f.vm().selectedSettingsSection(), SettingsSection::backupSync);
    clickRow(nav, 2); // the same page again builds nothing new
    EXPECT_EQ(built, (std::vector<SettingsSection>{SettingsSection::general, SettingsSection::backupSync}));
    EXPECT_EQ(f.view->currentDetailPage()->findChildren<QLabel*>("page").size(), 1) << "the old page is gone";
    f.vm().toggleSettings();
    f.vm().toggleSettings();
    EXPECT_EQ(built.back(), SettingsSection::general);
}

TEST(ContentView, withoutTheEditorTheSheetRequestsCloseAgain)
{
    LibraryWindowFixture f;
    f.open();
    QTest::mouseClick(f.view->newSnippetButton(), Qt::LeftButton);
    EXPECT_FALSE(f.vm().showingNewSnippet());
    QTest::mouseClick(f.view->sidebar()->newCategoryButton(), Qt::LeftButton);
    EXPECT_FALSE(f.vm().showingCategoryEditor());
}

// A category name too long for the sidebar is cut with an ellipsis and shows whole in a tool tip
// over its row; a name that fits has none.
TEST(ContentView, ASidebarNameCutShortShowsWholeInItsToolTip)
{
    LibraryWindowFixture f;
    const QString longName = QStringLiteral("Customer replies and follow-ups for the quarterly review meetings");
    CategoryEntity* cut = f.category(longName);
    CategoryEntity* whole = f.category(QStringLiteral("Work"));
    f.persistence->save();
    f.open();
    auto* model = qobject_cast<SidebarModel*>(f.view->sidebar()->listView()->model());
    ASSERT_NE(model, nullptr);
    QListView* list = f.view->sidebar()->listView();
    const auto toolTipOver = [&](const CategoryEntity* category) {
        QToolTip::hideText();
        EXPECT_TRUE(waitUntil([] { return !QToolTip::isVisible(); }));
        const QPoint at = list->visualRect(model->index(model->rowOfCategory(category))).center();
        QHelpEvent hover(QEvent::ToolTip, at, list->viewport()->mapToGlobal(at));
        QApplication::sendEvent(list->viewport(), &hover);
        waitUntil([] { return QToolTip::isVisible(); }, 500);
        const QString shown = QToolTip::isVisible() ? QToolTip::text() : QString();
        QToolTip::hideText();
        return shown;
    };
    ASSERT_LT(list->viewport()->width(), list->fontMetrics().horizontalAdvance(longName)) << "the sidebar cuts the long name";
    EXPECT_EQ(toolTipOver(cut), longName);
    EXPECT_EQ(toolTipOver(whole), QString());
}
