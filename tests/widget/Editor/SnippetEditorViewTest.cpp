#include "EditorFixture.h"

#include "App/SnippetRecords.h"
#include "Editor/ConflictWarningRow.h"
#include "Editor/PlainTextView.h"
#include "Editor/SnippetEditorView.h"
#include "Expansion/SnippetIndex.h"
#include "Expansion/TypingBuffer.h"
#include "RichText/RtfWriter.h"
#include "Store/SnippetEntity.h"
#include "Widgets/MiddleElidedLabel.h"
#include "Widgets/Prompter.h"
#include "support/Pixels.h"
#include "support/ScopedFont.h"
#include "support/ScopedPalette.h"
#include "support/TestEnvironment.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace quillmark::test {
namespace {

TEST(SnippetEditorView, LoadsTheSnippetAndIsCleanAfterOneTurn)
{
    EditorFixture f;
    CategoryEntity* work = f.category(QStringLiteral("Work"));
    SnippetEntity* snippet = f.snippet(QStringLiteral("Report"), QStringLiteral("mre"), QStringLiteral("Dear team"), work);
    f.editorState.setDirty(true); // what an earlier pane left behind

    SnippetEditorView view(snippet, f.editorState, f.editorDependencies(), {}, {});
    EXPECT_FALSE(f.editorState.isDirty()) << "cleared at once when shown";
    EXPECT_TRUE(f.editorState.hasSaveAction());
    f.editorState.setDirty(true); // a reaction to the loading, arriving on the way through the loop
    QApplication::processEvents();
    EXPECT_FALSE(f.editorState.isDirty()) << "cleared again one turn later";
    EXPECT_FALSE(view.isDirty());

    EXPECT_EQ(view.titleField()->text(), QStringLiteral("Report"));
    EXPECT_EQ(view.abbreviationField()->text(), QStringLiteral("mre"));
    EXPECT_EQ(view.plainText(), QStringLiteral("Dear team"));
    EXPECT_EQ(view.selectedCategory(), work);
    EXPECT_EQ(view.categoryMenu()->currentText(), QStringLiteral("Work"));
    EXPECT_EQ(view.contentMode(), SnippetEditorView::ContentMode::plain);
    EXPECT_EQ(view.saveButton()->accessibleDescription(), QStringLiteral("No unsaved changes"));
}

struct EditCase {
    const char* name;
    std::function<void(SnippetEditorView&, CategoryEntity* other)> edit;
    bool dirties;
};

class SnippetEditorViewEdits : public ::testing::TestWithParam<EditCase> {};

TEST_P(SnippetEditorViewEdits, EveryEditKindMakesThePaneAndTheWindowDirty)
{
    EditorFixture f;
    CategoryEntity* work = f.category(QStringLiteral("Work"));
    CategoryEntity* home = f.category(QStringLiteral("Home"));
    Pane pane(f, f.snippet(QStringLiteral("Report"), QStringLiteral("mre"), QStringLiteral("Dear team"), work));
    ASSERT_FALSE(pane->isDirty());

    GetParam().edit(*pane.view, home);

    EXPECT_EQ(pane->isDirty(), GetParam().dirties);
    EXPECT_EQ(f.editorState.isDirty(), GetParam().dirties);
    EXPECT_EQ(pane->saveButton()->accessibleDescription(),
              GetParam().dirties ? QStringLiteral("Saves all changes to this snippet") : QStringLiteral("No unsaved changes"));
}

void chooseCategory(SnippetEditorView& view, const QString& name)
{
    const int index = view.categoryMenu()->findText(name);
    ASSERT_GE(index, 0);
    view.categoryMenu()->setCurrentIndex(index);
    emit view.categoryMenu()->activated(index); // what a choice in the open menu reports
}

INSTANTIATE_TEST_SUITE_P(
    Edits, SnippetEditorViewEdits,
    ::testing::Values(
        EditCase{"TypingInTitle", [](SnippetEditorView& v, CategoryEntity*) { QTest::keyClicks(v.titleField(), "x"); }, true},
        EditCase{"TypingInAbbreviation", [](SnippetEditorView& v, CategoryEntity*) { QTest::keyClicks(v.abbreviationField(), "x"); }, true},
        EditCase{"TypingInTheBody", [](SnippetEditorView& v, CategoryEntity*) { QTest::keyClicks(v.plainTextView(), "x"); }, true},
        EditCase{"ChoosingAnotherCategory", [](SnippetEditorView& v, CategoryEntity*) { chooseCategory(v, QStringLiteral("Home")); }, true},
        EditCase{"ChoosingNone", [](SnippetEditorView& v, CategoryEntity*) { chooseCategory(v, QStringLiteral("None")); }, true},
        EditCase{"ChoosingTheSameCategory", [](SnippetEditorView& v, CategoryEntity*) { chooseCategory(v, QStringLiteral("Work")); }, false},
        EditCase{"SwitchingTheMode", [](SnippetEditorView& v, CategoryEntity*) { v.modeButton(SnippetEditorView::ContentMode::rich)->click(); }, true},
        EditCase{"ClickingTheModeShown", [](SnippetEditorView& v, CategoryEntity*) { v.modeButton(SnippetEditorView::ContentMode::plain)->click(); }, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SnippetEditorView, SaveWritesEveryFieldAndTheStoreKeepsThem)
{
    EditorFixture f;
    CategoryEntity* work = f.category(QStringLiteral("Work"));
    SnippetEntity* snippet = f.snippet(QStringLiteral("Report"), QStringLiteral("mre"), QStringLiteral("old"), work);
    snippet->setCodeLanguage(QStringLiteral("swift"));
    snippet->setIsCodeSnippet(true);
    f.persistence->save();
    Pane pane(f, snippet);

    pane->titleField()->clear();
    QTest::keyClicks(pane->titleField(), "   ");
    pane->abbreviationField()->clear();
    QTest::keyClicks(pane->abbreviationField(), " mr2 ");
    pane->plainTextView()->selectAll();
    QTest::keyClicks(pane->plainTextView(), "Hello there");
    chooseCategory(*pane.view, QStringLiteral("None"));
    f.clock.advance(5'000);
    pane->saveButton()->click();

    EXPECT_FALSE(pane->isDirty());
    EXPECT_FALSE(f.editorState.isDirty());
    EXPECT_FALSE(f.persistence->syncError());
    const auto rows = f.storedRows(QStringLiteral("SnippetEntity"));
    ASSERT_EQ(rows.size(), 1u);
    const QVariantMap& s = rows.front();
    EXPECT_EQ(s["title"], QStringLiteral("   ")) << "blanks are a title, not trimmed";
    EXPECT_EQ(s["abbreviation"], QStringLiteral(" mr2 ")) << "the pane stores the abbreviation as typed";
    EXPECT_EQ(s["expandedText"], QStringLiteral("Hello there"));
    EXPECT_FALSE(s["expandedTextRTF"].isValid());
    EXPECT_FALSE(s["category"].isValid()) << "None clears the category";
    EXPECT_EQ(s["isRichText"], qint64(0));
    EXPECT_EQ(s["isCodeSnippet"], qint64(0));
    EXPECT_EQ(s["codeLanguage"], QStringLiteral("swift")) << "not touched";
    EXPECT_EQ(s["updatedAt"], f.clock.now().toMSecsSinceEpoch());
}

TEST(SnippetEditorView, AnEmptyTitleIsStoredAsNoTitleAndASaveWithoutEditsStillMovesUpdatedAt)
{
    EditorFixture f;
    SnippetEntity* snippet = f.snippet(QStringLiteral("Report"), QStringLiteral("mre"), QStringLiteral("Body text"));
    Pane pane(f, snippet);
    pane->titleField()->clear();
    emit pane->titleField()->textEdited({});
    pane->save();
    EXPECT_EQ(snippet->title(), std::nullopt);
    EXPECT_EQ(snippet->displayTitle(), QStringLiteral("Body text"));

    f.clock.advance(60'000);
    QSignalSpy saved(&f.context(), &ViewContext::didSave);
    pane->save();
    EXPECT_EQ(saved.count(), 1) << "every save of the pane reaches the store";
    EXPECT_EQ(f.storedRows(QStringLiteral("SnippetEntity")).front()["updatedAt"], f.clock.now().toMSecsSinceEpoch());
}

TEST(SnippetEditorView, ControlSSavesFromAnywhereInThePane)
{
    EditorFixture f;
    SnippetEntity* snippet = f.snippet(QStringLiteral("Report"), QStringLiteral("mre"), QStringLiteral("Body"));
    Pane pane(f, snippet);
    pane->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(pane.view.get()));
    pane->plainTextView()->setFocus();
    pane->plainTextView()->moveCursor(QTextCursor::End);
    QTest::keyClicks(pane->plainTextView(), "!");
    ASSERT_TRUE(pane->isDirty());
    QTest::keyClick(pane->plainTextView(), Qt::Key_S, Qt::ControlModifier);
    EXPECT_FALSE(pane->isDirty());
    EXPECT_EQ(snippet->expandedText(), QStringLiteral("Body!"));
    EXPECT_EQ(pane->plainText(), QStringLiteral("Body!")) << "the shortcut typed nothing";
}

TEST(SnippetEditorView, ASavedAbbreviationReachesTheEngineRecords)
{
    EditorFixture f;
    SnippetEntity* snippet = f.snippet(QStringLiteral("Sig"), QStringLiteral("sig1"), QStringLiteral("Best, Ann"));
    // What the application does on every did-save of the view context.
    SnippetIndex index;
    QObject::connect(&f.context(), &ViewContext::didSave, [&] {
        std::vector<StoredSnippet> stored;
        for (SnippetEntity* s : f.persistence->fetchActiveSnippets())
            stored.push_back({s->abbreviation(), s->expandedText(), s->isRichText(), s->expandedTextRTF()});
        index = SnippetIndex(makeSnippetRecords(stored));
    });
    Pane pane(f, snippet);
    pane->abbreviationField()->selectAll();
    QTest::keyClicks(pane->abbreviationField(), ";ann");
    pane->plainTextView()->selectAll();
    QTest::keyClicks(pane->plainTextView(), "Kind regards, Ann");
    pane->save();

    TypingBuffer buffer;
    buffer.append(QStringLiteral("hello ;ann"));
    const auto match = index.firstMatch(buffer);
    ASSERT_TRUE(match);
    EXPECT_EQ(index.records()[match->index].expandedText, QStringLiteral("Kind regards, Ann"));
    TypingBuffer old;
    old.append(QStringLiteral("sig1"));
    EXPECT_FALSE(index.firstMatch(old)) << "the old abbreviation no longer expands";
}

TEST(SnippetEditorView, AFailedSaveKeepsThePaneDirtyAndTheStoredSnippetAsItWas)
{
    EditorFixture f;
    SnippetEntity* snippet = f.snippet(QStringLiteral("Report"), QStringLiteral("mre"), QStringLiteral("old body"));
    const QDateTime storedAt = *snippet->updatedAt();
    Pane pane(f, snippet);
    pane->plainTextView()->moveCursor(QTextCursor::End);
    QTest::keyClicks(pane->plainTextView(), " edited");
    f.refuseWrites(QStringLiteral("SnippetEntity"));
    f.clock.advance(1'000);

    pane->save();

    EXPECT_TRUE(f.persistence->syncError()) << "the reason is published";
    EXPECT_TRUE(pane->isDirty()) << "the edits are not saved and must not look saved";
    EXPECT_TRUE(f.editorState.isDirty()) << "so the window still guards them";
    EXPECT_EQ(snippet->expandedText(), QStringLiteral("old body")) << "the object holds what the store holds";
    EXPECT_EQ(snippet->updatedAt(), storedAt);
    EXPECT_EQ(pane->plainText(), QStringLiteral("old body edited")) << "nothing the user typed is lost";
    EXPECT_TRUE(pane->saveErrorLine()->isVisible());
    EXPECT_EQ(pane->saveErrorLine()->text(), f.persistence->syncError()->localizedDescription()) << "in the store's words";

    f.allowWrites(QStringLiteral("SnippetEntity"));
    pane->save();
    EXPECT_FALSE(pane->isDirty());
    EXPECT_TRUE(pane->saveErrorLine()->isHidden()) << "the reason goes with the fault";
    EXPECT_EQ(f.storedRows(QStringLiteral("SnippetEntity")).front()["expandedText"], QStringLiteral("old body edited"));
}

// What arrives underneath an open pane (another computer's change, merged into the context): a
// field without an edit shows it, an edited field keeps the user's text, and Save writes only the
// edited fields, so the arrival survives it.
struct UnderneathCase {
    const char* name;
    std::function<void(SnippetEditorView&)> edit; // the user's edits before the change arrives; none: no edit
    const char* change;                            // what arrives, as column assignments
    bool shownBeforeSaving;                        // false: saved in the very turn the change arrives
    // The pane once the change is shown, and the store after the save.
    QString title;
    QString abbreviation;
    QString body;
    QString category; // "None": no category
};

class SnippetEditorViewUnderneath : public ::testing::TestWithParam<UnderneathCase> {};

TEST_P(SnippetEditorViewUnderneath, FieldsWithoutEditsFollowTheStoredSnippetAndSaveWritesOnlyTheEdits)
{
    const UnderneathCase& c = GetParam();
    EditorFixture f;
    CategoryEntity* work = f.category(QStringLiteral("Work"));
    f.category(QStringLiteral("Home"));
    SnippetEntity* snippet = f.snippet(QStringLiteral("Report"), QStringLiteral("mre"), QStringLiteral("Dear team"), work);
    Pane pane(f, snippet);
    if (c.edit)
        c.edit(*pane.view);
    const bool edited = bool(c.edit);
    ASSERT_EQ(pane->isDirty(), edited);

    f.changeUnderneath(snippet, QString::fromUtf8(c.change));
    const auto shows = [&](const char* when) {
        EXPECT_EQ(pane->titleField()->text(), c.title) << when;
        EXPECT_EQ(pane->abbreviationField()->text(), c.abbreviation) << when;
        EXPECT_EQ(pane->plainText(), c.body) << when;
        EXPECT_EQ(pane->categoryMenu()->currentText(), c.category) << when;
    };
    if (c.shownBeforeSaving) {
        QApplication::processEvents();
        shows("once the change is shown");
        EXPECT_EQ(pane->isDirty(), edited) << "following the store is no edit";
        EXPECT_EQ(f.editorState.isDirty(), edited);
    }

    f.clock.advance(5'000);
    pane->save();
    QApplication::processEvents();
    EXPECT_FALSE(pane->isDirty());
    shows("after the save");
    const auto rows = f.storedRows(QStringLiteral("SnippetEntity"));
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows.front()["title"], c.title);
    EXPECT_EQ(rows.front()["abbreviation"], c.abbreviation);
    EXPECT_EQ(rows.front()["expandedText"], c.body);
    EXPECT_EQ(rows.front()["updatedAt"], f.clock.now().toMSecsSinceEpoch()) << "the save itself is the user's";
    QString category = QStringLiteral("None");
    for (const QVariantMap& row : f.storedRows(QStringLiteral("CategoryEntity")))
        if (rows.front()["category"].isValid() && row["pk"] == rows.front()["category"])
            category = row["name"].toString();
    EXPECT_EQ(category, c.category);
}

void typeBody(SnippetEditorView& view, const char* text)
{
    view.plainTextView()->selectAll();
    QTest::keyClicks(view.plainTextView(), text);
}

void typeTitle(SnippetEditorView& view, const char* text)
{
    view.titleField()->selectAll();
    QTest::keyClicks(view.titleField(), text);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SnippetEditorViewUnderneath,
    ::testing::Values(
        UnderneathCase{"NoEditFollowsARename", {}, "title = 'Report v2'", true,
                       QStringLiteral("Report v2"), QStringLiteral("mre"), QStringLiteral("Dear team"), QStringLiteral("Work")},
        UnderneathCase{"NoEditFollowsEveryField", {}, "title = 'T2', abbreviation = 'm2', expandedText = 'Their body', category = NULL", true,
                       QStringLiteral("T2"), QStringLiteral("m2"), QStringLiteral("Their body"), QStringLiteral("None")},
        UnderneathCase{"ABodyEditKeepsTheBodyAndTakesTheRename", [](SnippetEditorView& v) { typeBody(v, "My body"); },
                       "title = 'Report v2'", true,
                       QStringLiteral("Report v2"), QStringLiteral("mre"), QStringLiteral("My body"), QStringLiteral("Work")},
        UnderneathCase{"ATitleEditKeepsTheTitleAndTakesTheBody", [](SnippetEditorView& v) { typeTitle(v, "Mine"); },
                       "title = 'Theirs', expandedText = 'Their body'", true,
                       QStringLiteral("Mine"), QStringLiteral("mre"), QStringLiteral("Their body"), QStringLiteral("Work")},
        UnderneathCase{"ACategoryChoiceKeepsTheCategoryAndTakesTheAbbreviation",
                       [](SnippetEditorView& v) { chooseCategory(v, QStringLiteral("Home")); }, "abbreviation = 'mre2'", true,
                       QStringLiteral("Report"), QStringLiteral("mre2"), QStringLiteral("Dear team"), QStringLiteral("Home")},
        UnderneathCase{"ASaveInTheTurnARenameArrivesKeepsTheRename", [](SnippetEditorView& v) { typeBody(v, "My body"); },
                       "title = 'Report v2'", false,
                       QStringLiteral("Report v2"), QStringLiteral("mre"), QStringLiteral("My body"), QStringLiteral("Work")}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SnippetEditorView, RichBodies)
{
    EditorFixture f;
    TextAttributes bold;
    bold.font = FontAttributes{QStringLiteral("Helvetica"), 13, true, false};
    const AttributedText rich(QStringLiteral("Bold words"), {{10, bold}});
    const QByteArray rtf = RtfWriter::write(rich);

    SnippetEntity* stored = f.snippet(QStringLiteral("Rich"), QStringLiteral("rr"), QStringLiteral("Bold words"));
    stored->setIsRichText(true);
    stored->setExpandedTextRTF(rtf + QByteArray("\n")); // bytes no writer of ours would produce
    SnippetEntity* noBytes = f.snippet(QStringLiteral("Lost"), QStringLiteral("ll"), QStringLiteral("plain copy"));
    noBytes->setIsRichText(true);
    f.persistence->save();

    {
        Pane pane(f, stored);
        EXPECT_EQ(pane->contentMode(), SnippetEditorView::ContentMode::rich);
        EXPECT_EQ(pane->richText().string(), QStringLiteral("Bold words"));
        EXPECT_EQ(pane->plainText(), QStringLiteral("Bold words"));
        QTest::keyClicks(pane->titleField(), " 2");
        pane->save();
        EXPECT_EQ(stored->expandedTextRTF(), rtf + QByteArray("\n")) << "an unedited rich body is kept byte for byte";
        EXPECT_TRUE(stored->isRichText());
        EXPECT_EQ(stored->title(), QStringLiteral("Rich 2"));

        pane->modeButton(SnippetEditorView::ContentMode::plain)->click();
        pane->save();
        EXPECT_FALSE(stored->isRichText());
        EXPECT_EQ(stored->expandedTextRTF(), std::nullopt);
        EXPECT_EQ(stored->expandedText(), QStringLiteral("Bold words"));
    }
    {
        Pane pane(f, noBytes);
        EXPECT_EQ(pane->contentMode(), SnippetEditorView::ContentMode::plain) << "rich without RTF opens as plain";
        EXPECT_EQ(pane->plainText(), QStringLiteral("plain copy"));
        pane->save();
        EXPECT_FALSE(noBytes->isRichText());
    }
}

TEST(SnippetEditorView, ARichBodyArrivingUnderACleanBodyIsShownAndATitleSaveKeepsItsBytes)
{
    EditorFixture f;
    TextAttributes bold;
    bold.font = FontAttributes{QStringLiteral("Helvetica"), 13, true, false};
    SnippetEntity* snippet = f.richSnippet(QStringLiteral("Rich"), QStringLiteral("rr"), AttributedText(QStringLiteral("Old words"), {{9, bold}}));
    Pane pane(f, snippet);
    QTest::keyClicks(pane->titleField(), " 2");

    const AttributedText arriving(QStringLiteral("New words"), {{9, bold}});
    const QByteArray bytes = RtfWriter::write(arriving) + QByteArray("\n"); // as another writer may have made them
    f.changeUnderneath(snippet, QStringLiteral("expandedText = 'New words', expandedTextRTF = X'%1'").arg(QString::fromLatin1(bytes.toHex())));
    QApplication::processEvents();
    EXPECT_EQ(pane->contentMode(), SnippetEditorView::ContentMode::rich);
    EXPECT_EQ(pane->richText().string(), QStringLiteral("New words"));
    EXPECT_EQ(pane->titleField()->text(), QStringLiteral("Rich 2"));

    pane->save();
    EXPECT_EQ(snippet->title(), QStringLiteral("Rich 2"));
    EXPECT_EQ(f.storedRows(QStringLiteral("SnippetEntity")).front()["expandedTextRTF"], bytes) << "the body arrived; the pane did not write it";
    EXPECT_TRUE(snippet->isRichText());
}

TEST(SnippetEditorView, AbbreviationCaptionFollowsTheFieldAsTyped)
{
    EditorFixture f;
    Pane pane(f, f.snippet(QStringLiteral("T"), QString()));
    struct Case {
        QString typed;
        bool shown;
        QString caption;
    };
    for (const Case& c : {Case{QString(), false, {}}, Case{QStringLiteral(" "), true, QStringLiteral("Types \" \" \u2192 expands")},
                          Case{QStringLiteral(" mre "), true, QStringLiteral("Types \" mre \" \u2192 expands")},
                          Case{QStringLiteral("<b>x</b>"), true, QStringLiteral("Types \"<b>x</b>\" \u2192 expands")}}) {
        pane->abbreviationField()->setText(c.typed);
        EXPECT_EQ(pane->abbreviationCaption()->isVisible(), c.shown) << c.typed.toStdString();
        if (c.shown) {
            EXPECT_EQ(pane->abbreviationCaption()->fullText(), c.caption);
            EXPECT_EQ(pane->abbreviationCaption()->textFormat(), Qt::PlainText);
        }
    }
}

// A larger font in a narrow pane: the abbreviation field keeps room for an abbreviation, and the
// caption beside it gives way, whole in its tool tip.
TEST(SnippetEditorView, TheAbbreviationFieldKeepsItsRoomBesideALongCaption)
{
    ScopedFont font(ScopedFont::scaled(1.5));
    ScopedPalette palette(ScopedPalette::darker());
    EditorFixture f;
    Pane pane(f, f.snippet(QStringLiteral("Report"), QStringLiteral(";monthly-report"), QStringLiteral("Body")));
    pane.view->resize(440, pane.view->height());
    QApplication::processEvents();
    QLineEdit* field = pane->abbreviationField();
    EXPECT_GE(field->width(), QFontMetrics(field->font()).horizontalAdvance(QStringLiteral("mmmmmmmm"))) << field->width() << " wide";
    MiddleElidedLabel* caption = pane->abbreviationCaption();
    EXPECT_EQ(caption->toolTip(), caption->fullText());
    EXPECT_LE(caption->mapTo(pane.view.get(), QPoint(caption->width(), 0)).x(), pane.view->width()) << "the caption stays inside";
    saveScreenshot(pane.view.get(), QStringLiteral("editor-narrow-larger-font-darker"));
}

TEST(SnippetEditorView, ConflictWarningNamesTheOtherSnippetAndGoesToIt)
{
    EditorFixture f;
    SnippetEntity* other = f.snippet(QStringLiteral("Monthly Report Email"), QStringLiteral("mre"), QStringLiteral("Hi"));
    SnippetEntity* own = f.snippet(QStringLiteral("Mine"), QStringLiteral("xyz"), QStringLiteral("Body"));
    Pane pane(f, own);
    EXPECT_FALSE(pane->conflictRow()->isVisible()) << "its own stored abbreviation never collides";

    pane->abbreviationField()->selectAll();
    QTest::keyClicks(pane->abbreviationField(), "mre");
    ASSERT_TRUE(pane->conflictRow()->isVisible());
    EXPECT_EQ(pane->conflictRow()->conflict()->kind, AbbreviationConflict::Kind::duplicate);
    EXPECT_EQ(pane->conflictRow()->textLabel()->text(), QStringLiteral("Already used by \"Monthly Report Email\""));
    saveScreenshot(pane.view.get(), QStringLiteral("editor-duplicate-warning"));

    QTest::keyClick(pane->abbreviationField(), Qt::Key_Backspace);
    EXPECT_EQ(pane->conflictRow()->conflict()->kind, AbbreviationConflict::Kind::prefixConflict);
    EXPECT_EQ(pane->conflictRow()->textLabel()->text(), QStringLiteral("Conflicts with \"mre\" \u2014 one will always expand first"));

    pane->conflictRow()->goButton()->click();
    EXPECT_EQ(pane.navigations, std::vector<SnippetEntity*>{other});
    EXPECT_EQ(own->abbreviation(), QStringLiteral("xyz")) << "nothing is saved on the way";

    // The other snippet's abbreviation changes elsewhere: the warning follows the store.
    other->setAbbreviation(QStringLiteral("zzz"));
    f.persistence->save();
    ASSERT_TRUE(waitUntil([&] { return !pane->conflictRow()->isVisible(); }));
}

TEST(SnippetEditorView, DeleteAsksFirstAndOnlyDeleteCallsTheHost)
{
    EditorFixture f;
    Pane pane(f, f.snippet(QStringLiteral("T"), QStringLiteral("t")));
    auto answer = [&](const QString& button) {
        pane->deleteButton()->click();
        QPointer<QMessageBox> box;
        ASSERT_TRUE(waitUntil([&] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* b = qobject_cast<QMessageBox*>(w); b && b->isVisible())
                    box = b;
            return !box.isNull();
        }));
        EXPECT_EQ(box->text(), QStringLiteral("Delete this snippet?"));
        EXPECT_EQ(box->informativeText(), QStringLiteral("Deleted items stay in Recently Deleted for 30 days and can be restored from there."));
        for (QAbstractButton* b : box->buttons())
            if (b->text() == button)
                b->click();
        ASSERT_TRUE(waitUntil([&] { return box.isNull() || !box->isVisible(); }));
        QApplication::processEvents();
    };
    answer(QStringLiteral("Cancel"));
    EXPECT_EQ(pane.deletes, 0);
    answer(QStringLiteral("Delete"));
    EXPECT_EQ(pane.deletes, 1);
}

// Save works without edits, so it must never be mistaken for a disabled button: without edits it
// looks like an ordinary button, with edits its label stands out, and neither looks disabled.
TEST(SnippetEditorView, SaveLooksEnabledWithAndWithoutEdits)
{
    const auto differingPixels = [](const QImage& a, const QImage& b) {
        int count = 0;
        for (int y = 0; y < std::min(a.height(), b.height()); ++y)
            for (int x = 0; x < std::min(a.width(), b.width()); ++x)
                count += colorDistance(a.pixelColor(x, y), b.pixelColor(x, y)) > 40 ? 1 : 0;
        return count;
    };
    for (const bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        ScopedPalette scoped(dark ? ScopedPalette::dark() : QApplication::palette());
        EditorFixture f;
        Pane pane(f, f.snippet(QStringLiteral("Report"), QStringLiteral("mre"), QStringLiteral("Dear team")));
        QPushButton* save = pane->saveButton();
        const auto twin = [&](bool enabled) {
            auto* button = new QPushButton(save->text(), save->parentWidget());
            button->setAutoDefault(false);
            button->setEnabled(enabled);
            button->setGeometry(save->geometry());
            button->show();
            const QImage image = button->grab().toImage();
            delete button;
            return image;
        };
        const QImage enabledLook = twin(true);
        const QImage disabledLook = twin(false);
        ASSERT_GT(differingPixels(enabledLook, disabledLook), 15) << "the style tells the two states apart at all";

        ASSERT_FALSE(pane->isDirty());
        const QImage clean = save->grab().toImage();
        EXPECT_LE(differingPixels(clean, enabledLook), 4) << "without edits: an ordinary enabled button";
        EXPECT_GT(differingPixels(clean, disabledLook), 15) << "without edits it does not look disabled";

        QTest::keyClicks(pane->titleField(), "x");
        ASSERT_TRUE(pane->isDirty());
        const QImage dirty = save->grab().toImage();
        EXPECT_GT(differingPixels(dirty, disabledLook), 15);
        EXPECT_GT(differingPixels(dirty, clean), 15) << "edits are seen on the button";
    }
}

// The pane's texts of a colour of their own read on what is really behind them: Save's accent
// label on the button's face, the conflict warnings' red and orange on their tinted block.
TEST(SnippetEditorView, TextsOfAColourOfTheirOwnReadOnWhatIsBehindThem)
{
    const auto measure = [](QWidget* widget, const char* what) {
        const QImage image = picture(widget);
        const QColor ink = textInk(image, image.rect());
        EXPECT_GE(textContrast(image, image.rect()), 4.5) << what << ", ink " << ink.name().toStdString();
        return ink;
    };
    for (const auto& [paletteName, given] : ScopedPalette::accentTestPalettes()) {
        SCOPED_TRACE(paletteName);
        ScopedPalette scoped(given);
        EditorFixture f;
        f.snippet(QStringLiteral("Monthly Report Email"), QStringLiteral("mre"), QStringLiteral("Hi"));
        Pane pane(f, f.snippet(QStringLiteral("Mine"), QStringLiteral("xyz"), QStringLiteral("Body")));

        pane->abbreviationField()->selectAll();
        QTest::keyClicks(pane->abbreviationField(), "mre");
        ASSERT_TRUE(pane->isDirty());
        QPushButton* save = pane->saveButton();
        const QImage face = picture(save);
        const QRect label = centredLabelArea(face, save, save->text());
        const QColor saveInk = labelInk(face, label);
        EXPECT_GE(labelContrast(face, label), 4.5) << "Save with edits, ink " << saveInk.name().toStdString();
        EXPECT_GT(saveInk.blue(), saveInk.red()) << "Save keeps the accent's hue";
        for (const auto kind : {AbbreviationConflict::Kind::duplicate, AbbreviationConflict::Kind::prefixConflict}) {
            if (kind == AbbreviationConflict::Kind::prefixConflict)
                QTest::keyClick(pane->abbreviationField(), Qt::Key_Backspace);
            ConflictWarningRow* row = pane->conflictRow();
            ASSERT_TRUE(row->isVisible());
            ASSERT_EQ(row->conflict()->kind, kind);
            const QColor ink = measure(row->textLabel(), "the warning");
            measure(row->goButton(), "Go to snippet");
            EXPECT_GT(ink.red(), ink.blue()) << "red or orange still";
        }
        saveScreenshot(pane.view.get(), QStringLiteral("editor-prefix-warning-%1").arg(QLatin1String(paletteName)));
    }
}

TEST(SnippetEditorView, TheChosenModeAndTheSymbolsStandOutInALightAndADarkPalette)
{
    // Some dark colour schemes give the text background a shade lighter than the window.
    QPalette lighterBase = ScopedPalette::dark();
    lighterBase.setColor(QPalette::Window, QColor(0x22, 0x20, 0x20));
    lighterBase.setColor(QPalette::Base, QColor(0x2A, 0x28, 0x28));
    const std::pair<const char*, QPalette> palettes[] = {
        {"light", QApplication::palette()}, {"dark", ScopedPalette::dark()}, {"dark-lighter-base", lighterBase}};
    for (const auto& [name, given] : palettes) {
        SCOPED_TRACE(name);
        ScopedPalette scoped(given);
        const QPalette palette = QApplication::palette();
        EditorFixture f;
        Pane pane(f, f.snippet(QStringLiteral("Report"), QStringLiteral("mre"), QStringLiteral("Dear team")));
        QAbstractButton* plain = pane->modeButton(SnippetEditorView::ContentMode::plain);
        QAbstractButton* rich = pane->modeButton(SnippetEditorView::ContentMode::rich);
        // A strip along the top of a segment, inside its outline and above its label.
        const auto fill = [](QAbstractButton* segment) {
            const QImage image = picture(segment);
            return averageColor(image, QRect(6, 2, image.width() - 12, 2));
        };
        for (QAbstractButton* chosen : {plain, rich}) {
            chosen->click();
            QAbstractButton* other = chosen == plain ? rich : plain;
            ASSERT_TRUE(chosen->isChecked());
            EXPECT_GE(colorDistance(fill(chosen), fill(other)), 25) << chosen->text().toStdString() << " is seen to be chosen";
            EXPECT_FALSE(chosen->icon().isNull()) << "each segment shows its symbol";
        }
        plain->click();

        for (QAbstractButton* button : {static_cast<QAbstractButton*>(pane->deleteButton()), plain, rich}) {
            SCOPED_TRACE(button->text().toStdString());
            const QColor ink = inkOf(button->icon().pixmap(16).toImage());
            EXPECT_LE(colorDistance(ink, palette.color(QPalette::WindowText)), 8) << "the symbol is drawn in the text colour";
        }
        saveScreenshot(pane.view.get(), QStringLiteral("editor-pane-%1").arg(QLatin1String(name)));
    }
}

} // namespace
} // namespace quillmark::test
