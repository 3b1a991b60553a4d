#include "LibraryWindowFixture.h"

#include "Library/DaysRemainingBadge.h"
#include "Library/RichTextPreview.h"
#include "Library/TrashBulkActionPanel.h"
#include "Library/TrashCategoryDetailView.h"
#include "Library/TrashListModel.h"
#include "Library/TrashListView.h"
#include "Library/TrashRowDelegate.h"
#include "Library/TrashSnippetDetailView.h"
#include "Widgets/PlainTextDisplay.h"
#include "RichText/RtfWriter.h"
#include "Widgets/EmptyStateView.h"
#include "support/FocusChecks.h"
#include "support/Pixels.h"
#include "support/TestEnvironment.h"

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTextCursor>
#include <QTextBlock>
#include <QTextDocument>

#include <gtest/gtest.h>

using namespace quillmark;
using namespace quillmark::test;

namespace {

constexpr qint64 kDay = 86'400'000;

// What the list shows, one line per row: a header as "# title", a row as "title | detail | badge".
QStringList rowsOf(TrashListView* list)
{
    TrashListModel* model = list->model();
    auto* delegate = static_cast<TrashRowDelegate*>(list->listView()->itemDelegate());
    QStringList rows;
    for (int row = 0; row < model->rowCount(); ++row) {
        const QModelIndex index = model->index(row);
        if (model->kindAt(row) == TrashListModel::RowKind::header) {
            rows << QStringLiteral("# ") + index.data().toString();
            continue;
        }
        QString line = index.data().toString() + QStringLiteral(" | ") + index.data(TrashListModel::DetailTextRole).toString();
        if (const auto days = delegate->badgeDays(index))
            line += QStringLiteral(" | ") + DaysRemainingBadge::text(*days);
        rows << line;
    }
    return rows;
}

// Opens "Recently Deleted" in the window and selects these items in its list.
void showTrash(LibraryWindowFixture& f, const QSet<TrashSelection>& selection = {})
{
    f.settle();
    f.vm().showRecentlyDeleted();
    f.vm().setTrashSelection(selection);
    f.settle();
}

template <class View>
View* shownDetail(LibraryWindowFixture& f)
{
    QApplication::processEvents();
    return qobject_cast<View*>(f.view->trashDetailContent());
}

// A category with one snippet, and two snippets without a category; nothing trashed yet.
struct TrashWindow : LibraryWindowFixture {
    CategoryEntity* work = category(QStringLiteral("Work"));
    SnippetEntity* inWork = snippet(QStringLiteral("in work"), {}, {}, work);
    SnippetEntity* a = snippet(QStringLiteral("a"));
    SnippetEntity* b = snippet(QStringLiteral("b"));

    bool exists(ManagedObject* object) { return context().existingObject(object->objectID()) != nullptr; }
};

void trashDaysAgo(LibraryWindowFixture& f, ManagedObject* object, double days)
{
    const QDateTime when = f.clock.now().addMSecs(-qint64(days * kDay));
    if (auto* snippet = qobject_cast<SnippetEntity*>(object))
        snippet->setTrashedAt(when);
    else
        static_cast<CategoryEntity*>(object)->setTrashedAt(when);
    f.persistence->save();
}

} // namespace

