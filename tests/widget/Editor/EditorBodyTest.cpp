#include "EditorFixture.h"

#include "Editor/EditorBody.h"
#include "Editor/FormattableTextView.h"
#include "Editor/FormattingBar.h"
#include "Editor/PlainTextView.h"
#include "Editor/PreviewPane.h"
#include "Editor/RichEditorPane.h"
#include "Editor/RichTextEditorView.h"
#include "Editor/SnippetEditorView.h"
#include "Editor/SnippetRichText.h"
#include "RichText/RtfReader.h"
#include "Store/SnippetEntity.h"
#include "support/RichTextPieces.h"

#include <QAbstractButton>
#include <QApplication>
#include <QSignalSpy>
#include <QTest>
#include <QTextCursor>
#include <QToolButton>

#include <gtest/gtest.h>

namespace quillmark::test {
namespace {

using Mode = ContentMode;

const FontAttributes kBold = font(QStringLiteral("Helvetica"), 13, true);

// The body of a pane in either mode, with a selection set in the view of that mode.
struct Body {
    EditorFixture f;
    std::unique_ptr<Pane> pane;

    Body(Mode mode, const QString& text, int from, int to)
    {
        SnippetEntity* snippet = mode == Mode::plain ? f.snippet(QStringLiteral("T"), QStringLiteral("t"), text)
                                                     : f.richSnippet(QStringLiteral("T"), QStringLiteral("t"), rich({{text, {.font = kBold}}}));
        pane = std::make_unique<Pane>(f, snippet);
        select(from, to);
    }
    EditorBody& body() const { return *(*pane)->body(); }
    void select(int from, int to)
    {
        auto apply = [&](auto* view) {
            QTextCursor cursor = view->textCursor();
            cursor.setPosition(from);
            cursor.setPosition(to, QTextCursor::KeepAnchor);
            view->setTextCursor(cursor);
        };
        if (body().contentMode() == Mode::plain)
            apply(body().plainTextView());
        else
            apply(body().richEditorPane()->textView());
    }
    QString text() const { return body().contentMode() == Mode::plain ? body().plainText() : body().richText().string(); }
    int caret() const
    {
        return body().contentMode() == Mode::plain ? body().plainTextView()->textCursor().position()
                                                   : body().richEditorPane()->textView()->textCursor().position();
    }
};

struct InsertCase {
    const char* name;
    Mode mode;
    QString text;
    int from, to;
    QString expected;
    int caret;
};

class EditorBodyInsertion : public ::testing::TestWithParam<InsertCase> {};

TEST_P(EditorBodyInsertion, AMacroGoesInPlaceOfTheSelectionAsTypedInput)
{
    const InsertCase& c = GetParam();
    Body b(c.mode, c.text, c.from, c.to);
    ASSERT_FALSE((*b.pane)->isDirty());
    b.body().insertAtCursor(QStringLiteral("{date}"));
    EXPECT_EQ(b.text(), c.expected);
    EXPECT_EQ(b.caret(), c.caret);
    EXPECT_TRUE((*b.pane)->isDirty());
    EXPECT_TRUE(b.f.editorState.isDirty());
    if (c.mode == Mode::rich) {
        // Typed input takes the formatting typed there: all of it stays bold.
        EXPECT_EQ(b.body().richText(), rich({{c.expected, {.font = kBold}}}));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, EditorBodyInsertion,
    ::testing::Values(InsertCase{"PlainAtTheCaret", Mode::plain, "Dear team", 5, 5, "Dear {date}team", 11},
                      InsertCase{"PlainOverASelection", Mode::plain, "Dear team", 5, 9, "Dear {date}", 11},
                      InsertCase{"PlainIntoAnEmptyBody", Mode::plain, "", 0, 0, "{date}", 6},
                      InsertCase{"RichAtTheCaret", Mode::rich, "Dear team", 5, 5, "Dear {date}team", 11},
                      InsertCase{"RichOverASelection", Mode::rich, "Dear team", 0, 4, "{date} team", 6},
                      // Caret positions count UTF-16 units.
                      InsertCase{"RichAfterAnEmoji", Mode::rich, QStringLiteral("\U0001F600x"), 2, 2, QStringLiteral("\U0001F600{date}x"), 8}),
    [](const auto& info) { return std::string(info.param.name); });

struct AIButtonCase {
    const char* name;
    bool aiOn;
    Qt::KeyboardModifiers modifiers;
    Mode mode;
    QString text;
    int from, to;
    QString expected;
    int caret;
    int pickerRequests, onboardingRequests;
};

class EditorBodyAIButton : public ::testing::TestWithParam<AIButtonCase> {};

TEST_P(EditorBodyAIButton, ShiftClickInsertsABlankAIMacroWithTheCaretInside)
{
    const AIButtonCase& c = GetParam();
    Body b(c.mode, c.text, c.from, c.to);
    b.f.ai->setIsEnabled(c.aiOn);
    QSignalSpy picker(&b.body(), &EditorBody::aiPromptPickerRequested);
    QSignalSpy onboarding(&b.body(), &EditorBody::aiOnboardingRequested);

    QTest::mouseClick(b.body().aiButton(), Qt::LeftButton, c.modifiers);

    EXPECT_EQ(b.text(), c.expected);
    EXPECT_EQ(b.caret(), c.caret);
    EXPECT_EQ(picker.count(), c.pickerRequests);
    EXPECT_EQ(onboarding.count(), c.onboardingRequests);
    EXPECT_EQ((*b.pane)->isDirty(), c.expected != c.text);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, EditorBodyAIButton,
    ::testing::Values(
        AIButtonCase{"EmptyPlainBody", true, Qt::ShiftModifier, Mode::plain, "", 0, 0, "{ai: }", 5, 0, 0},
        AIButtonCase{"OverASelection", true, Qt::ShiftModifier, Mode::plain, "Hello world", 6, 11, "Hello {ai: }", 11, 0, 0},
        AIButtonCase{"RichBody", true, Qt::ShiftModifier, Mode::rich, "ab", 1, 1, "a{ai: }b", 6, 0, 0},
        // Where the window manager lets Alt-click through, it does the same.
        AIButtonCase{"AltWhereItReachesUs", true, Qt::AltModifier, Mode::plain, "ab", 1, 1, "a{ai: }b", 6, 0, 0},
        AIButtonCase{"WithoutAModifierTheLinkToThePicker", true, Qt::NoModifier, Mode::plain, "ab", 1, 1, "ab", 1, 1, 0},
        AIButtonCase{"ControlIsNoShortcut", true, Qt::ControlModifier, Mode::plain, "ab", 1, 1, "ab", 1, 1, 0},
        AIButtonCase{"AIOffShiftDoesNothingSpecial", false, Qt::ShiftModifier, Mode::plain, "ab", 1, 1, "ab", 1, 0, 1},
        AIButtonCase{"AIOffPlainClick", false, Qt::NoModifier, Mode::plain, "ab", 1, 1, "ab", 1, 0, 1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(EditorBody, BarActionsAndLinkChangesMarkThePaneOpeningThePanelDoesNot)
{
    struct Case {
        const char* name;
        std::function<void(RichEditorPane&)> act;
        bool dirties;
    };
    const Case cases[] = {
        {"BiggerWithNothingSelected", [](RichEditorPane& p) { p.formattingBar()->button(FormattingBar::Action::bigger)->click(); }, true},
        {"AlignOnAnEmptySelection", [](RichEditorPane& p) { p.formattingBar()->button(FormattingBar::Action::alignCenter)->click(); }, true},
        {"ControlBWithNothingSelected", [](RichEditorPane& p) { QTest::keyClick(p.textView(), Qt::Key_B, Qt::ControlModifier); }, false},
        {"OpeningAndClosingTheLinkPanel",
         [](RichEditorPane& p) {
             p.openLinkPanel();
             p.closeLinkPanel();
         },
         false},
        {"RemoveOverASelection",
         [](RichEditorPane& p) {
             QTextCursor cursor = p.textView()->textCursor();
             cursor.setPosition(0);
             cursor.setPosition(2, QTextCursor::KeepAnchor);
             p.textView()->setTextCursor(cursor);
             p.openLinkPanel();
             p.removeLink();
         },
         true},
    };
    for (const Case& c : cases) {
        Body b(Mode::rich, "Dear team", 3, 3);
        ASSERT_FALSE((*b.pane)->isDirty());
        c.act(*b.body().richEditorPane());
        EXPECT_EQ((*b.pane)->isDirty(), c.dirties) << c.name;
        EXPECT_EQ(b.f.editorState.isDirty(), c.dirties) << c.name;
    }
}

TEST(EditorBody, TheAIButtonFollowsTheAISwitchAtOnce)
{
    Body b(Mode::plain, QString(), 0, 0);
    EXPECT_EQ(b.body().aiButton()->toolTip(), QStringLiteral("Enable AI macros"));
    EXPECT_EQ(b.body().aiButton()->accessibleName(), QStringLiteral("AI Macro"));
    b.f.ai->setIsEnabled(true);
    EXPECT_EQ(b.body().aiButton()->toolTip(), QStringLiteral("Insert AI macro (Shift-click to insert without picker)"));
}

TEST(EditorBody, AChosenPromptLeavesTheCaretInsideOnlyABlankAIMacro)
{
    struct Case {
        QString prompt;
        int caret;
    };
    for (const Case& c : {Case{QStringLiteral("{ai: }"), 5}, Case{QStringLiteral("{ai: Summarise {clipboard}}"), 27},
                          Case{QStringLiteral("{ai:Translate: }"), 15}}) {
        Body b(Mode::plain, QString(), 0, 0);
        b.body().insertAIPrompt(c.prompt);
        EXPECT_EQ(b.text(), c.prompt);
        EXPECT_EQ(b.caret(), c.caret) << c.prompt.toStdString();
    }
}

TEST(EditorBody, PlainToRichCarriesTheTextInTheDefaultFontAndSaveStoresIt)
{
    EditorFixture f;
    SnippetEntity* snippet = f.snippet(QStringLiteral("T"), QStringLiteral("t"), QStringLiteral("Dear team,\nthanks"));
    Pane pane(f, snippet);
    pane->modeButton(Mode::rich)->click();
    EXPECT_EQ(pane->contentMode(), Mode::rich);
    EXPECT_EQ(pane->richText(), AttributedText(QStringLiteral("Dear team,\nthanks"))) << "not a stale or empty body";
    EXPECT_EQ(pane->body()->richEditorPane()->editor()->attributedText(), pane->richText()) << "and the view shows it";
    EXPECT_TRUE(pane->isDirty());

    pane->save();
    EXPECT_TRUE(snippet->isRichText());
    EXPECT_EQ(snippet->expandedText(), QStringLiteral("Dear team,\nthanks"));
    ASSERT_TRUE(snippet->expandedTextRTF());
    EXPECT_EQ(RtfReader::read(*snippet->expandedTextRTF()), AttributedText(QStringLiteral("Dear team,\nthanks")));
}

TEST(EditorBody, RichToPlainCarriesTheCurrentTextAndSaveStoresIt)
{
    EditorFixture f;
    SnippetEntity* snippet = f.richSnippet(QStringLiteral("T"), QStringLiteral("t"), rich({{"Bold", {.font = kBold}}, {" words", {}}}));
    Pane pane(f, snippet);
    FormattableTextView* view = pane->richTextView();
    view->moveCursor(QTextCursor::End);
    QTest::keyClicks(view, " edited");
    pane->body()->richEditorPane()->openLinkPanel();

    pane->modeButton(Mode::plain)->click();
    EXPECT_EQ(pane->plainText(), QStringLiteral("Bold words edited")) << "the edits come along";
    EXPECT_FALSE(pane->body()->richEditorPane()->isShowingLinkPanel());
    pane->save();
    EXPECT_FALSE(snippet->isRichText());
    EXPECT_EQ(snippet->expandedText(), QStringLiteral("Bold words edited"));
    EXPECT_EQ(snippet->expandedTextRTF(), std::nullopt);
}

TEST(EditorBody, ARoundTripThroughPlainKeepsTheFormattingUnlessTheTextChanged)
{
    EditorFixture f;
    const AttributedText body = rich({{"Bold", {.font = kBold}}, {" words", {.underline = true}}});
    SnippetEntity* snippet = f.richSnippet(QStringLiteral("T"), QStringLiteral("t"), body);
    const QByteArray stored = *snippet->expandedTextRTF();
    Pane pane(f, snippet);

    pane->modeButton(Mode::plain)->click();
    pane->modeButton(Mode::rich)->click();
    EXPECT_EQ(pane->richText(), body);
    pane->save();
    EXPECT_EQ(snippet->expandedTextRTF(), stored) << "the stored bytes are kept as they were";

    pane->modeButton(Mode::plain)->click();
    pane->plainTextView()->moveCursor(QTextCursor::End);
    QTest::keyClicks(pane->plainTextView(), "!");
    pane->modeButton(Mode::rich)->click();
    EXPECT_EQ(pane->richText(), AttributedText(QStringLiteral("Bold words!"))) << "another text: the plain one, in the default font";
}

TEST(EditorBody, ThePreviewShowsTheResolvedBodyAndEndsWithAModeChange)
{
    EditorFixture f;
    Pane pane(f, f.snippet(QStringLiteral("T"), QStringLiteral("t"), QStringLiteral("On {date}: {fill:Who}")));
    EditorBody& body = *pane->body();
    QToolButton* toggle = body.previewButton();
    EXPECT_EQ(toggle->toolTip(), QStringLiteral("Preview with macros resolved"));
    toggle->click();
    ASSERT_TRUE(body.isPreviewing());
    EXPECT_TRUE(body.previewPane()->isVisible());
    EXPECT_FALSE(body.plainTextView()->isVisible());
    EXPECT_EQ(body.previewPane()->text(), QStringLiteral("On March 2, 2026: [Who]"));
    EXPECT_EQ(toggle->toolTip(), QStringLiteral("Back to editor"));
    EXPECT_EQ(toggle->accessibleName(), QStringLiteral("Back to editor"));
    EXPECT_FALSE(pane->isDirty()) << "showing the preview is no edit";

    // An insertion while previewing edits the hidden body and shows at once.
    body.plainTextView()->moveCursor(QTextCursor::End);
    body.insertAtCursor(QStringLiteral(" {cursor}"));
    EXPECT_EQ(body.previewPane()->text(), QStringLiteral("On March 2, 2026: [Who] \u2502"));

    pane->modeButton(Mode::rich)->click();
    EXPECT_FALSE(body.isPreviewing());
    EXPECT_FALSE(toggle->isChecked());
    EXPECT_TRUE(body.richEditorPane()->isVisible());
}

struct PreviewCase {
    const char* name;
    Mode mode;
    QString body;
    QString preview;
};

class EditorBodyPreview : public ::testing::TestWithParam<PreviewCase> {};

TEST_P(EditorBodyPreview, PlainBodiesThroughThePreviewRichOnesResolvedFirst)
{
    const PreviewCase& c = GetParam();
    EditorFixture f;
    f.pasteboard = QStringLiteral("clip");
    const SnippetEditorView::Dependencies deps = f.editorDependencies();
    const AttributedText richBody = rich({{c.body, {.font = kBold}}});
    EXPECT_EQ(EditorBody::previewText(c.mode, c.body, richBody, deps.macros), c.preview);
}

const QString k40 = QStringLiteral("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMN");

INSTANTIATE_TEST_SUITE_P(
    Cases, EditorBodyPreview,
    ::testing::Values(
        PreviewCase{"PlainDateAndCursor", Mode::plain, "Hi {date} {cursor}", QStringLiteral("Hi March 2, 2026 \u2502")},
        PreviewCase{"PlainFillAndNested", Mode::plain, "{fill:Name}{fill} {snippet:sig}.", "[Name][Value] ."},
        PreviewCase{"PlainUnknownKeywordLowerCased", Mode::plain, "{FOO:Bar}", "{foo:Bar}"},
        PreviewCase{"PlainAIMarkers", Mode::plain, QStringLiteral("{ai: \t }|{ai:  abcde }|{ai: ") + k40 + "}",
                    QStringLiteral("[AI]|[AI: abcde\u2026]|[AI: ") + k40.left(30) + QStringLiteral("\u2026]")},
        PreviewCase{"PlainClipboard", Mode::plain, "<{clipboard}>", "<clip>"},
        // The rich resolution removes the cursor macro before the preview could mark it.
        PreviewCase{"RichCursorRemoved", Mode::rich, "A{cursor}B {date:yyyy}", "AB 2026"},
        // With a fill-in field and no values the rich resolution changes nothing.
        PreviewCase{"RichWithFillLeftToThePreview", Mode::rich, "A{cursor}B {fill:Who}", QStringLiteral("A\u2502B [Who]")},
        PreviewCase{"RichClipboardFromThePasteboard", Mode::rich, "<{clipboard}>", "<clip>"}),
    [](const auto& info) { return std::string(info.param.name); });

// A body with every kind of formatting the bar makes, and some macros.
AttributedText mixedBody()
{
    const FontAttributes title = font(QStringLiteral("DejaVu Serif"), 18, true);
    const FontAttributes body = font(QStringLiteral("DejaVu Sans"), 12);
    const FontAttributes bold = font(QStringLiteral("DejaVu Sans"), 12, true);
    const FontAttributes italic = font(QStringLiteral("DejaVu Sans"), 12, false, true);
    return rich({{"Weekly update\n", {.font = title, .alignment = ParagraphAlignment::Center}},
                 {"Dear ", {.font = body}},
                 {"{fill:Name}", {.font = bold}},
                 {", thanks for ", {.font = body}},
                 {"the review", {.font = italic}},
                 {". The ", {.font = body}},
                 {"old plan", {.font = body, .strikethrough = true}},
                 {" is gone; see the ", {.font = body}},
                 {"project page", {.font = body, .link = QStringLiteral("https://example.com/project")}},
                 {" and the ", {.font = body}},
                 {"red note", {.font = bold, .underline = true, .foreground = RgbColor{0xd0, 0x2a, 0x1e}}},
                 {" on ", {.font = body}},
                 {"{date}", {.font = body, .background = RgbColor{0xf0, 0xa0, 0x30}}},
                 {".\n", {.font = body}},
                 {"Best, Ann{cursor}", {.font = body, .alignment = ParagraphAlignment::Right}}});
}

void richEditorScreenshot(const QString& name)
{
    EditorFixture f;
    Pane pane(f, f.richSnippet(QStringLiteral("Weekly update"), QStringLiteral(";wu"), mixedBody()));
    pane.activate();
    RichEditorPane* rich = pane->body()->richEditorPane();
    QTextCursor cursor = rich->textView()->textCursor();
    const int at = int(mixedBody().string().indexOf(QStringLiteral("project page")));
    cursor.setPosition(at);
    cursor.setPosition(at + 12, QTextCursor::KeepAnchor);
    rich->textView()->setTextCursor(cursor);
    QTest::keyClick(rich->textView(), Qt::Key_K, Qt::ControlModifier);
    ASSERT_TRUE(rich->isShowingLinkPanel());
    EXPECT_EQ(rich->pendingLinkURL(), QStringLiteral("https://example.com/project"));
    saveScreenshot(pane.view.get(), name);
}

TEST(EditorBody, ScreenshotRichEditorWithTheLinkPanel)
{
    richEditorScreenshot(QStringLiteral("editor-rich-link-panel"));
}

TEST(EditorBody, ScreenshotRichEditorWithTheLinkPanelDark)
{
    const DarkPalette dark;
    richEditorScreenshot(QStringLiteral("editor-rich-link-panel-dark"));
}

void previewScreenshot(const QString& name)
{
    EditorFixture f;
    Pane pane(f, f.richSnippet(QStringLiteral("Weekly update"), QStringLiteral(";wu"), mixedBody()));
    pane->body()->previewButton()->click();
    EXPECT_TRUE(pane->body()->previewPane()->text().contains(QStringLiteral("[Name]")));
    saveScreenshot(pane.view.get(), name);
}

TEST(EditorBody, ScreenshotPreview)
{
    previewScreenshot(QStringLiteral("editor-preview"));
}

TEST(EditorBody, ScreenshotPreviewDark)
{
    const DarkPalette dark;
    previewScreenshot(QStringLiteral("editor-preview-dark"));
}

} // namespace
} // namespace quillmark::test
