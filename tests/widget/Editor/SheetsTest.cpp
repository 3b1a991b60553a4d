#include "EditorFixture.h"

#include "Editor/CategoryEditorSheet.h"
#include "Editor/ColorSwatchGrid.h"
#include "Editor/ConflictWarningRow.h"
#include "Editor/NewSnippetSheet.h"
#include "Store/CategoryEntity.h"
#include "Store/SnippetEntity.h"
#include "support/TestEnvironment.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace quillmark::test {
namespace {

struct NewSheet {
    EditorFixture& f;
    std::vector<SnippetEntity*> created;
    std::vector<SnippetEntity*> navigations;
    bool openWhenNavigated = true;
    QPointer<NewSnippetSheet> sheet;

    NewSheet(EditorFixture& fixture, CategoryEntity* preselected = nullptr) : f(fixture)
    {
        sheet = new NewSnippetSheet(
            preselected, {*f.persistence, f.clock}, [this](SnippetEntity* s) { created.push_back(s); },
            [this](SnippetEntity* s) {
                openWhenNavigated = sheet && sheet->isVisible();
                navigations.push_back(s);
            });
        sheet->setAttribute(Qt::WA_DeleteOnClose);
        sheet->show();
    }
    ~NewSheet() { delete sheet.data(); }

