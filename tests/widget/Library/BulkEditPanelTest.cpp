#include "LibraryWindowFixture.h"

#include "Library/BulkEditPanel.h"
#include "Library/SnippetListModel.h"
#include "Library/SnippetListView.h"
#include "support/StoreFaults.h"
#include "support/TestEnvironment.h"

#include <QAbstractButton>

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

using namespace quillmark;
using namespace quillmark::test;

namespace {

// Three snippets selected in "All Snippets", two of them in "Work", and a second category.
struct BulkFixture : LibraryWindowFixture {
    CategoryEntity* work = category(QStringLiteral("Work"), QStringLiteral("#E8544E"));
    CategoryEntity* home = category(QStringLiteral("Home"), QStringLiteral("#34A853"));
    SnippetEntity* a = snippet(QStringLiteral("a"), {}, {}, work);
    SnippetEntity* b = snippet(QStringLiteral("b"), {}, {}, work);
    SnippetEntity* c = snippet(QStringLiteral("c"));
    SnippetEntity* other = snippet(QStringLiteral("not selected"));

    void openWithSelection()
    {
        open();
        vm().requestListSelection({a, b, c});
        settle();
    }
    BulkEditPanel* panel()
    {
        QApplication::processEvents();
        return qobject_cast<BulkEditPanel*>(view->bulkEditPanel());
    }
    void choose(const QString& entry)
    {
        QComboBox* picker = panel()->categoryPicker();
        const int index = picker->findText(entry);
        ASSERT_GE(index, 0) << entry.toStdString();
        picker->setCurrentIndex(index);
        emit picker->activated(index); // what a choice from the menu sends
    }
    void clickMove() { QTest::mouseClick(panel()->moveButton(), Qt::LeftButton); }
};

QStringList entries(QComboBox* picker)
{
    QStringList texts;
    for (int i = 0; i < picker->count(); ++i)
        texts << picker->itemText(i) + (picker->itemIcon(i).isNull() ? QString() : QStringLiteral(" (dot)"));
    return texts;
}

} // namespace

TEST(BulkEditPanel, namesTheSnippetsAndOffersEveryLiveCategory)
{
    BulkFixture f;
    CategoryEntity* trashed = f.category(QStringLiteral("Old"));
    f.persistence->trashCategory(trashed);
    f.openWithSelection();
    EXPECT_EQ(f.view->currentDetailPage()->objectName(), "bulkEditPanel");
    BulkEditPanel* panel = f.panel();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->headerLabel()->text(), "3 snippets selected");
    EXPECT_EQ(panel->moveButton()->text(), "Move 3 Snippets");
    EXPECT_EQ(panel->deleteButton()->text(), "Delete 3 Snippets…");
    EXPECT_TRUE(panel->moveButton()->isEnabled()) << "also while None is chosen";
    EXPECT_EQ(entries(panel->categoryPicker()), (QStringList{"None", "Work (dot)", "Home (dot)"}));
    EXPECT_EQ(panel->categoryPicker()->currentText(), "None");
    EXPECT_EQ(panel->categoryPicker()->width(), 200);
}

TEST(BulkEditPanel, theChosenCategoryHoldsAcrossStoreChangesUntilMove)
{
    BulkFixture f;
    f.openWithSelection();
    BulkEditPanel* panel = f.panel();
    f.choose(QStringLiteral("Home"));

    // Saves elsewhere redraw the window and refill the picker.
    f.other->setTitle(QStringLiteral("edited meanwhile"));
    f.persistence->save();
    CategoryEntity* added = f.category(QStringLiteral("Added meanwhile"));
    f.home->setName(QStringLiteral("Home & Family"));
    f.persistence->save();
    f.settle();
    ASSERT_EQ(f.panel(), panel) << "the same panel while the same snippets are selected";
    EXPECT_EQ(panel->targetCategory(), f.home->objectID());
    EXPECT_EQ(panel->categoryPicker()->currentText(), "Home & Family");
    EXPECT_TRUE(panel->categoryPicker()->findText("Added meanwhile") >= 0);

    const QDateTime before = f.clock.now();
    f.clock.advance(1000);
    f.clickMove();
    for (SnippetEntity* s : {f.a, f.b, f.c}) {
        EXPECT_EQ(s->category(), f.home) << s->displayTitle().toStdString();
        EXPECT_GT(*s->updatedAt(), before);
    }
    EXPECT_EQ(f.other->category(), nullptr);
    EXPECT_EQ(added->snippets().size(), 0u);
    EXPECT_FALSE(f.context().hasChanges());
    EXPECT_TRUE(f.vm().listSelection().isEmpty());
    f.settle();
    EXPECT_EQ(f.view->currentDetailPage()->objectName(), "emptyDetail");
}

TEST(BulkEditPanel, noneTakesTheCategoryAwayAndRenewsEveryDate)
{
    BulkFixture f;
    f.openWithSelection();
    // Moving to the category they already have still counts as an edit of each.
    f.choose(QStringLiteral("None"));
    f.clock.advance(1000);
    const QDateTime now = f.clock.now();
    f.clickMove();
    for (SnippetEntity* s : {f.a, f.b, f.c}) {
        EXPECT_EQ(s->category(), nullptr);
        EXPECT_EQ(s->updatedAt(), now);
    }
    f.settle();
    const auto& listed = f.view->snippetList()->model()->snippets();
    EXPECT_EQ(listed.back(), f.other) << "the moved snippets are now the most recently edited";
}

