#include "RichText/AttributedText.h"

#include <gtest/gtest.h>

using namespace quillmark;

namespace {

TextAttributes bold()
{
    TextAttributes a;
    a.font = FontAttributes{QStringLiteral("Helvetica"), 12, true, false};
    return a;
}

TextAttributes red()
{
    TextAttributes a;
    a.foreground = RgbColor{255, 0, 0};
    return a;
}

TextAttributes centred()
{
    TextAttributes a;
    a.alignment = ParagraphAlignment::Center;
    return a;
}

} // namespace

TEST(AttributedText, ReplaceCarriesGivenAttributesAndMergesEqualNeighbours)
{
    AttributedText text(QStringLiteral("ab{x}cd"), bold());
    text.replace({2, 3}, QStringLiteral("XYZ"), red());
    EXPECT_EQ(text.string(), QStringLiteral("abXYZcd"));
    ASSERT_EQ(text.runs().size(), 3u);
    EXPECT_EQ(text.runs()[1], (AttributedText::Run{3, red()}));
    EXPECT_EQ(text.attributesAt(4), red());
    EXPECT_EQ(text.attributesAt(5), bold());

    // Putting the old attributes back joins everything into one run again.
    text.replace({2, 3}, QStringLiteral("--"), bold());
    EXPECT_EQ(text, AttributedText(QStringLiteral("ab--cd"), bold()));
    EXPECT_EQ(text.runs().size(), 1u);

    text.remove({0, 100});
    EXPECT_TRUE(text.isEmpty());
    EXPECT_TRUE(text.runs().empty());
    EXPECT_EQ(text, AttributedText());
}

TEST(AttributedText, PositionsAreUtf16UnitsAndRangesAreClampedToTheText)
{
    AttributedText text(QStringLiteral("a😀b"));
    EXPECT_EQ(text.length(), 4);
    text.setUnderline({1, 2}, true);
    EXPECT_FALSE(text.attributesAt(0).underline);
    EXPECT_TRUE(text.attributesAt(2).underline);
    EXPECT_FALSE(text.attributesAt(3).underline);

    text.setStrikethrough({3, 50}, true); // only "b"
    EXPECT_EQ(text.runs().back().length, 1);
    text.setLink({-5, 6}, QStringLiteral("https://example.com")); // only "a"
    EXPECT_EQ(text.runsOf(TextAttribute::Link).front(), (TextRange{0, 1}));
    EXPECT_EQ(text.attributesAt(-1), TextAttributes());
    EXPECT_EQ(text.attributesAt(4), TextAttributes());

    TextRange effective;
    text.attributesAt(2, &effective);
    EXPECT_EQ(effective, (TextRange{1, 2}));
}

TEST(AttributedText, RunsOfOneAttributeIgnoreChangesOfOthers)
{
    AttributedText text(QStringLiteral("0123456789"));
    text.setForeground({0, 6}, RgbColor{0, 0, 128});
    text.setUnderline({2, 6}, true);
    text.setFont({4, 4}, bold().font);

    EXPECT_EQ(text.runsOf(TextAttribute::Foreground),
              (std::vector<TextRange>{{0, 6}, {6, 4}}));
    EXPECT_EQ(text.runsOf(TextAttribute::Underline, {1, 3}),
              (std::vector<TextRange>{{1, 1}, {2, 2}}));
    EXPECT_EQ(text.runsOf(TextAttribute::Font, {5, 20}),
              (std::vector<TextRange>{{5, 3}, {8, 2}}));
    EXPECT_TRUE(text.runsOf(TextAttribute::Font, {3, 0}).empty());

    text.removeAttribute(TextAttribute::Foreground, {0, 10});
    EXPECT_EQ(text.runsOf(TextAttribute::Foreground), (std::vector<TextRange>{{0, 10}}));
    EXPECT_TRUE(text.attributesAt(3).underline);
}

