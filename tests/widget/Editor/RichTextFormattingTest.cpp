#include "Editor/FormattableTextView.h"
#include "Editor/RichTextFormatting.h"
#include "RichText/TextDocumentBridge.h"
#include "support/RichTextPieces.h"

#include <QSignalSpy>
#include <QTest>
#include <QTextCursor>
#include <QTextDocument>

#include <gtest/gtest.h>

namespace quillmark::test {
namespace {

using RichTextFormatting::LineStyle;
using RichTextFormatting::Trait;

// A text view holding a body, with a selection to format.
struct Editing {
    FormattableTextView view;

    explicit Editing(const AttributedText& body, int from = 0, int to = 0)
    {
        TextDocumentBridge::fill(*view.document(), body);
        view.document()->clearUndoRedoStacks();
        select(from, to);
    }
    void select(int from, int to)
    {
        QTextCursor cursor(view.document());
        cursor.setPosition(from);
        cursor.setPosition(to, QTextCursor::KeepAnchor);
        view.setTextCursor(cursor);
    }
    AttributedText body() const { return TextDocumentBridge::fromDocument(*view.document()); }
    FontAttributes viewFont() const { return RichTextFormatting::defaultFont(*view.document()); }
};

const QString kHelvetica = QStringLiteral("Helvetica");

FontAttributes helvetica(double size = 12, bool bold = false, bool italic = false)
{
    return font(kHelvetica, size, bold, italic);
}

TEST(RichTextFormatting, BoldFlipsEachRunOfAMixedSelectionByItself)
{
    // "aa" regular, "BB" bold, "cc" regular; the selection takes the last "a" to the first "c".
    Editing e(rich({{"aa", {.font = helvetica()}}, {"BB", {.font = helvetica(12, true)}}, {"cc", {.font = helvetica()}}}), 1, 5);
    e.view.toggleTrait(Trait::bold);
    EXPECT_EQ(e.body(), rich({{"a", {.font = helvetica()}},
                              {"a", {.font = helvetica(12, true)}},
                              {"BB", {.font = helvetica()}},
                              {"c", {.font = helvetica(12, true)}},
                              {"c", {.font = helvetica()}}}));
}

TEST(RichTextFormatting, TraitTogglesKeepTheOtherTraitAndGiveFontlessRunsTheViewFont)
{
    struct Case {
        const char* name;
        AttributedText body;
        Trait trait;
        AttributedText expected;
    };
    Editing probe{AttributedText()};
    FontAttributes boldViewFont = probe.viewFont();
    boldViewFont.bold = true;
    FontAttributes italicViewFont = probe.viewFont();
    italicViewFont.italic = true;
    const Case cases[] = {
        {"BoldItalicLosesBoldOnly", rich({{"xy", {.font = helvetica(14, true, true)}}}), Trait::bold,
         rich({{"xy", {.font = helvetica(14, false, true)}}})},
        {"ItalicOverMixedItalicSwaps", rich({{"x", {.font = helvetica(12, false, true)}}, {"y", {.font = helvetica()}}}), Trait::italic,
         rich({{"x", {.font = helvetica()}}, {"y", {.font = helvetica(12, false, true)}}})},
        {"NoFontBecomesTheBoldViewFont", rich({{"xy", {.underline = true}}}), Trait::bold, rich({{"xy", {.font = boldViewFont, .underline = true}}})},
        {"NoFontBecomesTheItalicViewFont", AttributedText(QStringLiteral("xy")), Trait::italic, rich({{"xy", {.font = italicViewFont}}})},
        {"LinkAndColourStay", rich({{"xy", {.foreground = RgbColor{200, 0, 0}, .link = QStringLiteral("https://a.example")}}}), Trait::bold,
         rich({{"xy", {.font = boldViewFont, .foreground = RgbColor{200, 0, 0}, .link = QStringLiteral("https://a.example")}}})},
    };
    for (const Case& c : cases) {
        Editing e(c.body, 0, c.body.length());
        e.view.toggleTrait(c.trait);
        EXPECT_EQ(e.body(), c.expected) << c.name;
    }
}

struct LineStyleCase {
    const char* name;
    AttributedText body;
    LineStyle style;
    bool expectedOn;
};

class RichTextLineStyles : public ::testing::TestWithParam<LineStyleCase> {};

TEST_P(RichTextLineStyles, TheWholeSelectionTakesTheOppositeOfItsFirstCharacter)
{
    const LineStyleCase& c = GetParam();
    Editing e(c.body, 0, c.body.length());
    e.view.toggleAttribute(c.style);
    for (int i = 0; i < c.body.length(); ++i) {
        const TextAttributes a = e.body().attributesAt(i);
        EXPECT_EQ(c.style == LineStyle::underline ? a.underline : a.strikethrough, c.expectedOn) << "character " << i;
        TextAttributes rest = a;
        TextAttributes before = c.body.attributesAt(i);
        (c.style == LineStyle::underline ? rest.underline : rest.strikethrough) = false;
        (c.style == LineStyle::underline ? before.underline : before.strikethrough) = false;
        EXPECT_EQ(rest, before) << "nothing else changes at " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RichTextLineStyles,
    ::testing::Values(
        LineStyleCase{"FirstUnderlinedAllLoseIt", rich({{"a", {.underline = true}}, {"b", {}}, {"c", {.underline = true}}}), LineStyle::underline, false},
        LineStyleCase{"FirstPlainAllGetIt", rich({{"a", {}}, {"b", {.underline = true}}, {"c", {}}}), LineStyle::underline, true},
        LineStyleCase{"FirstStruckAllLoseIt", rich({{"a", {.strikethrough = true}}, {"bc", {}}}), LineStyle::strikethrough, false},
        LineStyleCase{"FirstPlainAllStruck", rich({{"ab", {}}, {"c", {.strikethrough = true}}}), LineStyle::strikethrough, true},
        // A link is drawn underlined; the model's own underline is what flips.
        LineStyleCase{"LinkedTextGetsItsOwnUnderline", rich({{"ab", {.link = QStringLiteral("https://a.example")}}}), LineStyle::underline, true},
        LineStyleCase{"ParagraphBreakIncluded", rich({{"a\nb", {.font = helvetica()}}}), LineStyle::strikethrough, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RichTextFormatting, WithNothingSelectedOnlyWhatIsTypedNextChanges)
{
    const AttributedText body = rich({{"ab", {.font = helvetica()}}});
    Editing e(body, 2, 2);
    QSignalSpy changed(e.view.document(), &QTextDocument::contentsChanged);
    e.view.toggleTrait(Trait::bold);
    e.view.toggleAttribute(LineStyle::underline);
    RichTextFormatting::adjustFontSize(e.view, 2);
    EXPECT_EQ(changed.count(), 0);
    EXPECT_EQ(e.body(), body);
    EXPECT_FALSE(e.view.document()->isUndoAvailable()) << "no step in the undo history";

    QTest::keyClicks(&e.view, "c");
    EXPECT_EQ(e.body(), rich({{"ab", {.font = helvetica()}}, {"c", {.font = helvetica(14, true), .underline = true}}}));
}

struct SizeCase {
    const char* name;
    double size;
    double change;
    double expected;
};

class RichTextFontSizes : public ::testing::TestWithParam<SizeCase> {};

TEST_P(RichTextFontSizes, BiggerAndSmallerNeverGoBelowSixPoints)
{
    const SizeCase& c = GetParam();
    Editing e(rich({{"ab", {.font = helvetica(c.size, true)}}}), 0, 2);
    RichTextFormatting::adjustFontSize(e.view, c.change);
    EXPECT_EQ(e.body(), rich({{"ab", {.font = helvetica(c.expected, true)}}}));
}

INSTANTIATE_TEST_SUITE_P(Cases, RichTextFontSizes,
                         ::testing::Values(SizeCase{"Bigger5Gives7", 5, 2, 7}, SizeCase{"Smaller7Gives6", 7, -2, 6},
                                           SizeCase{"Smaller6Stays6", 6, -2, 6}, SizeCase{"Smaller4Grows6", 4, -2, 6},
                                           SizeCase{"FractionalSizesKept", 13.5, 2, 15.5}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(RichTextFormatting, SizeChangesEachRunAndGivesFontlessTextTheViewFont)
{
    Editing e(rich({{"a", {.font = helvetica(10)}}, {"b", {}}, {"c", {.font = font(QStringLiteral("Courier"), 20, false, true)}}}), 0, 3);
    FontAttributes bigger = e.viewFont();
    bigger.pointSize += 2;
    RichTextFormatting::adjustFontSize(e.view, 2);
    EXPECT_EQ(e.body(), rich({{"a", {.font = helvetica(12)}}, {"b", {.font = bigger}}, {"c", {.font = font(QStringLiteral("Courier"), 22, false, true)}}}));
}

struct AlignmentCase {
    const char* name;
    QString text;
    int from, to;
    std::vector<ParagraphAlignment> expected; // per paragraph
};

class RichTextAlignment : public ::testing::TestWithParam<AlignmentCase> {};

TEST_P(RichTextAlignment, WholeParagraphsTheSelectionTouchesOrAllOfThem)
{
    const AlignmentCase& c = GetParam();
    Editing e(AttributedText(c.text), c.from, c.to);
    RichTextFormatting::setAlignment(e.view, ParagraphAlignment::Center);
    const AttributedText body = e.body();
    EXPECT_EQ(body.string(), c.text);
    std::vector<ParagraphAlignment> shown;
    for (int start = 0; start < body.length() || shown.empty();) {
        shown.push_back(body.attributesAt(start).alignment);
        const TextRange paragraph = body.paragraphRange(start);
        if (paragraph.end() <= start)
            break;
        start = paragraph.end();
    }
    EXPECT_EQ(shown, c.expected);
}

constexpr auto N = ParagraphAlignment::Natural;
constexpr auto C = ParagraphAlignment::Center;

INSTANTIATE_TEST_SUITE_P(
    Cases, RichTextAlignment,
    ::testing::Values(
        AlignmentCase{"NothingSelectedEveryParagraph", QStringLiteral("one\ntwo\nthree"), 5, 5, {C, C, C}},
        // Characters beyond the BMP count two units each; the last paragraph is still reached.
        AlignmentCase{"NothingSelectedUpToTheEndPastEmoji", QStringLiteral("\U0001F600\U0001F600\na\U0001F600"), 0, 0, {C, C}},
        AlignmentCase{"SelectionInsideOneParagraph", QStringLiteral("one\ntwo\nthree"), 5, 6, {N, C, N}},
        AlignmentCase{"SelectionAcrossABreak", QStringLiteral("one\ntwo\nthree"), 2, 5, {C, C, N}},
        AlignmentCase{"SelectionEndingJustAfterABreak", QStringLiteral("one\ntwo\nthree"), 0, 4, {C, N, N}},
        AlignmentCase{"EmptyTextUnchanged", QString(), 0, 0, {N}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RichTextFormatting, AligningAnEmptyTextIsNoEdit)
{
    Editing e{AttributedText()};
    QSignalSpy changed(e.view.document(), &QTextDocument::contentsChanged);
    RichTextFormatting::setAlignment(e.view, ParagraphAlignment::Right);
    EXPECT_EQ(changed.count(), 0);
    EXPECT_FALSE(e.view.document()->isUndoAvailable());
}

TEST(RichTextFormatting, TypeBoldAWordTypeThenThreeUndosGiveTheOriginalText)
{
    const AttributedText original = rich({{"Hello", {.font = helvetica()}}});
    Editing e(original, 5, 5);
    QTest::keyClicks(&e.view, " world");
    e.select(6, 11);
    QTest::keyClick(&e.view, Qt::Key_B, Qt::ControlModifier);
    e.select(11, 11);
    QTest::keyClicks(&e.view, "!");
    const AttributedText typed = rich({{"Hello world", {.font = helvetica()}}});
    ASSERT_EQ(e.body(), rich({{"Hello ", {.font = helvetica()}}, {"world!", {.font = helvetica(12, true)}}}));

    // Each change is one step, and each undo acts on the range its change had.
    QTest::keyClick(&e.view, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(e.body(), rich({{"Hello ", {.font = helvetica()}}, {"world", {.font = helvetica(12, true)}}}));
    QTest::keyClick(&e.view, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(e.body(), typed);
    QTest::keyClick(&e.view, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(e.body(), original);
    EXPECT_FALSE(e.view.document()->isUndoAvailable());
}

TEST(RichTextFormatting, LinksAreSetAndRemovedOverARangeCutToTheText)
{
    Editing e(rich({{"see the site", {.font = helvetica()}}}));
    RichTextFormatting::setLink(*e.view.document(), {8, 100}, QStringLiteral("https://a.example"));
    EXPECT_EQ(e.body(), rich({{"see the ", {.font = helvetica()}}, {"site", {.font = helvetica(), .link = QStringLiteral("https://a.example")}}}));
    EXPECT_EQ(RichTextFormatting::attributesAt(*e.view.document(), 9).link, QStringLiteral("https://a.example"));
    RichTextFormatting::setLink(*e.view.document(), {-3, 100}, std::nullopt);
    EXPECT_EQ(e.body(), rich({{"see the site", {.font = helvetica()}}}));
    RichTextFormatting::setLink(*e.view.document(), {50, 4}, QStringLiteral("https://b.example"));
    EXPECT_EQ(e.body(), rich({{"see the site", {.font = helvetica()}}})) << "nothing beyond the end";
}

TEST(RichTextFormatting, TheFontPanelsChoiceAppliesToTheSelection)
{
    Editing e(rich({{"ab", {.font = helvetica(), .strikethrough = true}}, {"c", {}}}), 0, 2);
    QFont chosen(QStringLiteral("Courier"));
    chosen.setPointSizeF(18);
    chosen.setItalic(true);
    chosen.setUnderline(true);
    const QFont shown = RichTextFormatting::currentFont(e.view);
    EXPECT_EQ(shown.family(), kHelvetica);
    EXPECT_TRUE(shown.strikeOut());
    RichTextFormatting::applyFont(e.view, chosen);
    EXPECT_EQ(e.body(), rich({{"ab", {.font = font(QStringLiteral("Courier"), 18, false, true), .underline = true}}, {"c", {}}}));
}

} // namespace
} // namespace quillmark::test