TEST(RecentlyDeleted, sectionsFollowWhatIsInTheTrash)
{
    struct Case {
        const char* name;
        std::function<void(LibraryWindowFixture&)> seed;
        QStringList rows;
        qsizetype items;
    };
    const Case cases[] = {
        {"nothing", [](LibraryWindowFixture& f) { f.snippet(QStringLiteral("live")); }, {}, 0},
        {"only snippets",
         [](LibraryWindowFixture& f) {
             CategoryEntity* work = f.category(QStringLiteral("Work"));
             SnippetEntity* a = f.snippet(QStringLiteral("a"), QStringLiteral(";a"), {}, work);
             SnippetEntity* b = f.snippet(QStringLiteral("b"));
             f.persistence->trashSnippets({a});
             f.clock.advance(1000);
             f.persistence->trashSnippets({b});
         },
         {"# Snippets", "b |  | 30d", "a | ;a | 30d"},
         2},
        {"only a category with no snippets in the trash",
         [](LibraryWindowFixture& f) {
             CategoryEntity* empty = f.category(std::nullopt);
             f.persistence->trashCategory(empty);
         },
         {"# Categories", "Unnamed |  | 30d"},
         1},
        {"a category trashed with its live snippets, both sections, categories first",
         [](LibraryWindowFixture& f) {
             CategoryEntity* work = f.category(QStringLiteral("Work"));
             SnippetEntity* alone = f.snippet(QStringLiteral("trashed alone"), {}, {}, work);
             f.snippet(QStringLiteral("with it"), {}, {}, work);
             f.persistence->trashSnippets({alone});
             f.clock.advance(10 * kDay);
             f.persistence->trashCategory(work);
         },
         {"# Categories", "Work | 2 snippets | 30d", "# Snippets", "with it |  | 30d", "trashed alone |  | 20d"},
         3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LibraryWindowFixture f;
        c.seed(f);
        f.open();
        showTrash(f);
        TrashListView* list = f.view->trashList();
        ASSERT_EQ(f.view->currentContentPage(), list);
        EXPECT_EQ(rowsOf(list), c.rows);
        EXPECT_EQ(list->isShowingEmptyState(), c.rows.isEmpty());
        if (c.rows.isEmpty()) {
            EXPECT_EQ(list->emptyState()->titleLabel()->text(), "Recently Deleted is Empty");
            EXPECT_EQ(list->emptyState()->subtitleLabel()->text(), "Deleted snippets and categories are kept here for 30 days.");
            EXPECT_TRUE(list->emptyState()->subtitleLabel()->wordWrap());
            f.screenshot(QStringLiteral("trash-empty"));
        }
        // Headers are no items: selecting everything selects only rows.
        list->listView()->selectAll();
        EXPECT_EQ(f.vm().trashSelection().size(), c.items);
    }
}

TEST(RecentlyDeleted, theListFollowsTheStoreAndEndsInTheEmptyState)
{
    LibraryWindowFixture f;
    SnippetEntity* a = f.snippet(QStringLiteral("a"));
    f.persistence->trashSnippets({a});
    f.open();
    showTrash(f);
    TrashListView* list = f.view->trashList();
    EXPECT_FALSE(list->isShowingEmptyState());

    // A snippet deleted elsewhere arrives; one restored leaves.
    SnippetEntity* b = f.snippet(QStringLiteral("b"));
    f.persistence->trashSnippets({b});
    f.settle();
    EXPECT_EQ(rowsOf(list), (QStringList{"# Snippets", "b |  | 30d", "a |  | 30d"}));
    f.persistence->restoreSnippet(a);
    f.persistence->restoreSnippet(b);
    f.settle();
    EXPECT_TRUE(list->isShowingEmptyState());
}

TEST(RecentlyDeleted, theDeleteKeyAsksThenDeletesOnlyWhatIsStillInTheTrash)
{
    TrashWindow f;
    CategoryEntity* work = f.work;
    SnippetEntity* a = f.a;
    SnippetEntity* b = f.b;
    f.persistence->trashCategory(work);
    f.persistence->trashSnippets({a, b});
    f.open();
    showTrash(f);
    TrashListView* list = f.view->trashList();
    QListView* rows = list->listView();
    rows->setFocus();

    QTest::keyClick(rows, Qt::Key_Delete);
    EXPECT_EQ(f.view->presentedAlert(), nullptr) << "nothing selected, nothing asked";

    // Rows: # Categories, Work, # Snippets, then a, b, "in work" in some order of equal dates.
    const int rowA = list->model()->rowOf(TrashSelection::snippet(a->objectID()));
    const int rowB = list->model()->rowOf(TrashSelection::snippet(b->objectID()));
    LibraryWindowFixture::clickRow(rows, rowA);
    QTest::keyClick(rows, Qt::Key_Delete);
    QMessageBox* box = f.waitForAlert();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->text(), "Delete Permanently?");
    EXPECT_EQ(box->informativeText(), "This cannot be undone.");
    LibraryWindowFixture::clickButton(box, QStringLiteral("Cancel"));
    EXPECT_TRUE(waitUntil([&] { return f.view->presentedAlert() == nullptr; }));
    EXPECT_TRUE(f.context().existingObject(a->objectID()));

    LibraryWindowFixture::clickRow(rows, list->model()->rowOf(TrashSelection::category(work->objectID())), Qt::ControlModifier);
    LibraryWindowFixture::clickRow(rows, rowB, Qt::ControlModifier);
    EXPECT_EQ(f.vm().trashSelection().size(), 3);
    EXPECT_EQ(f.view->currentDetailPage()->objectName(), "trashDetail");
    EXPECT_NE(shownDetail<TrashBulkActionPanel>(f), nullptr);
    QTest::keyClick(rows, Qt::Key_Delete);
    box = f.waitForAlert();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->text(), "Delete 2 snippets and 1 category Permanently?");

    // While the question is open, another machine restores b.
    b->setTrashedAt(std::nullopt);
    f.persistence->save();
    LibraryWindowFixture::clickButton(box, QStringLiteral("Delete Permanently"));
    f.settle();
    EXPECT_FALSE(f.context().existingObject(a->objectID()));
    EXPECT_FALSE(f.context().existingObject(work->objectID()));
    EXPECT_FALSE(f.exists(f.inWork)) << "trashed with its category";
    ASSERT_TRUE(f.context().existingObject(b->objectID())) << "live again: not the trash's to delete";
    EXPECT_FALSE(b->trashedAt());
    EXPECT_FALSE(f.context().hasChanges());
    EXPECT_TRUE(f.vm().trashSelection().isEmpty());
    EXPECT_EQ(f.view->currentDetailPage()->objectName(), "trashPlaceholder");
    EXPECT_TRUE(list->isShowingEmptyState());
}