    NewSnippetSheet* operator->() const { return sheet.data(); }
    bool isOpen() const { return sheet && sheet->isVisible(); }
};

TEST(NewSnippetSheet, CreateIsEnabledOnlyForANonBlankAbbreviation)
{
    EditorFixture f;
    NewSheet sheet(f);
    for (const auto& [typed, enabled] : std::vector<std::pair<QString, bool>>{
             {QString(), false}, {QStringLiteral("  \t\u00A0"), false}, {QStringLiteral(" mre "), true}}) {
        sheet->abbreviationField()->setText(typed);
        EXPECT_EQ(sheet->createButton()->isEnabled(), enabled) << typed.toStdString();
        EXPECT_FALSE(sheet->conflictRow()->isVisible());
    }
}

TEST(NewSnippetSheet, CreateStoresAnEmptyPlainSnippetWithTheTrimmedAbbreviation)
{
    EditorFixture f;
    CategoryEntity* work = f.category(QStringLiteral("Work"));
    NewSheet sheet(f, work);
    EXPECT_EQ(sheet->categoryMenu()->currentText(), QStringLiteral("Work")) << "preselected";
    QTest::keyClicks(sheet->titleField(), "  Weekly  ");
    QTest::keyClicks(sheet->abbreviationField(), " \twk ");
    saveScreenshot(sheet.sheet, QStringLiteral("new-snippet-sheet"));
    sheet->createButton()->click();

    ASSERT_EQ(sheet.created.size(), 1u);
    EXPECT_FALSE(sheet.isOpen());
    const auto rows = f.storedRows(QStringLiteral("SnippetEntity"));
    ASSERT_EQ(rows.size(), 1u);
    const QVariantMap& s = rows.front();
    EXPECT_EQ(s["title"], QStringLiteral("  Weekly  "));
    EXPECT_EQ(s["abbreviation"], QStringLiteral("wk"));
    EXPECT_EQ(s["expandedText"], QString());
    EXPECT_FALSE(s["expandedTextRTF"].isValid());
    EXPECT_EQ(s["isRichText"], qint64(0));
    EXPECT_EQ(s["isCodeSnippet"], qint64(0));
    EXPECT_FALSE(s["codeLanguage"].isValid());
    EXPECT_EQ(s["category"], f.storedRows(QStringLiteral("CategoryEntity")).front()["pk"]);
    EXPECT_EQ(s["createdAt"], f.clock.now().toMSecsSinceEpoch());
    EXPECT_EQ(s["updatedAt"], f.clock.now().toMSecsSinceEpoch());
    EXPECT_FALSE(s["id"].toString().isEmpty());
}

TEST(NewSnippetSheet, AnEmptyTitleIsStoredAsTheEmptyText)
{
    EditorFixture f;
    NewSheet sheet(f);
    QTest::keyClicks(sheet->abbreviationField(), "x");
    sheet->createButton()->click();
    ASSERT_EQ(sheet.created.size(), 1u);
    EXPECT_EQ(sheet.created.front()->title(), QString());
    EXPECT_EQ(sheet.created.front()->displayTitle(), QStringLiteral("Untitled Snippet"));
}

TEST(NewSnippetSheet, ConflictWarnsWithoutBlockingAndGoToSnippetClosesFirst)
{
    EditorFixture f;
    SnippetEntity* trashed = f.snippet(QStringLiteral("Old reply"), QStringLiteral("mre"), QStringLiteral("x"));
    trashed->setTrashedAt(f.clock.now());
    f.persistence->save();
    {
        NewSheet sheet(f);
        QTest::keyClicks(sheet->abbreviationField(), "mre");
        ASSERT_TRUE(sheet->conflictRow()->isVisible()) << "a snippet in Recently Deleted takes part";
        EXPECT_EQ(sheet->conflictRow()->conflict()->kind, AbbreviationConflict::Kind::duplicate);
        EXPECT_EQ(sheet->conflictRow()->textLabel()->text(), QStringLiteral("Already used by \"Old reply\""));
        EXPECT_TRUE(sheet->createButton()->isEnabled());
        QTest::keyClick(sheet->abbreviationField(), Qt::Key_Backspace);
        EXPECT_EQ(sheet->conflictRow()->conflict()->kind, AbbreviationConflict::Kind::prefixConflict);

        sheet->conflictRow()->goButton()->click();
        EXPECT_EQ(sheet.navigations, std::vector<SnippetEntity*>{trashed});
        EXPECT_FALSE(sheet.openWhenNavigated) << "closed before the host navigates";
        EXPECT_TRUE(sheet.created.empty());
        EXPECT_EQ(f.context().count(SnippetEntity::fetchRequest()), 1) << "nothing stored";
    }
    {
        NewSheet sheet(f);
        QTest::keyClicks(sheet->abbreviationField(), "mre");
        sheet->createButton()->click();
        EXPECT_EQ(sheet.created.size(), 1u) << "a warning never blocks Create";
        EXPECT_EQ(sheet.created.front()->abbreviation(), QStringLiteral("mre"));
    }
}

TEST(NewSnippetSheet, AFailedSaveKeepsTheSheetOpenWithTheReasonAndStoresNothing)
{
    EditorFixture f;
    NewSheet sheet(f);
    QTest::keyClicks(sheet->titleField(), "Draft");
    QTest::keyClicks(sheet->abbreviationField(), "dr");
    f.refuseWrites(QStringLiteral("SnippetEntity"));
    sheet->createButton()->click();

    EXPECT_TRUE(sheet.created.empty()) << "onCreated is not told of a snippet that is not stored";
    EXPECT_TRUE(sheet.isOpen());
    ASSERT_TRUE(f.persistence->syncError());
    EXPECT_TRUE(sheet->errorLine()->isVisible());
    EXPECT_EQ(sheet->errorLine()->text(), f.persistence->syncError()->localizedDescription());
    EXPECT_EQ(f.context().count(SnippetEntity::fetchRequest()), 0) << "no unsaved snippet left behind";
    EXPECT_EQ(sheet->titleField()->text(), QStringLiteral("Draft"));

    f.allowWrites(QStringLiteral("SnippetEntity"));
    sheet->createButton()->click();
    EXPECT_EQ(sheet.created.size(), 1u);
    EXPECT_EQ(f.storedRows(QStringLiteral("SnippetEntity")).size(), 1u) << "exactly one snippet, not one per try";
}

TEST(NewSnippetSheet, ACategoryMadeOnTheSpotIsChosenAndCancellingChangesNothing)
{
    EditorFixture f;
    CategoryEntity* work = f.category(QStringLiteral("Work"));
    NewSheet sheet(f, work);

    sheet->newCategoryButton()->click();
    ASSERT_TRUE(sheet->categorySheet());
    QPointer<CategoryEditorSheet> nested = sheet->categorySheet();
    QTest::keyClicks(nested->nameField(), "Travel");
    nested->cancelButton()->click();
    ASSERT_TRUE(waitUntil([&] { return nested.isNull(); }));
    EXPECT_EQ(sheet->categoryMenu()->currentText(), QStringLiteral("Work"));
    EXPECT_EQ(sheet->selectedCategory(), work);

    sheet->newCategoryButton()->click();
    nested = sheet->categorySheet();
    QTest::keyClicks(nested->nameField(), "Travel");
    QTest::keyClicks(sheet->abbreviationField(), "tv"); // the sheet beneath keeps its fields
    nested->confirmButton()->click();
    ASSERT_TRUE(waitUntil([&] { return nested.isNull(); }));
    ASSERT_NE(sheet->selectedCategory(), nullptr);
    EXPECT_EQ(sheet->selectedCategory()->name(), QStringLiteral("Travel"));
    EXPECT_EQ(sheet->categoryMenu()->currentText(), QStringLiteral("Travel"));
    EXPECT_FALSE(sheet->selectedCategory()->hasChanges()) << "stored at once";
    EXPECT_TRUE(sheet.isOpen());
    sheet->createButton()->click();
    ASSERT_EQ(sheet.created.size(), 1u);
    EXPECT_EQ(sheet.created.front()->category()->name(), QStringLiteral("Travel"));
    EXPECT_EQ(sheet.created.front()->abbreviation(), QStringLiteral("tv"));
}

struct CategorySheet {
    int done = 0;
    QPointer<CategoryEditorSheet> sheet;

