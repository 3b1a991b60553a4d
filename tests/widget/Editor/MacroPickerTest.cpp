#include "EditorFixture.h"

#include "Editor/EditorBody.h"
#include "Editor/MacroPicker.h"
#include "Editor/PlainTextView.h"
#include "Editor/SnippetEditorView.h"
#include "Store/SnippetEntity.h"
#include "support/FocusChecks.h"
#include "support/LayoutChecks.h"
#include "support/ScopedFont.h"
#include "support/ScopedPalette.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTextCursor>
#include <QToolButton>

#include <gtest/gtest.h>

namespace quillmark::test {
namespace {

// A pane over a store with abbreviations worth suggesting; the edited snippet is "xsig".
struct Picker {
    EditorFixture f;
    SnippetEntity* edited = nullptr;
    std::unique_ptr<Pane> pane;

    explicit Picker(bool aiOn = false)
    {
        for (const char* abbreviation : {"sig", "Sig2", "signature", "sign", "sigma", "sigh", "other"})
            f.snippet(QStringLiteral("S"), QString::fromLatin1(abbreviation), QStringLiteral("body"));
        SnippetEntity* trashed = f.snippet(QStringLiteral("Gone"), QStringLiteral("sigdeleted"), QStringLiteral("old"));
        trashed->setTrashedAt(f.clock.now());
        f.snippet(QStringLiteral("No abbreviation"), std::nullopt, QStringLiteral("body"));
        f.persistence->save();
        edited = f.snippet(QStringLiteral("Mine"), QStringLiteral("xsig"), QStringLiteral("Hello "));
        f.ai->setIsEnabled(aiOn);
        pane = std::make_unique<Pane>(f, edited);
        (*pane)->plainTextView()->moveCursor(QTextCursor::End);
    }
    EditorBody& body() const { return *(*pane)->body(); }
    MacroPicker* open() const
    {
        body().macroButton()->click();
        MacroPicker* picker = body().macroPicker();
        EXPECT_TRUE(picker && picker->isVisible());
        return picker;
    }
    QStringList suggestions(MacroPicker* picker) const
    {
        QStringList shown;
        for (QAbstractButton* row : picker->suggestionRows())
            shown << row->text();
        return shown;
    }
};

QStringList macrosOf(MacroPicker* picker)
{
    QStringList macros;
    for (QAbstractButton* row : picker->macroRows())
        macros << row->property("macro").toString();
    return macros;
}

TEST(MacroPicker, SectionsAndRowsWithAndWithoutAIMacros)
{
    const QStringList withoutAI{"Date", "Time", "Other", "Fill-in Field", "Nest Snippet"};
    const QStringList rows{"{date:MMMM d, yyyy}", "{date:MM/dd/yyyy}", "{date:yyyy-MM-dd}", "{date:EEEE, MMMM d}",
                           "{date:MMMM yyyy}",    "{date:d MMM yyyy}", "{time:h:mm a}",     "{time:HH:mm}",
                           "{time:h:mm:ss a}",    "{clipboard}",       "{cursor}"};
    {
        Picker p(false);
        MacroPicker* picker = p.open();
        EXPECT_EQ(picker->sectionTitles(), withoutAI);
        EXPECT_EQ(macrosOf(picker), rows);
        // Labels show the moment of opening in the pattern (the fixture's clock, en_US, UTC).
        EXPECT_EQ(picker->macroRows().at(0)->text(), QStringLiteral("March 2, 2026"));
        EXPECT_EQ(picker->macroRows().at(2)->text(), QStringLiteral("2026-03-02"));
        EXPECT_EQ(picker->macroRows().at(3)->text(), QStringLiteral("Monday, March 2"));
        EXPECT_EQ(picker->macroRows().at(9)->text(), QStringLiteral("Clipboard contents"));
        EXPECT_EQ(picker->width(), 300);
        EXPECT_LE(picker->height(), 480);
    }
    {
        Picker p(true);
        MacroPicker* picker = p.open();
        EXPECT_EQ(picker->sectionTitles(), withoutAI + QStringList{"AI"});
        EXPECT_EQ(macrosOf(picker), rows + QStringList{"{ai: }"});
    }
}

TEST(MacroPicker, ARowInsertsItsMacroAtTheCaretAndClosesThePicker)
{
    Picker p(true);
    QPointer<MacroPicker> picker = p.open();
    picker->macroRows().at(0)->click();
    EXPECT_EQ(p.body().plainText(), QStringLiteral("Hello {date:MMMM d, yyyy}"));
    EXPECT_TRUE(picker.isNull() || !picker->isVisible());
    EXPECT_TRUE((*p.pane)->isDirty());

    picker = p.open();
    picker->macroRows().last()->click(); // "Generate with AI"
    EXPECT_EQ(p.body().plainText(), QStringLiteral("Hello {date:MMMM d, yyyy}{ai: }"));
    EXPECT_EQ(p.body().plainTextView()->textCursor().position(), p.body().plainText().size()) << "after the brace";
}

TEST(MacroPicker, FillInFieldLabels)
{
    struct Case {
        const char* typed;
        QString field; // what the field holds once typed
        QString inserted;
    };
    for (const Case& c : {Case{"", "", "{fill:Value}"}, Case{"   ", "   ", "{fill:Value}"}, Case{"  Full Name ", "  Full Name ", "{fill:Full Name}"},
                          Case{"Na}me}", "Name", "{fill:Name}"}}) {
        Picker p;
        MacroPicker* picker = p.open();
        QTest::keyClicks(picker->fillLabelField(), c.typed);
        EXPECT_EQ(picker->fillLabelField()->text(), c.field) << "a typed } is taken out";
        QTest::keyClick(picker->fillLabelField(), Qt::Key_Return);
        EXPECT_TRUE(picker->isVisible()) << "Return only ends the editing";
        EXPECT_TRUE(picker->fillInsertButton()->isEnabled());
        picker->fillInsertButton()->click();
        EXPECT_EQ(p.body().plainText(), QStringLiteral("Hello ") + c.inserted);
    }
}

TEST(MacroPicker, NestedSnippetSuggestionsAndTheExactMatchMark)
{
    Picker p;
    MacroPicker* picker = p.open();
    QLineEdit* field = picker->snippetAbbreviationField();
    EXPECT_FALSE(picker->nestInsertButton()->isEnabled());
    EXPECT_TRUE(p.suggestions(picker).isEmpty());

    QTest::keyClicks(field, "sig");
    // Seven live abbreviations hold "sig" (the edited snippet's own among them); the one in
    // "Recently Deleted" is not offered.
    EXPECT_EQ(p.suggestions(picker), (QStringList{"Sig2", "sig", "sigh", "sigma", "sign"}));
    EXPECT_TRUE(picker->exactMatchMark()->isVisibleTo(picker));
    EXPECT_TRUE(picker->nestInsertButton()->isEnabled());

    field->clear();
    QTest::keyClicks(field, "sigdeleted");
    EXPECT_TRUE(p.suggestions(picker).isEmpty());
    EXPECT_FALSE(picker->exactMatchMark()->isVisibleTo(picker)) << "a trashed snippet is no match";

    field->clear();
    QTest::keyClicks(field, "XSIG");
    EXPECT_EQ(p.suggestions(picker), QStringList{"xsig"});
    EXPECT_TRUE(picker->exactMatchMark()->isVisibleTo(picker)) << "case aside, the edited snippet counts too";

    field->setText(QStringLiteral(" \t "));
    EXPECT_FALSE(picker->nestInsertButton()->isEnabled());
    EXPECT_FALSE(picker->exactMatchMark()->isVisibleTo(picker));
    EXPECT_TRUE(p.suggestions(picker).isEmpty());
    picker->insertNestedSnippetMacro();
    EXPECT_TRUE(picker->isVisible()) << "nothing to insert";
    EXPECT_EQ(p.body().plainText(), QStringLiteral("Hello "));
}

TEST(MacroPicker, ChoosingASuggestionFillsTheFieldAndInsertKeepsTheFieldsCase)
{
    Picker p;
    QPointer<MacroPicker> picker = p.open();
    QTest::keyClicks(picker->snippetAbbreviationField(), "gm");
    ASSERT_EQ(p.suggestions(picker), QStringList{"sigma"});
    picker->suggestionRows().front()->click();
    QApplication::processEvents();
    EXPECT_EQ(picker->snippetAbbreviationField()->text(), QStringLiteral("sigma"));
    EXPECT_TRUE(picker->isVisible()) << "nothing inserted yet";
    EXPECT_TRUE(picker->exactMatchMark()->isVisibleTo(picker));
    EXPECT_EQ(p.suggestions(picker), QStringList{"sigma"});
    EXPECT_EQ(p.body().plainText(), QStringLiteral("Hello "));

    picker->snippetAbbreviationField()->setText(QStringLiteral(" SIGma} "));
    picker->nestInsertButton()->click();
    EXPECT_EQ(p.body().plainText(), QStringLiteral("Hello {snippet:SIGma}"));
    EXPECT_TRUE(picker.isNull() || !picker->isVisible());
}

TEST(MacroPicker, OpeningAgainAfterADismissalShowsEmptyFields)
{
    Picker p;
    MacroPicker* picker = p.open();
    QTest::keyClicks(picker->fillLabelField(), "Name");
    QTest::keyClicks(picker->snippetAbbreviationField(), "sig");
    picker->close(); // a click elsewhere
    picker = p.open();
    EXPECT_EQ(picker->fillLabelField()->text(), QString());
    EXPECT_EQ(picker->snippetAbbreviationField()->text(), QString());
    EXPECT_TRUE(p.suggestions(picker).isEmpty());
    EXPECT_FALSE((*p.pane)->isDirty()) << "opening and closing the picker is no edit";
}

void screenshot(const QString& name)
{
    Picker p(true);
    MacroPicker* picker = p.open();
    QTest::keyClicks(picker->snippetAbbreviationField(), "sig");
    picker->scrollToEnd();
    saveScreenshot(picker, name);

    picker->close();
}

// At a larger font the picker grows as wide as its longest sample and macro: no date, time or
// macro is cut short, in a light or a dark palette; at the usual font it keeps its width.
TEST(MacroPicker, EverySampleShowsWholeAtEveryFont)
{
    struct Look {
        const char* name;
        bool dark;
        double fontScale;
    };
    const Look looks[] = {{"default", false, 1.0}, {"dark", true, 1.0}, {"larger-font", false, 1.5}, {"larger-font-dark", true, 1.5}};
    for (const Look& look : looks) {
        SCOPED_TRACE(look.name);
        ScopedPalette palette(look.dark ? ScopedPalette::dark() : QApplication::palette());
        ScopedFont font(ScopedFont::scaled(look.fontScale));
        Picker p(true);
        MacroPicker* picker = p.open();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(picker));
        // Painted rows give what they had to shorten as their tool tip.
        picker->grab();
        for (QAbstractButton* row : picker->macroRows())
            EXPECT_TRUE(row->toolTip().isEmpty()) << "cut: " << row->text().toStdString() << " " << row->toolTip().toStdString();
        if (look.fontScale == 1.0) {
            EXPECT_EQ(picker->width(), 300);
        }
        const QStringList faults = layoutFaults(picker);
        EXPECT_TRUE(faults.isEmpty()) << faults.join(QLatin1Char('\n')).toStdString();
        const QStringList unfocused = focusFaults(picker);
        EXPECT_TRUE(unfocused.isEmpty()) << unfocused.join(QLatin1Char('\n')).toStdString();
        saveScreenshot(picker, QStringLiteral("macro-picker-%1").arg(QLatin1String(look.name)));
        picker->close();
    }
}

TEST(MacroPicker, ScreenshotWithSuggestions)
{
    screenshot(QStringLiteral("macro-picker-suggestions"));
}

TEST(MacroPicker, ScreenshotWithSuggestionsDark)
{
    const DarkPalette dark;
    screenshot(QStringLiteral("macro-picker-suggestions-dark"));
}

} // namespace
} // namespace quillmark::test