TEST(RecentlyDeleted, snippetDetailShowsTheRichBodyReadOnlyAndSurvivesRestoreThenDelete)
{
    LibraryWindowFixture f;
    CategoryEntity* work = f.category(QStringLiteral("Work"));
    SnippetEntity* rich = f.snippet(QStringLiteral("Greeting"), QStringLiteral(";hi"), QStringLiteral("Hello world"), work);
    AttributedText body(QStringLiteral("Hello world"));
    TextAttributes bold;
    bold.font = FontAttributes{QStringLiteral("Sans"), 13, true, false};
    body.setAttributes(TextRange{0, 5}, bold);
    rich->setIsRichText(true);
    rich->setExpandedTextRTF(RtfWriter::write(body));
    f.persistence->trashCategory(work);
    f.clock.advance(60'000);
    f.open();
    showTrash(f, {TrashSelection::snippet(rich->objectID())});

    auto* view = shownDetail<TrashSnippetDetailView>(f);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->titleLabel()->text(), "Greeting");
    EXPECT_EQ(view->abbreviationLabel()->text(), ";hi");
    EXPECT_EQ(view->deletedLine()->text(), "Deleted 1 minute ago") << "one counted as one";
    EXPECT_EQ(view->badge()->days(), 30);
    ASSERT_TRUE(view->isShowingRichBody());
    RichTextPreview* preview = view->richPreview();
    EXPECT_TRUE(preview->isReadOnly());
    EXPECT_TRUE(preview->textInteractionFlags() & Qt::TextSelectableByMouse);
    EXPECT_EQ(preview->toPlainText(), "Hello world");
    EXPECT_TRUE(preview->document()->begin().begin().fragment().charFormat().font().bold()) << "the formatting is shown";
    QTextCursor start(preview->document());
    const QPoint firstLetter = preview->viewport()->mapTo(view, preview->cursorRect(start).topLeft());
    EXPECT_GE(firstLetter.x(), 24) << "the body is inset from the column's edge";
    f.screenshot(QStringLiteral("trash-snippet-detail"));

    // "Restore": the snippet and its category come back; the view stays, without the badge, the
    // "Deleted" line, and with nothing left for its buttons to do.
    QTest::mouseClick(view->restoreButton(), Qt::LeftButton);
    f.settle();
    EXPECT_FALSE(rich->trashedAt());
    EXPECT_FALSE(work->trashedAt());
    ASSERT_EQ(shownDetail<TrashSnippetDetailView>(f), view) << "the selection still names it";
    EXPECT_TRUE(view->badge()->isHidden());
    EXPECT_TRUE(view->deletedLine()->isHidden());
    EXPECT_FALSE(view->deleteButton()->isEnabled());
    EXPECT_FALSE(view->restoreButton()->isEnabled());
    QTest::mouseClick(view->deleteButton(), Qt::LeftButton);
    view->deletePermanently(); // even when asked directly
    f.settle();
    ASSERT_TRUE(f.context().existingObject(rich->objectID())) << "a restored snippet is the user's again";
    EXPECT_FALSE(f.context().hasChanges());
}