    CategorySheet(EditorFixture& f, CategoryEntity* category)
    {
        sheet = new CategoryEditorSheet(category, {*f.persistence, f.clock}, [this] { ++done; });
        sheet->setAttribute(Qt::WA_DeleteOnClose);
        sheet->show();
    }
    ~CategorySheet() { delete sheet.data(); }
    CategoryEditorSheet* operator->() const { return sheet.data(); }
    bool isOpen() const { return sheet && sheet->isVisible(); }
    int selectedSwatch() const
    {
        int selected = -1;
        for (int i = 0; i < 8; ++i)
            if (sheet->colorGrid()->swatch(i)->isChecked()) {
                EXPECT_EQ(selected, -1) << "at most one swatch is chosen";
                selected = i;
            }
        return selected;
    }
};

struct LoadCase {
    const char* name;
    bool existing;
    std::optional<QString> storedName;
    std::optional<QString> storedColor;
    QString shownName;
    QString heldColor;
    int swatch; // -1: none
    QString storedAfterSave; // colour stored by Save without any change
};

class CategoryEditorSheetLoad : public ::testing::TestWithParam<LoadCase> {};

TEST_P(CategoryEditorSheetLoad, ShowsTheCategoryAndSavingUnchangedKeepsWhatItShows)
{
    const LoadCase& c = GetParam();
    EditorFixture f;
    CategoryEntity* category = c.existing ? f.category(c.storedName, c.storedColor) : nullptr;
    CategorySheet sheet(f, category);
    EXPECT_EQ(sheet->windowTitle(), c.existing ? QStringLiteral("Edit Category") : QStringLiteral("New Category"));
    EXPECT_EQ(sheet->confirmButton()->text(), c.existing ? QStringLiteral("Save") : QStringLiteral("Create"));
    EXPECT_EQ(sheet->nameField()->text(), c.shownName);
    EXPECT_EQ(sheet->colorHex(), c.heldColor);
    EXPECT_EQ(sheet.selectedSwatch(), c.swatch);
    if (!c.existing)
        return;
    f.clock.advance(30'000);
    sheet->confirmButton()->click();
    EXPECT_EQ(sheet.done, 1);
    EXPECT_FALSE(sheet.isOpen());
    EXPECT_EQ(category->colorHex(), c.storedAfterSave);
    EXPECT_EQ(category->name(), c.shownName);
    EXPECT_EQ(category->updatedAt(), f.clock.now()) << "a save without changes still stamps it";
    EXPECT_FALSE(category->hasChanges());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CategoryEditorSheetLoad,
    ::testing::Values(
        LoadCase{"New", false, {}, {}, QString(), QStringLiteral("#4A90D9"), 0, {}},
        LoadCase{"PaletteColour", true, QStringLiteral("Work"), QStringLiteral("#E74C3C"), QStringLiteral("Work"), QStringLiteral("#E74C3C"), 2,
                 QStringLiteral("#E74C3C")},
        LoadCase{"MissingName", true, std::nullopt, QStringLiteral("#2ECC71"), QStringLiteral("Unnamed"), QStringLiteral("#2ECC71"), 3,
                 QStringLiteral("#2ECC71")},
        LoadCase{"MissingColour", true, QStringLiteral("Home"), std::nullopt, QStringLiteral("Home"), QStringLiteral("#4A90D9"), 0,
                 QStringLiteral("#4A90D9")},
        LoadCase{"ColourNotInThePalette", true, QStringLiteral("Misc"), QStringLiteral("#123456"), QStringLiteral("Misc"),
                 QStringLiteral("#123456"), -1, QStringLiteral("#123456")},
        LoadCase{"PaletteColourInOtherCase", true, QStringLiteral("Misc"), QStringLiteral("#4a90d9"), QStringLiteral("Misc"),
                 QStringLiteral("#4a90d9"), -1, QStringLiteral("#4a90d9")}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CategoryEditorSheet, EditingWritesNameAsTypedAndTheChosenSwatchOnly)
{
    EditorFixture f;
    CategoryEntity* work = f.category(QStringLiteral("Work"), QStringLiteral("#4A90D9"));
    const qint32 sortOrder = work->sortOrder();
    const auto createdAt = work->createdAt();
    {
        CategorySheet sheet(f, work);
        sheet->colorGrid()->swatch(4)->click();
        EXPECT_EQ(sheet.selectedSwatch(), 4);
        EXPECT_EQ(sheet->colorGrid()->swatch(4)->accessibleDescription(), QStringLiteral("Selected"));
        EXPECT_EQ(sheet->colorGrid()->swatch(0)->accessibleDescription(), QString());
        EXPECT_EQ(sheet->colorGrid()->swatch(4)->accessibleName(), QStringLiteral("Orange"));
        EXPECT_EQ(work->colorHex(), QStringLiteral("#4A90D9")) << "nothing reaches the store before Save";
        sheet->cancelButton()->click();
        EXPECT_EQ(sheet.done, 0);
        EXPECT_FALSE(sheet.isOpen());
    }
    EXPECT_EQ(work->colorHex(), QStringLiteral("#4A90D9"));
    {
        CategorySheet sheet(f, work);
        sheet->nameField()->setText(QStringLiteral("  Office "));
        sheet->colorGrid()->swatch(7)->click();
        saveScreenshot(sheet.sheet, QStringLiteral("category-sheet"));
        sheet->confirmButton()->click();
        EXPECT_EQ(sheet.done, 1);
    }
    const auto rows = f.storedRows(QStringLiteral("CategoryEntity"));
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows.front()["name"], QStringLiteral("  Office ")) << "stored as typed";
    EXPECT_EQ(rows.front()["colorHex"], QStringLiteral("#9B59B6"));
    EXPECT_EQ(rows.front()["sortOrder"], qint64(sortOrder));
    EXPECT_EQ(rows.front()["createdAt"], createdAt->toMSecsSinceEpoch());
    EXPECT_EQ(rows.front()["updatedAt"], f.clock.now().toMSecsSinceEpoch());
}

// A category edited elsewhere while the sheet is open: what the user left alone follows, what the
// user changed is what Save writes.
struct CategoryUnderneathCase {
    const char* name;
    const char* typedName;  // none: the name is left alone
    int swatch;             // -1: the colour is left alone
    const char* change;
    QString shownName;      // the sheet once the change is shown, and the store after Save
    QString colorHex;
};

class CategoryEditorSheetUnderneath : public ::testing::TestWithParam<CategoryUnderneathCase> {};

TEST_P(CategoryEditorSheetUnderneath, FieldsLeftAloneFollowAndSaveWritesOnlyTheEdits)
{
    const CategoryUnderneathCase& c = GetParam();
    EditorFixture f;
    CategoryEntity* work = f.category(QStringLiteral("Work"), QStringLiteral("#4A90D9"));
    CategorySheet sheet(f, work);
    if (c.typedName)
        sheet->nameField()->setText(QString::fromUtf8(c.typedName));
    if (c.swatch >= 0)
        sheet->colorGrid()->swatch(c.swatch)->click();

    f.changeUnderneath(work, QString::fromUtf8(c.change));
    QApplication::processEvents();
    EXPECT_EQ(sheet->nameField()->text(), c.shownName);
    EXPECT_EQ(sheet->colorHex(), c.colorHex);

    sheet->confirmButton()->click();
    EXPECT_EQ(sheet.done, 1);
    const auto rows = f.storedRows(QStringLiteral("CategoryEntity"));
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows.front()["name"], c.shownName);
    EXPECT_EQ(rows.front()["colorHex"], c.colorHex);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CategoryEditorSheetUnderneath,
    ::testing::Values(
        CategoryUnderneathCase{"NoEditFollows", nullptr, -1, "name = 'Office', colorHex = '#E74C3C'", QStringLiteral("Office"),
                               QStringLiteral("#E74C3C")},
        CategoryUnderneathCase{"ATypedNameStaysAndTheColourFollows", "Mine", -1, "name = 'Theirs', colorHex = '#E74C3C'",
                               QStringLiteral("Mine"), QStringLiteral("#E74C3C")},
        CategoryUnderneathCase{"AChosenColourStaysAndTheNameFollows", nullptr, 7, "name = 'Office', colorHex = '#E74C3C'",
                               QStringLiteral("Office"), QStringLiteral("#9B59B6")}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CategoryEditorSheet, TheButtonNeedsANonBlankNameAndNamesNeedNotBeUnique)
{
    EditorFixture f;
    f.category(QStringLiteral("Work"));
    CategorySheet sheet(f, nullptr);
    for (const auto& [typed, enabled] : std::vector<std::pair<QString, bool>>{
             {QString(), false}, {QStringLiteral(" \t\u00A0"), false}, {QStringLiteral(" Work "), true}}) {
        sheet->nameField()->setText(typed);
        EXPECT_EQ(sheet->confirmButton()->isEnabled(), enabled) << typed.toStdString();
    }
    sheet->nameField()->setText(QStringLiteral("Work"));
    sheet->confirmButton()->click();
    EXPECT_EQ(sheet.done, 1);
    const auto categories = f.context().fetch(CategoryEntity::fetchRequest());
    ASSERT_EQ(categories.size(), 2u);
}

TEST(CategoryEditorSheet, AFailedSaveKeepsTheSheetOpenAndTheStoreAsItWas)
{
    EditorFixture f;
    CategoryEntity* work = f.category(QStringLiteral("Work"), QStringLiteral("#4A90D9"));
    f.refuseWrites(QStringLiteral("CategoryEntity"));
    {
        CategorySheet sheet(f, nullptr);
        sheet->nameField()->setText(QStringLiteral("Travel"));
        sheet->confirmButton()->click();
        EXPECT_EQ(sheet.done, 0) << "onDone is not told of a category that is not stored";
        EXPECT_TRUE(sheet.isOpen());
        EXPECT_TRUE(sheet->errorLine()->isVisible());
        EXPECT_EQ(f.context().count(CategoryEntity::fetchRequest()), 1) << "no unsaved category left behind";
    }
    {
        CategorySheet sheet(f, work);
        sheet->nameField()->setText(QStringLiteral("Office"));
        sheet->colorGrid()->swatch(2)->click();
        sheet->confirmButton()->click();
        EXPECT_EQ(sheet.done, 0);
        EXPECT_TRUE(sheet.isOpen());
        EXPECT_EQ(work->name(), QStringLiteral("Work")) << "the object keeps what the store holds";
        EXPECT_EQ(work->colorHex(), QStringLiteral("#4A90D9"));
        f.allowWrites(QStringLiteral("CategoryEntity"));
        sheet->confirmButton()->click();
        EXPECT_EQ(sheet.done, 1);
        EXPECT_FALSE(sheet.isOpen());
    }
    EXPECT_EQ(work->name(), QStringLiteral("Office"));
    EXPECT_EQ(work->colorHex(), QStringLiteral("#E74C3C"));
}

// The reason a store gives when no library is open runs to two lines or more: the sheets show all
// of it, inside the sheet, above the buttons.
TEST(SheetErrorLine, ALongReasonWrapsInsideTheSheet)
{
    EditorFixture f;
    f.persistence->close();
    auto check = [&](QDialog* sheet, QLabel* line, QWidget* button) {
        ASSERT_TRUE(f.persistence->syncError());
        const QString reason = f.persistence->syncError()->localizedDescription();
        ASSERT_TRUE(line->isVisible());
        EXPECT_EQ(line->text(), reason);
        const QRect needed = line->fontMetrics().boundingRect(QRect(0, 0, line->width(), 10000), Qt::TextWordWrap, reason);
        EXPECT_GE(needed.height(), 2 * line->fontMetrics().lineSpacing()) << "the reason is longer than one line";
        EXPECT_GE(line->height(), needed.height()) << "every line of it is shown";
        const QRect shown(line->mapTo(sheet, QPoint(0, 0)), line->size());
        EXPECT_TRUE(sheet->rect().contains(shown)) << "inside the sheet";
        EXPECT_LE(shown.bottom(), button->mapTo(sheet, QPoint(0, 0)).y()) << "above the buttons";
    };
    {
        NewSheet sheet(f);
        QTest::keyClicks(sheet->abbreviationField(), "dr");
        sheet->createButton()->click();
        QApplication::processEvents();
        check(sheet.sheet, sheet->errorLine(), sheet->createButton());
    }
    {
        CategorySheet sheet(f, nullptr);
        sheet->nameField()->setText(QStringLiteral("Travel"));
        sheet->confirmButton()->click();
        QApplication::processEvents();
        check(sheet.sheet, sheet->errorLine(), sheet->confirmButton());
    }
}

} // namespace
} // namespace quillmark::test