TEST(AttributedText, AlignmentBelongsToWholeParagraphs)
{
    AttributedText text(QStringLiteral(u"one\ntwo\r\nthree\u2029four"));
    text.setAlignment({5, 0}, ParagraphAlignment::Right); // a caret in "two"
    EXPECT_EQ(text.runsOf(TextAttribute::Alignment),
              (std::vector<TextRange>{{0, 4}, {4, 5}, {9, 10}}));
    EXPECT_EQ(text.attributesAt(8).alignment, ParagraphAlignment::Right); // the "\n" of "\r\n"

    text.setAlignment({12, 6}, ParagraphAlignment::Justified); // "three" and "four"
    EXPECT_EQ(text.attributesAt(18).alignment, ParagraphAlignment::Justified);
    EXPECT_EQ(text.attributesAt(9).alignment, ParagraphAlignment::Justified);

    // Joining two paragraphs: the first one's alignment wins for the whole.
    text.remove({7, 2});
    EXPECT_EQ(text.paragraphRange(9), (TextRange{4, 9}));
    EXPECT_EQ(text.attributesAt(9).alignment, ParagraphAlignment::Right);

    // Setting a character attribute with another alignment inside a paragraph does not split it.
    text.setAttributes({1, 1}, centred());
    EXPECT_EQ(text.attributesAt(1).alignment, ParagraphAlignment::Natural);
    text.setAttributes({0, 1}, centred());
    EXPECT_EQ(text.attributesAt(3).alignment, ParagraphAlignment::Center);
}

TEST(AttributedText, InsertingALineBreakSplitsAParagraphKeepingItsAlignment)
{
    AttributedText text(QStringLiteral("abcd"), centred());
    text.replace({2, 0}, QStringLiteral("\n"), TextAttributes());
    EXPECT_EQ(text.paragraphRange(3), (TextRange{3, 2}));
    EXPECT_EQ(text.attributesAt(1).alignment, ParagraphAlignment::Center);
    EXPECT_EQ(text.attributesAt(2).alignment, ParagraphAlignment::Center);
    // The new paragraph starts with "c", which kept its centred alignment.
    EXPECT_EQ(text.attributesAt(4).alignment, ParagraphAlignment::Center);
}

TEST(AttributedText, AppendMidAndRunConstructorAgree)
{
    AttributedText built;
    built.append(QStringLiteral("Hello "), bold());
    built.append(AttributedText(QStringLiteral("world"), red()));
    EXPECT_EQ(built.string(), QStringLiteral("Hello world"));
    EXPECT_EQ(built, AttributedText(QStringLiteral("Hello world"), {{6, bold()}, {5, red()}}));
    EXPECT_EQ(built.mid({4, 4}), AttributedText(QStringLiteral("o wo"), {{2, bold()}, {2, red()}}));
    EXPECT_NE(built, AttributedText(QStringLiteral("Hello world"), bold()));

    // Run lengths that do not add up are mended instead of breaking the invariants.
    const AttributedText tooShort(QStringLiteral("abc"), {{1, red()}});
    EXPECT_EQ(tooShort.runs(), (std::vector<AttributedText::Run>{{1, red()}, {2, {}}}));
    const AttributedText tooLong(QStringLiteral("abc"), {{2, red()}, {9, bold()}, {4, red()}});
    EXPECT_EQ(tooLong.runs(), (std::vector<AttributedText::Run>{{2, red()}, {1, bold()}}));
}

TEST(StripNeutralColors, SaturationThreshold)
{
    struct Case {
        RgbColor color;
        bool keeps;
    };
    const Case cases[] = {
        {{255, 225, 225}, false}, // saturation 0.118
        {{255, 224, 224}, true},  // saturation 0.122
        {{0, 0, 0}, false},
        {{128, 128, 128}, false},
        {{255, 255, 255}, false},
        {{0, 0, 128}, true},
    };
    for (const Case& c : cases) {
        AttributedText text(QStringLiteral("xy"));
        TextAttributes attributes = bold();
        attributes.foreground = c.color;
        attributes.background = RgbColor{200, 200, 200};
        attributes.link = QStringLiteral("https://example.com");
        text.setAttributes({0, 1}, attributes);
        stripNeutralColors(text);
        TextAttributes expected = attributes;
        if (!c.keeps)
            expected.foreground.reset();
        EXPECT_EQ(text.attributesAt(0), expected) << c.color.red << "/" << c.color.green << "/" << c.color.blue;
        EXPECT_EQ(text.attributesAt(1), TextAttributes());
    }
}

TEST(StripNeutralColors, TreatsEachRunOnItsOwn)
{
    AttributedText text(QStringLiteral("greyredgrey"));
    text.setForeground({0, 4}, RgbColor{90, 90, 90});
    text.setForeground({4, 3}, RgbColor{200, 20, 20});
    text.setForeground({7, 4}, RgbColor{10, 10, 10});
    stripNeutralColors(text);
    EXPECT_EQ(text.runsOf(TextAttribute::Foreground),
              (std::vector<TextRange>{{0, 4}, {4, 3}, {7, 4}}));
    EXPECT_FALSE(text.attributesAt(0).foreground);
    EXPECT_EQ(text.attributesAt(5).foreground, (RgbColor{200, 20, 20}));
    EXPECT_FALSE(text.attributesAt(10).foreground);
}