TEST(BulkEditPanel, aTargetCategoryGoneOrInTheTrashRefusesTheMove)
{
    struct Case {
        const char* name;
        std::function<void(BulkFixture&)> meanwhile;
    };
    const Case cases[] = {
        {"moved to the trash", [](BulkFixture& f) { f.persistence->trashCategory(f.home); }},
        {"deleted for good (a sync)",
         [](BulkFixture& f) {
             f.context().deleteObject(f.home);
             f.persistence->save();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BulkFixture f;
        f.openWithSelection();
        BulkEditPanel* panel = f.panel();
        f.choose(QStringLiteral("Home"));
        c.meanwhile(f);
        f.settle();
        ASSERT_EQ(f.panel(), panel);
        EXPECT_EQ(panel->categoryPicker()->currentIndex(), -1) << "the choice is no longer an entry";

        f.clickMove();
        EXPECT_TRUE(panel->errorLine()->isVisible());
        EXPECT_EQ(panel->errorLine()->text(), "The chosen category has been deleted. Choose another one.");
        EXPECT_EQ(f.a->category(), f.work);
        EXPECT_EQ(f.c->category(), nullptr);
        EXPECT_EQ(f.vm().listSelection().size(), 3) << "the panel stays open";

        // Another choice moves them.
        f.choose(QStringLiteral("Work"));
        EXPECT_FALSE(panel->errorLine()->isVisible());
        f.clickMove();
        EXPECT_EQ(f.c->category(), f.work);
        EXPECT_TRUE(f.vm().listSelection().isEmpty());
    }
}

TEST(BulkEditPanel, aMoveThatCannotBeStoredStaysOpenAndChangesNothing)
{
    BulkFixture f;
    f.openWithSelection();
    f.choose(QStringLiteral("Home"));
    const std::optional<QDateTime> updatedBefore = f.a->updatedAt();
    refuseWrites(f.storePath, QStringLiteral("SnippetEntity"));
    f.clickMove();

    BulkEditPanel* panel = f.panel();
    ASSERT_NE(panel, nullptr);
    ASSERT_TRUE(f.persistence->syncError());
    EXPECT_TRUE(panel->errorLine()->isVisible());
    EXPECT_EQ(panel->errorLine()->text(), f.persistence->syncError()->localizedDescription());
    EXPECT_EQ(f.vm().listSelection().size(), 3);
    // Not moved in memory either: no later save can store the move behind the user's back.
    EXPECT_EQ(f.a->category(), f.work);
    EXPECT_EQ(f.c->category(), nullptr);
    EXPECT_EQ(f.a->updatedAt(), updatedBefore);

    allowWrites(f.storePath, QStringLiteral("SnippetEntity"));
    f.clickMove();
    EXPECT_EQ(f.a->category(), f.home);
    EXPECT_FALSE(f.context().hasChanges());
    EXPECT_TRUE(f.vm().listSelection().isEmpty());
}

TEST(BulkEditPanel, snippetsThatVanishedBeforeTheMoveAreSkipped)
{
    BulkFixture f;
    f.openWithSelection();
    BulkEditPanel* panel = f.panel();
    f.choose(QStringLiteral("Home"));
    // Gone between the redraw and the click: the panel still names it.
    f.context().deleteObject(f.b);
    f.persistence->save();
    panel->moveSelected();
    EXPECT_EQ(f.a->category(), f.home);
    EXPECT_EQ(f.c->category(), f.home);
    EXPECT_FALSE(f.context().hasChanges());
    EXPECT_FALSE(f.persistence->syncError());
}

TEST(BulkEditPanel, deleteAsksFirstAndCancelKeepsThePanelAsItWas)
{
    BulkFixture f;
    f.openWithSelection();
    BulkEditPanel* panel = f.panel();
    f.choose(QStringLiteral("Home"));
    QTest::mouseClick(panel->deleteButton(), Qt::LeftButton);
    QMessageBox* box = f.waitForAlert();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->text(), "Delete 3 snippets?");
    EXPECT_EQ(box->informativeText(), "Deleted items stay in Recently Deleted for 30 days and can be restored from there.");
    QStringList buttons;
    for (QAbstractButton* button : box->buttons())
        buttons << button->text();
    buttons.sort();
    EXPECT_EQ(buttons, (QStringList{"Cancel", "Delete 3 Snippets"}));

    LibraryWindowFixture::clickButton(box, QStringLiteral("Cancel"));
    f.settle();
    ASSERT_EQ(f.panel(), panel);
    EXPECT_EQ(panel->targetCategory(), f.home->objectID());
    EXPECT_FALSE(f.a->trashedAt());

    QTest::mouseClick(panel->deleteButton(), Qt::LeftButton);
    box = f.waitForAlert();
    LibraryWindowFixture::clickButton(box, QStringLiteral("Delete 3 Snippets"));
    f.settle();
    for (SnippetEntity* s : {f.a, f.b, f.c})
        EXPECT_TRUE(s->trashedAt());
    EXPECT_EQ(f.a->trashedAt(), f.c->trashedAt()) << "one moment for all";
    EXPECT_FALSE(f.other->trashedAt());
    EXPECT_FALSE(f.context().hasChanges());
    EXPECT_TRUE(f.vm().listSelection().isEmpty());
    EXPECT_EQ(f.view->currentDetailPage()->objectName(), "emptyDetail");
}

TEST(BulkEditPanel, screenshotsWithThreeSnippets)
{
    for (const bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        ScopedPalette palette(dark ? ScopedPalette::dark() : QApplication::palette());
        BulkFixture f;
        f.openWithSelection();
        ASSERT_NE(f.panel(), nullptr);
        f.choose(QStringLiteral("Work"));
        f.screenshot(dark ? QStringLiteral("bulk-edit-panel-dark") : QStringLiteral("bulk-edit-panel"));
    }
}