TEST(RecentlyDeleted, snippetDetailFallsBackToThePlainBodyAndDropsEmptyLines)
{
    struct Case {
        const char* name;
        bool isRich;
        std::optional<QByteArray> rtf;
        std::optional<QString> abbreviation;
        QString shownBody;
    };
    const Case cases[] = {
        {"rich bytes that are not RTF", true, QByteArray("not rtf at all"), QStringLiteral(";x"), "the plain body"},
        {"rich without bytes", true, std::nullopt, QString(), "the plain body"},
        {"plain with left-over RTF", false, RtfWriter::write(AttributedText(QStringLiteral("old rich"))), std::nullopt,
         "the plain body"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LibraryWindowFixture f;
        SnippetEntity* s = f.snippet(QStringLiteral("s"), c.abbreviation, QStringLiteral("the plain body"));
        s->setIsRichText(c.isRich);
        s->setExpandedTextRTF(c.rtf);
        f.persistence->trashSnippets({s});
        f.open();
        showTrash(f, {TrashSelection::snippet(s->objectID())});
        auto* view = shownDetail<TrashSnippetDetailView>(f);
        ASSERT_NE(view, nullptr);
        EXPECT_FALSE(view->isShowingRichBody());
        EXPECT_EQ(view->plainBody()->text(), c.shownBody);
        EXPECT_GE(view->plainBody()->mapTo(view, view->plainBody()->contentsRect().topLeft()).x(), 24)
            << "the body is inset from the column's edge";
        EXPECT_EQ(view->abbreviationLabel()->isHidden(), c.abbreviation.value_or(QString()).isEmpty());
    }
}

// A body of one line as long as the store allows, with no place to wrap, is shown whole and copied
// as it is, though the view holds it in many blocks (how quickly: LibraryWindowBench).
TEST(RecentlyDeleted, snippetDetailShowsABodyOfOneMegabyteLineWhole)
{
    QString line;
    quint32 seed = 1;
    while (line.size() < 1024 * 1024) {
        seed = seed * 1664525u + 1013904223u;
        line += QLatin1Char("0123456789abcdef"[(seed >> 12) % 16]);
    }
    LibraryWindowFixture f;
    SnippetEntity* s = f.snippet(QStringLiteral("Blob"), QStringLiteral(";blob"), line);
    f.persistence->trashSnippets({s});
    f.open();
    showTrash(f, {TrashSelection::snippet(s->objectID())});

    auto* view = shownDetail<TrashSnippetDetailView>(f);
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(view->plainBody()->text() == line);
    EXPECT_GT(view->plainBody()->document()->blockCount(), 1);
    view->plainBody()->selectAll();
    view->plainBody()->copy();
    EXPECT_TRUE(QApplication::clipboard()->text() == line);

    // And so the rich one.
    s->setIsRichText(true);
    s->setExpandedTextRTF(RtfWriter::write(AttributedText(line)));
    f.persistence->save();
    f.settle();
    ASSERT_TRUE(view->isShowingRichBody());
    view->richPreview()->selectAll();
    view->richPreview()->copy();
    EXPECT_TRUE(QApplication::clipboard()->text() == line);
}

TEST(RecentlyDeleted, categoryDetailCountsAndListsOnlyTheSnippetsARestoreBringsBack)
{
    struct Case {
        int trashedSnippets;
        QString countLine; // empty: hidden
    };
    const Case cases[] = {{0, {}}, {1, "1 snippet will be restored"}, {3, "3 snippets will be restored"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.trashedSnippets);
        LibraryWindowFixture f;
        CategoryEntity* work = f.category(QStringLiteral("Work"), QStringLiteral("#E8544E"));
        QStringList titles;
        for (int i = 0; i < c.trashedSnippets; ++i) {
            f.snippet(QStringLiteral("snippet %1").arg(i), {}, {}, work);
            titles.prepend(QStringLiteral("snippet %1").arg(i)); // newest first
        }
        f.persistence->trashCategory(work);
        SnippetEntity* attached = f.snippet(QStringLiteral("live, attached by a restore"), {}, {}, work);
        f.open();
        showTrash(f, {TrashSelection::category(work->objectID())});

        auto* view = shownDetail<TrashCategoryDetailView>(f);
        ASSERT_NE(view, nullptr);
        EXPECT_EQ(view->nameLabel()->text(), "Work");
        EXPECT_EQ(view->restoreCountLine()->isHidden(), c.countLine.isEmpty());
        if (!c.countLine.isEmpty()) {
            EXPECT_EQ(view->restoreCountLine()->text(), c.countLine);
        }
        QStringList listed;
        for (int row = 0; row < view->snippetList()->count(); ++row)
            listed << view->snippetList()->item(row)->text();
        EXPECT_EQ(listed, titles) << "the live snippet is not listed";
        EXPECT_EQ(view->emptyNote()->isHidden(), c.trashedSnippets > 0);
        EXPECT_EQ(view->emptyNote()->text(), "This category contained no snippets.");

        // "Delete Permanently" acts on the first click; the live snippet stays, without a category.
        ASSERT_TRUE(view->deleteButton()->isEnabled());
        QTest::mouseClick(view->deleteButton(), Qt::LeftButton);
        f.settle();
        EXPECT_FALSE(f.context().existingObject(work->objectID()));
        ASSERT_TRUE(f.context().existingObject(attached->objectID()));
        EXPECT_EQ(attached->category(), nullptr);
        EXPECT_FALSE(f.context().hasChanges());
        EXPECT_EQ(f.view->currentDetailPage()->objectName(), "trashPlaceholder");
    }
}

// After "Restore" the detail stays on screen while the selection names the category: it then
// shows what the category holds, not an empty category beside an empty "Recently Deleted".
TEST(RecentlyDeleted, aRestoredCategoryShowsTheSnippetsItHolds)
{
    for (const bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        ScopedPalette palette(dark ? ScopedPalette::dark() : QApplication::palette());
        LibraryWindowFixture f;
        CategoryEntity* work = f.category(QStringLiteral("Work"));
        f.snippet(QStringLiteral("first"), {}, {}, work);
        f.clock.advance(1000);
        f.snippet(QStringLiteral("second"), {}, {}, work);
        f.persistence->trashCategory(work);
        f.open();
        showTrash(f, {TrashSelection::category(work->objectID())});
        auto* view = shownDetail<TrashCategoryDetailView>(f);
        ASSERT_NE(view, nullptr);
        ASSERT_EQ(view->restoreCountLine()->text(), "2 snippets will be restored");

        QTest::mouseClick(view->restoreButton(), Qt::LeftButton);
        f.settle();
        ASSERT_EQ(shownDetail<TrashCategoryDetailView>(f), view) << "the selection still names it";
        EXPECT_TRUE(f.view->trashList()->isShowingEmptyState());
        EXPECT_TRUE(view->emptyNote()->isHidden()) << "it did hold snippets";
        EXPECT_TRUE(view->restoreCountLine()->isHidden()) << "nothing is left to restore";
        QStringList listed;
        for (int row = 0; row < view->snippetList()->count(); ++row)
            listed << view->snippetList()->item(row)->text();
        EXPECT_EQ(listed, (QStringList{"second", "first"}));
        EXPECT_FALSE(view->restoreButton()->isEnabled());
        f.screenshot(dark ? QStringLiteral("trash-category-detail-restored-dark") : QStringLiteral("trash-category-detail-restored"));
    }
}

TEST(RecentlyDeleted, bulkPanelRestoresAllAtOnceAndDeletesAllAfterAsking)
{
    TrashWindow f;
    CategoryEntity* work = f.work;
    SnippetEntity* a = f.a;
    SnippetEntity* b = f.b;
    SnippetEntity* inWork = f.inWork;
    f.persistence->trashSnippets({inWork, a, b});
    f.persistence->trashCategory(work);
    f.open();
    const QSet<TrashSelection> selection{TrashSelection::snippet(a->objectID()), TrashSelection::snippet(b->objectID()),
                                         TrashSelection::category(work->objectID())};
    showTrash(f, selection);

    auto* panel = shownDetail<TrashBulkActionPanel>(f);
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->headerLabel()->text(), "2 snippets and 1 category selected");
    QTest::mouseClick(panel->deleteAllButton(), Qt::LeftButton);
    QMessageBox* box = f.waitForAlert();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->text(), "Delete 2 snippets and 1 category Permanently?");
    EXPECT_EQ(box->informativeText(), "This cannot be undone.");
    LibraryWindowFixture::clickButton(box, QStringLiteral("Cancel"));
    f.settle();
    EXPECT_EQ(shownDetail<TrashBulkActionPanel>(f), panel) << "Cancel leaves the panel";
    EXPECT_EQ(f.vm().trashSelection(), selection);
    EXPECT_TRUE(a->trashedAt());

    QTest::mouseClick(panel->restoreAllButton(), Qt::LeftButton);
    f.settle();
    for (SnippetEntity* s : {inWork, a, b})
        EXPECT_FALSE(s->trashedAt()) << s->displayTitle().toStdString();
    EXPECT_FALSE(work->trashedAt());
    EXPECT_TRUE(f.vm().trashSelection().isEmpty());
    EXPECT_EQ(f.view->currentDetailPage()->objectName(), "trashPlaceholder");

    // Delete all: after the confirmation only.
    f.persistence->trashSnippets({a, b});
    showTrash(f, {TrashSelection::snippet(a->objectID()), TrashSelection::snippet(b->objectID())});
    panel = shownDetail<TrashBulkActionPanel>(f);
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->headerLabel()->text(), "2 snippets selected");
    QTest::mouseClick(panel->deleteAllButton(), Qt::LeftButton);
    box = f.waitForAlert();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->text(), "Delete 2 snippets Permanently?");
    LibraryWindowFixture::clickButton(box, QStringLiteral("Delete Permanently"));
    f.settle();
    EXPECT_FALSE(f.context().existingObject(a->objectID()));
    EXPECT_FALSE(f.context().existingObject(b->objectID()));
    EXPECT_TRUE(f.vm().trashSelection().isEmpty());
}

