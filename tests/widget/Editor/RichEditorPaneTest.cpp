#include "FocusHost.h"

#include "Editor/FormattableTextView.h"
#include "Editor/HyperlinkPanel.h"
#include "Editor/RichEditorPane.h"
#include "Editor/RichTextEditorView.h"
#include "support/RichTextPieces.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTextCursor>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace quillmark::test {
namespace {

const QString kSite = QStringLiteral("https://a.example/site");
// "see the site", with "site" (8 to 12) linked.
AttributedText linkedBody()
{
    return rich({{"see the ", {}}, {"site", {.link = kSite}}});
}

struct Pane : FocusHost<RichEditorPane> {
    RichEditorPane* pane = view;

    explicit Pane(const AttributedText& body) { pane->editor()->setAttributedText(body); }
    FormattableTextView* text() const { return pane->textView(); }
    QLineEdit* field() const { return pane->linkPanel()->field(); }
    void select(int start, int end)
    {
        QTextCursor cursor(text()->document());
        cursor.setPosition(start);
        cursor.setPosition(end, QTextCursor::KeepAnchor);
        text()->setTextCursor(cursor);
    }
    AttributedText body() const { return pane->editor()->attributedText(); }
    bool panelShown() const { return pane->isShowingLinkPanel() && pane->linkPanel()->isVisible(); }
};

struct PrefillCase {
    const char* name;
    int start, end;
    QString field;
};

class RichEditorPanePrefill : public ::testing::TestWithParam<PrefillCase> {};

TEST_P(RichEditorPanePrefill, TheFieldShowsTheLinkOfTheSelectionsFirstCharacter)
{
    const PrefillCase& c = GetParam();
    Pane p(linkedBody());
    p.field()->setText(QStringLiteral("left over"));
    p.select(c.start, c.end);
    p.pane->formattingBar()->button(FormattingBar::Action::link)->click();
    EXPECT_TRUE(p.panelShown());
    EXPECT_EQ(p.field()->text(), c.field);
    EXPECT_EQ(p.pane->linkRange(), (TextRange{std::min(c.start, c.end), std::abs(c.end - c.start)}));
}

INSTANTIATE_TEST_SUITE_P(Cases, RichEditorPanePrefill,
                         ::testing::Values(PrefillCase{"TheLinkedWord", 8, 12, kSite}, PrefillCase{"InsideTheLink", 9, 10, kSite},
                                           PrefillCase{"SelectedBackwards", 12, 9, kSite},
                                           PrefillCase{"StartingBeforeTheLink", 4, 12, QString()},
                                           PrefillCase{"NothingSelectedInTheLink", 9, 9, QString()}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(RichEditorPane, TheButtonTogglesThePanelAndControlKKeepsItOpenWithTheNewSelection)
{
    Pane p(linkedBody());
    p.select(8, 12);
    p.pane->openLinkPanel();
    ASSERT_TRUE(p.panelShown());
    EXPECT_TRUE(p.field()->hasFocus()) << "ready for the address";

    p.select(0, 3);
    QTest::keyClick(p.text(), Qt::Key_K, Qt::ControlModifier);
    EXPECT_TRUE(p.panelShown());
    EXPECT_EQ(p.field()->text(), QString()) << "refilled for the new selection";
    EXPECT_EQ(p.pane->linkRange(), (TextRange{0, 3}));

    p.select(8, 12);
    p.pane->openLinkPanel();
    EXPECT_FALSE(p.panelShown()) << "a second press closes it";
    EXPECT_EQ(p.pane->linkRange(), (TextRange{8, 4})) << "after remembering the selection anew";
}

struct ApplyCase {
    const char* name;
    QString typed;
    std::optional<QString> link; // none: refused, nothing changes and the panel stays open
};

class RichEditorPaneApply : public ::testing::TestWithParam<ApplyCase> {};

TEST_P(RichEditorPaneApply, TheTypedAddressGoesOnTheRememberedRange)
{
    const ApplyCase& c = GetParam();
    Pane p(rich({{"write to us", {}}}));
    p.select(0, 5);
    p.pane->openLinkPanel();
    p.select(6, 8); // moving on in the text does not move the remembered range
    QSignalSpy formatted(p.pane, &RichEditorPane::formatted);
    QTest::keyClicks(p.field(), c.typed.toUtf8().constData());
    QTest::keyClick(p.field(), Qt::Key_Return);

    if (c.link) {
        EXPECT_EQ(p.body(), rich({{"write", {.link = *c.link}}, {" to us", {}}}));
        EXPECT_FALSE(p.panelShown());
        EXPECT_EQ(p.field()->text(), QString());
        EXPECT_EQ(formatted.count(), 1);
        EXPECT_TRUE(p.text()->hasFocus()) << "back to the text";
    } else {
        EXPECT_EQ(p.body(), rich({{"write to us", {}}}));
        EXPECT_TRUE(p.panelShown()) << "open, to correct what was typed";
        EXPECT_EQ(p.field()->text(), c.typed);
        EXPECT_EQ(formatted.count(), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RichEditorPaneApply,
    ::testing::Values(ApplyCase{"BareHostGetsHttps", "example.com", QStringLiteral("https://example.com")},
                      ApplyCase{"FullAddressAsTyped", "http://example.com/a", QStringLiteral("http://example.com/a")},
                      ApplyCase{"MailtoAsTyped", "mailto:us@example.com", QStringLiteral("mailto:us@example.com")},
                      ApplyCase{"TelAsTyped", "tel:+15551234", QStringLiteral("tel:+15551234")},
                      ApplyCase{"SpaceRefused", "https://example.com/a b", std::nullopt},
                      ApplyCase{"BlanksRefused", "   ", std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RichEditorPane, ApplyIsDisabledForBlanksAndWithoutASelectionOnlyCloses)
{
    Pane p(rich({{"text", {}}}));
    p.select(2, 2);
    p.pane->openLinkPanel();
    QPushButton* apply = p.pane->linkPanel()->applyButton();
    EXPECT_FALSE(apply->isEnabled());
    p.field()->setText(QStringLiteral(" \t "));
    EXPECT_FALSE(apply->isEnabled());
    p.field()->setText(QStringLiteral("example.com"));
    ASSERT_TRUE(apply->isEnabled());
    QSignalSpy formatted(p.pane, &RichEditorPane::formatted);
    apply->click();
    EXPECT_FALSE(p.panelShown());
    EXPECT_EQ(p.body(), rich({{"text", {}}}));
    EXPECT_EQ(formatted.count(), 0);
    EXPECT_EQ(p.field()->text(), QStringLiteral("example.com")) << "the address typed is kept";
}

TEST(RichEditorPane, RemoveTakesEveryLinkOffTheRange)
{
    Pane p(rich({{"a", {.link = QStringLiteral("https://one.example")}}, {"b", {}}, {"c", {.underline = true, .link = kSite}}}));
    p.select(0, 3);
    p.pane->openLinkPanel();
    QSignalSpy formatted(p.pane, &RichEditorPane::formatted);
    p.pane->linkPanel()->removeButton()->click();
    EXPECT_EQ(p.body(), rich({{"ab", {}}, {"c", {.underline = true}}})) << "the text's own underline stays";
    EXPECT_FALSE(p.panelShown());
    EXPECT_EQ(formatted.count(), 1);
}

struct RemoveCase {
    const char* name;
    int start, end;
    bool enabled;
};

class RichEditorPaneRemove : public ::testing::TestWithParam<RemoveCase> {};

// "Remove" stands for taking a link off: with none under the selection it would only mark the
// snippet edited, so it cannot be pressed.
TEST_P(RichEditorPaneRemove, IsEnabledExactlyWhileALinkIsUnderTheSelection)
{
    const RemoveCase& c = GetParam();
    Pane p(linkedBody());
    p.select(c.start, c.end);
    p.pane->handleLinkShortcut();
    EXPECT_EQ(p.pane->linkPanel()->removeButton()->isEnabled(), c.enabled);
}

INSTANTIATE_TEST_SUITE_P(Cases, RichEditorPaneRemove,
                         ::testing::Values(RemoveCase{"TheLinkedWord", 8, 12, true}, RemoveCase{"PartOfIt", 10, 11, true},
                                           RemoveCase{"EndingInIt", 4, 9, true}, RemoveCase{"TextBeforeIt", 0, 8, false},
                                           RemoveCase{"CaretInIt", 10, 10, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(RichEditorPane, RemoveFollowsTheTextWhileThePanelIsOpen)
{
    Pane p(linkedBody());
    p.select(4, 12);
    p.pane->handleLinkShortcut();
    QPushButton* remove = p.pane->linkPanel()->removeButton();
    ASSERT_TRUE(remove->isEnabled());
    QTextCursor cursor(p.text()->document());
    cursor.setPosition(8);
    cursor.setPosition(12, QTextCursor::KeepAnchor);
    cursor.removeSelectedText(); // the linked word deleted
    EXPECT_FALSE(remove->isEnabled());
}

TEST(RichEditorPane, EscapeClosesThePanelAndGivesTheTextTheKeys)
{
    Pane p(linkedBody());
    p.select(8, 12);
    p.pane->handleLinkShortcut();
    ASSERT_TRUE(p.field()->hasFocus());
    QTest::keyClicks(p.field(), "half typed");
    QSignalSpy formatted(p.pane, &RichEditorPane::formatted);
    QTest::keyClick(p.field(), Qt::Key_Escape);
    EXPECT_FALSE(p.panelShown());
    EXPECT_EQ(p.body(), linkedBody()) << "nothing changes";
    EXPECT_EQ(formatted.count(), 0);
    EXPECT_TRUE(p.text()->hasFocus());
}

TEST(RichEditorPane, ARememberedRangeIsCutToTheTextWhenItShrank)
{
    Pane p(linkedBody());
    p.select(8, 12);
    p.pane->openLinkPanel();
    QTextCursor cursor(p.text()->document());
    cursor.setPosition(0);
    cursor.setPosition(6, QTextCursor::KeepAnchor);
    cursor.removeSelectedText(); // "e site": the range 8..12 now ends past the text
    p.field()->setText(QStringLiteral("b.example"));
    p.pane->applyLink();
    EXPECT_EQ(p.body().string(), QStringLiteral("e site"));
    EXPECT_EQ(p.body().length(), 6);
    EXPECT_FALSE(p.panelShown());
}

TEST(RichEditorPane, EveryBarButtonButTheLinkCountsAsAChangeAndGivesTheFocusBack)
{
    using Action = FormattingBar::Action;
    Pane p(rich({{"Hello", {}}}));
    for (Action action : {Action::bold, Action::italic, Action::underline, Action::strikethrough, Action::bigger, Action::smaller,
                          Action::alignLeft, Action::alignCenter, Action::alignRight}) {
        p.elsewhere->setFocus();
        QSignalSpy formatted(p.pane, &RichEditorPane::formatted);
        p.pane->formattingBar()->button(action)->click();
        EXPECT_EQ(formatted.count(), 1) << int(action);
        EXPECT_TRUE(p.text()->hasFocus()) << int(action);
    }
    EXPECT_EQ(p.body(), rich({{"Hello", {.alignment = ParagraphAlignment::Right}}})) << "with nothing selected only alignment shows";
}

} // namespace
} // namespace quillmark::test
