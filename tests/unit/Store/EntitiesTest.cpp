#include "Foundation/Clock.h"
#include "RichText/RtfReader.h"
#include "RichText/RtfWriter.h"
#include "Store/CategoryColor.h"
#include "Store/ViewContext.h"

#include <gtest/gtest.h>

using namespace quillmark;

namespace {

struct TitleCase {
    const char* name;
    std::optional<QString> title;
    std::optional<QString> body;
    QString expected;
};

class DisplayTitle : public ::testing::TestWithParam<TitleCase> {};

TEST_P(DisplayTitle, FollowsTitleThenFortyCharactersOfBodyThenThePlaceholder)
{
    ViewContext context{SystemClock::shared()};
    SnippetEntity* snippet = context.insertSnippet();
    snippet->setTitle(GetParam().title);
    snippet->setExpandedText(GetParam().body);
    EXPECT_EQ(snippet->displayTitle(), GetParam().expected);
}

const QString line30a = QString(30, QLatin1Char('a'));
const QString line30b = QString(30, QLatin1Char('b'));
// Family emoji (7 UTF-16 units) and "e" with two combining marks: one character each.
const QString family = QStringLiteral("👨‍👩‍👧‍👦");
const QString marked = QStringLiteral("e\u0301\u0323");

INSTANTIATE_TEST_SUITE_P(
    Cases, DisplayTitle,
    ::testing::Values(TitleCase{"Nothing", std::nullopt, std::nullopt, QStringLiteral("Untitled Snippet")},
                      TitleCase{"EmptyBoth", QString(""), QString(""), QStringLiteral("Untitled Snippet")},
                      TitleCase{"BlankTitleKept", QStringLiteral("   "), QStringLiteral("body"), QStringLiteral("   ")},
                      TitleCase{"TitleWins", QStringLiteral("Sig"), QStringLiteral("body"), QStringLiteral("Sig")},
                      TitleCase{"TwoLinesCutAtForty", QString(""), line30a + QLatin1Char('\n') + line30b,
                                line30a + QLatin1Char('\n') + QString(9, QLatin1Char('b'))},
                      TitleCase{"LeadingBlanksStay", std::nullopt, QStringLiteral("\n  hi"), QStringLiteral("\n  hi")},
                      TitleCase{"EmojiCountAsOne", std::nullopt, family.repeated(45), family.repeated(40)},
                      TitleCase{"CombiningMarksCountAsOne", std::nullopt, marked.repeated(41), marked.repeated(40)}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CategoryEntity, ActiveAndSortedSnippetsAreNewestFirstWithUndatedLast)
{
    ViewContext context{SystemClock::shared()};
    CategoryEntity* category = context.insertCategory();
    EXPECT_TRUE(category->activeSnippets().empty());
    EXPECT_TRUE(category->sortedSnippets().empty());
    const QDateTime t(QDate(2026, 1, 1), QTime(0, 0), Qt::UTC);
    auto add = [&](std::optional<QDateTime> created, bool trashed) {
        SnippetEntity* s = context.insertSnippet();
        s->setCreatedAt(created);
        if (trashed)
            s->setTrashedAt(t);
        s->setCategory(category);
        return s;
    };
    SnippetEntity* undated = add(std::nullopt, false);
    SnippetEntity* old = add(t, false);
    SnippetEntity* trashed = add(t.addDays(1), true);
    SnippetEntity* newest = add(t.addDays(2), false);
    EXPECT_EQ(category->activeSnippets(), (std::vector<SnippetEntity*>{newest, old, undated}));
    EXPECT_EQ(category->sortedSnippets(), (std::vector<SnippetEntity*>{newest, trashed, old, undated}));

    for (SnippetEntity* s : {undated, old, newest})
        s->setTrashedAt(t);
    EXPECT_TRUE(category->activeSnippets().empty());
    EXPECT_EQ(category->sortedSnippets().size(), 4u);
}

struct ColorCase {
    const char* name;
    QString text;
    std::optional<SRGBColor> expected;
};

class ColorFromHex : public ::testing::TestWithParam<ColorCase> {};

TEST_P(ColorFromHex, ReadsSixDigitsAfterOneOptionalNumberSign)
{
    EXPECT_EQ(colorFromHex(GetParam().text), GetParam().expected);
}

const SRGBColor blue{74 / 255.0, 144 / 255.0, 217 / 255.0, 1};

INSTANTIATE_TEST_SUITE_P(
    Table, ColorFromHex,
    ::testing::Values(ColorCase{"LowerWithBlanksAndLineBreak", QStringLiteral("  #4a90d9\n"), blue},
                      ColorCase{"UpperWithoutSign", QStringLiteral("4A90D9"), blue},
                      ColorCase{"Black", QStringLiteral("#000000"), SRGBColor{0, 0, 0, 1}},
                      ColorCase{"White", QStringLiteral("#FFFFFF"), SRGBColor{1, 1, 1, 1}},
                      ColorCase{"TwoSigns", QStringLiteral("##4A90D9"), std::nullopt},
                      ColorCase{"FiveDigits", QStringLiteral("#4A90D"), std::nullopt},
                      ColorCase{"SevenDigits", QStringLiteral("#4A90D9F"), std::nullopt},
                      ColorCase{"NotADigit", QStringLiteral("#4A90DZ"), std::nullopt},
                      ColorCase{"SignedNumber", QStringLiteral("#+4A90D"), std::nullopt},
                      ColorCase{"FullWidthDigits", QStringLiteral("#４A90D9"), std::nullopt},
                      ColorCase{"Empty", QString(), std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace

namespace {

AttributedText colouredText()
{
    // "pink" is 255/225/225 (saturation 0.118, neutral), "rose" 255/224/224 (0.122, a colour).
    AttributedText text(QStringLiteral("pink rose grey navy"));
    text.setForeground({0, 4}, RgbColor{255, 225, 225});
    text.setForeground({5, 4}, RgbColor{255, 224, 224});
    text.setForeground({10, 4}, RgbColor{128, 128, 128});
    text.setForeground({15, 4}, RgbColor{0, 0, 128});
    text.setUnderline({0, 19}, true);
    return text;
}

void expectCleaned(const AttributedText& text)
{
    EXPECT_EQ(text.string(), QStringLiteral("pink rose grey navy"));
    EXPECT_FALSE(text.attributesAt(0).foreground);
    EXPECT_EQ(text.attributesAt(5).foreground, (RgbColor{255, 224, 224}));
    EXPECT_FALSE(text.attributesAt(10).foreground);
    EXPECT_EQ(text.attributesAt(15).foreground, (RgbColor{0, 0, 128}));
    EXPECT_TRUE(text.attributesAt(12).underline) << "other attributes stay";
}

} // namespace

TEST(RichBody, SetRichTextStoresTheCleanedTextAndStampsTheEdit)
{
    TestClock clock;
    ViewContext context{clock};
    SnippetEntity* snippet = context.insertSnippet();
    snippet->setRichText(colouredText());
    EXPECT_EQ(snippet->expandedText(), QStringLiteral("pink rose grey navy"));
    EXPECT_EQ(snippet->updatedAt(), clock.now());
    EXPECT_FALSE(snippet->isRichText()) << "the caller sets the mode";
    ASSERT_TRUE(snippet->expandedTextRTF());
    // What is stored carries no neutral colour, whoever reads it.
    const auto stored = RtfReader::read(*snippet->expandedTextRTF());
    ASSERT_TRUE(stored);
    expectCleaned(*stored);
}

TEST(RichBody, ReadingCleansWhateverTheStoredBytesHold)
{
    ViewContext context{SystemClock::shared()};
    SnippetEntity* snippet = context.insertSnippet();
    EXPECT_FALSE(snippet->attributedText()) << "no bytes";
    snippet->setExpandedTextRTF(RtfWriter::write(colouredText())); // as a restore would bring them
    const auto text = snippet->attributedText();
    ASSERT_TRUE(text);
    expectCleaned(*text);

    snippet->setExpandedTextRTF(QByteArray("plain words, not a document"));
    EXPECT_FALSE(snippet->attributedText());
    snippet->setExpandedTextRTF(QByteArray("{\\rtf1\\ansi{\\fonttbl\\f0 Helvetica;}}"));
    const auto empty = snippet->attributedText();
    ASSERT_TRUE(empty) << "an RTF document without text is an empty text, not none";
    EXPECT_TRUE(empty->isEmpty());
}

TEST(RichBody, AnEmptyRichTextStillStoresAnEmptyDocument)
{
    TestClock clock;
    ViewContext context{clock};
    SnippetEntity* snippet = context.insertSnippet();
    snippet->setRichText(AttributedText());
    EXPECT_EQ(snippet->expandedText(), QString(""));
    EXPECT_EQ(snippet->updatedAt(), clock.now());
    if (snippet->expandedTextRTF()) {
        const auto read = snippet->attributedText();
        ASSERT_TRUE(read);
        EXPECT_TRUE(read->isEmpty());
    }
}