TEST(RecentlyDeleted, screenshotsOfTheListWithEveryBadgeColourAndACategoryDetail)
{
    for (const bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        ScopedPalette palette(dark ? ScopedPalette::dark() : QApplication::palette());
        LibraryWindowFixture f;
        CategoryEntity* work = f.category(QStringLiteral("Work"), QStringLiteral("#E8544E"));
        CategoryEntity* travel = f.category(QStringLiteral("Travel"), QStringLiteral("#34A853"));
        f.snippet(QStringLiteral("Weekly report"), QStringLiteral(";wr"), QStringLiteral("Report"), work);
        f.snippet(QStringLiteral("Out of office"), QStringLiteral(";ooo"), QStringLiteral("Away"), work);
        SnippetEntity* flight = f.snippet(QStringLiteral("Flight booking"), QStringLiteral(";fly"), {}, travel);
        SnippetEntity* address = f.snippet(std::nullopt, std::nullopt, QStringLiteral("221b Baker Street, London NW1 6XE"));
        SnippetEntity* old = f.snippet(QStringLiteral("Old signature"), QStringLiteral(";sig"));
        f.persistence->trashCategory(work);
        trashDaysAgo(f, flight, 24);  // 6 days left: orange
        trashDaysAgo(f, old, 28.5);   // 2 days left: red
        trashDaysAgo(f, address, 2);  // 28 days left: quiet
        f.open();
        showTrash(f, {TrashSelection::category(work->objectID())});
        ASSERT_NE(shownDetail<TrashCategoryDetailView>(f), nullptr);
        const QStringList rows = rowsOf(f.view->trashList());
        EXPECT_TRUE(rows.contains("Old signature | ;sig | 2d")) << rows.join('\n').toStdString();
        EXPECT_TRUE(rows.contains("Flight booking | ;fly | 6d"));
        EXPECT_TRUE(rows.contains("Work | 2 snippets | 30d"));
        f.screenshot(dark ? QStringLiteral("trash-list-dark") : QStringLiteral("trash-list"));

        // The "↩" of "Restore" keeps clear of its label: the ink of the symbol and of the first
        // letter, across the middle of the button, stand apart.
        QPushButton* restore = shownDetail<TrashCategoryDetailView>(f)->restoreButton();
        const QImage image = picture(restore);
        const QColor face = image.pixelColor(4, image.height() / 2);
        QList<int> inkColumns;
        for (int x = 0; x < image.width(); ++x)
            for (int y = image.height() / 4; y < image.height() * 3 / 4; ++y)
                if (colorDistance(image.pixelColor(x, y), face) > 100) {
                    inkColumns << x;
                    break;
                }
        int gap = 0;
        for (qsizetype i = 1; i < inkColumns.size() && gap == 0; ++i)
            if (inkColumns[i] - inkColumns[i - 1] > 1)
                gap = inkColumns[i] - inkColumns[i - 1] - 1;
        EXPECT_GE(gap, 6) << "between the symbol and \"Restore\"";

        const QStringList unfocused = focusFaults(f.window.get());
        EXPECT_TRUE(unfocused.isEmpty()) << unfocused.join(QLatin1Char('\n')).toStdString();
    }
}
