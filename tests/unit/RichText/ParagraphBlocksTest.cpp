#include "RichText/ParagraphBlocks.h"

#include "support/QStringPrinter.h"

#include <QTextBlock>
#include <QTextBoundaryFinder>
#include <QTextCursor>
#include <QTextDocument>

#include <gtest/gtest.h>

#include <functional>

using namespace quillmark;

namespace {

QString repeated(const QString& piece, qsizetype length)
{
    QString text;
    while (text.size() < length)
        text += piece;
    return text.left(length);
}

QString hexLine(qsizetype length)
{
    QString text;
    quint32 seed = 7;
    while (text.size() < length) {
        seed = seed * 1664525u + 1013904223u;
        text += QLatin1Char("0123456789abcdef"[(seed >> 12) % 16]);
    }
    return text;
}

int longestBlock(const QTextDocument& document)
{
    int longest = 0;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
        longest = std::max(longest, block.length() - 1);
    return longest;
}

std::unique_ptr<QTextDocument> documentWith(const QString& text)
{
    auto document = std::make_unique<QTextDocument>();
    QTextCursor cursor(document.get());
    ParagraphBlocks::insertPlainText(cursor, text);
    return document;
}

struct Paragraph {
    const char* name;
    QString text;
};

class ParagraphCuts : public ::testing::TestWithParam<Paragraph> {};

TEST_P(ParagraphCuts, FallBetweenCharactersAndLeaveNoBlockTooLong)
{
    const QString& text = GetParam().text;
    const std::vector<int> cuts = ParagraphBlocks::cuts(text);
    if (text.size() <= ParagraphBlocks::kLongestBlock) {
        EXPECT_TRUE(cuts.empty());
        return;
    }
    ASSERT_FALSE(cuts.empty());
    QTextBoundaryFinder characters(QTextBoundaryFinder::Grapheme, text);
    int start = 0;
    for (int cut : cuts) {
        EXPECT_GT(cut, start);
        EXPECT_LE(cut - start, ParagraphBlocks::kLongestBlock);
        characters.setPosition(cut);
        EXPECT_TRUE(characters.isAtBoundary()) << "cut at " << cut << " splits a character";
        start = cut;
    }
    EXPECT_LE(int(text.size()) - start, ParagraphBlocks::kLongestBlock);
}

INSTANTIATE_TEST_SUITE_P(
    Paragraphs, ParagraphCuts,
    ::testing::Values(Paragraph{"Short", QStringLiteral("a short line")},
                      Paragraph{"JustFits", QString(ParagraphBlocks::kLongestBlock, QLatin1Char('x'))},
                      Paragraph{"HexOfAMegabyte", hexLine(1024 * 1024)},
                      Paragraph{"Prose", repeated(QStringLiteral("lorem ipsum dolor sit amet "), 50'000)},
                      // Letters with a combining accent: every other code unit is inside a character.
                      Paragraph{"CombiningMarks", repeated(QStringLiteral(u"e\u0301"), 20'001)},
                      Paragraph{"SurrogatePairs", repeated(QStringLiteral(u"\U0001F600"), 20'001)},
                      Paragraph{"EmojiSequences", repeated(QStringLiteral(u"\U0001F469\u200D\U0001F469\u200D\U0001F467"), 30'000)},
                      Paragraph{"SpaceThenMark", repeated(QStringLiteral(u" \u0301abc"), 20'000)}),
    [](const ::testing::TestParamInfo<Paragraph>& info) { return std::string(info.param.name); });

TEST(ParagraphBlocks, CutsOnlyWhenAParagraphIsLongerThanABlockMayBe)
{
    const QString fits(ParagraphBlocks::kLongestBlock, QLatin1Char('x'));
    EXPECT_EQ(documentWith(fits)->blockCount(), 1);
    EXPECT_GT(documentWith(fits + QLatin1Char('x'))->blockCount(), 1);
}

TEST(ParagraphBlocks, ATextComesBackCharacterForCharacter)
{
    const std::vector<Paragraph> texts{
        {"empty", QString()},
        {"lines", QStringLiteral("one\ntwo\n\nthree\n")},
        {"a megabyte on one line", hexLine(1024 * 1024)},
        {"long lines between short ones", QStringLiteral("head\n") + hexLine(9000) + QStringLiteral("\nmiddle\n") +
                                              repeated(QStringLiteral("word "), 12'345) + QStringLiteral("\n")},
        // Qt's own plain text turns these into a space and a line break.
        {"no-break spaces and line separators", QStringLiteral(u"a\u00A0b\u2028c\td") + hexLine(5000) + QStringLiteral(u"\u00A0")},
    };
    for (const Paragraph& t : texts) {
        const auto document = documentWith(t.text);
        EXPECT_TRUE(ParagraphBlocks::plainText(*document) == t.text) << t.name;
        EXPECT_LE(longestBlock(*document), ParagraphBlocks::kLongestBlock) << t.name;
    }
}

TEST(ParagraphBlocks, EveryKindOfBreakEndsAParagraph)
{
    EXPECT_EQ(ParagraphBlocks::plainText(*documentWith(QStringLiteral(u"a\r\nb\rc\u2029d\ne"))), QStringLiteral("a\nb\nc\nd\ne"));
}

TEST(ParagraphBlocks, PositionsInTheTextAndInTheDocumentMapBothWays)
{
    const QString text = QStringLiteral("ab\n") + hexLine(10'000) + QStringLiteral("\ncd");
    const auto document = documentWith(text);
    ASSERT_GT(document->blockCount(), 3);
    for (int offset = 0; offset <= text.size(); ++offset) {
        const int position = ParagraphBlocks::documentPosition(*document, offset);
        ASSERT_EQ(ParagraphBlocks::textPosition(*document, position), offset) << offset;
        QTextCursor cursor(document.get());
        cursor.setPosition(position);
        cursor.setPosition(ParagraphBlocks::documentPosition(*document, int(text.size())), QTextCursor::KeepAnchor);
        ASSERT_TRUE(ParagraphBlocks::selectedText(cursor) == text.mid(offset)) << offset;
    }
    // Both places of the caret at a seam are one place in the text.
    const QTextBlock continued = document->findBlock(ParagraphBlocks::documentPosition(*document, 3 + ParagraphBlocks::kBlockLength + 1));
    ASSERT_TRUE(ParagraphBlocks::continuesParagraph(continued));
    EXPECT_EQ(ParagraphBlocks::textPosition(*document, continued.position()),
              ParagraphBlocks::textPosition(*document, continued.position() - 1));
}

TEST(ParagraphBlocks, AnUndoneAndRedoneInsertKeepsItsSeams)
{
    QTextDocument document;
    QTextCursor cursor(&document);
    cursor.insertText(QStringLiteral("start "));
    const QString pasted = hexLine(30'000) + QStringLiteral("\nnext");
    ParagraphBlocks::insertPlainText(cursor, pasted);
    const QString whole = QStringLiteral("start ") + pasted;
    ASSERT_TRUE(ParagraphBlocks::plainText(document) == whole);

    document.undo();
    EXPECT_EQ(ParagraphBlocks::plainText(document), QStringLiteral("start "));
    document.redo();
    EXPECT_TRUE(ParagraphBlocks::plainText(document) == whole);
    EXPECT_LE(longestBlock(document), ParagraphBlocks::kLongestBlock);

    // Deleting across a seam and undoing it brings the seam back as a seam, not a line break.
    QTextCursor across(&document);
    across.setPosition(ParagraphBlocks::documentPosition(document, 6 + ParagraphBlocks::kBlockLength - 10));
    across.setPosition(ParagraphBlocks::documentPosition(document, 6 + ParagraphBlocks::kBlockLength + 10), QTextCursor::KeepAnchor);
    across.removeSelectedText();
    EXPECT_EQ(ParagraphBlocks::plainText(document).size(), whole.size() - 20);
    document.undo();
    EXPECT_TRUE(ParagraphBlocks::plainText(document) == whole);
}

TEST(ParagraphBlocks, AParagraphBreakInsideAContinuedBlockIsARealOne)
{
    const QString line = hexLine(10'000);
    const auto document = documentWith(line);
    QTextCursor cursor(document.get());
    cursor.setPosition(ParagraphBlocks::documentPosition(*document, 5000));
    ASSERT_TRUE(ParagraphBlocks::continuesParagraph(cursor.block()));
    ParagraphBlocks::insertPlainText(cursor, QStringLiteral("\n"));
    EXPECT_TRUE(ParagraphBlocks::plainText(*document) == line.left(5000) + QLatin1Char('\n') + line.mid(5000));
}

} // namespace
