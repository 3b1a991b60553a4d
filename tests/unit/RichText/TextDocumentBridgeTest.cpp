#include "RichText/TextDocumentBridge.h"

#include "RichText/ParagraphBlocks.h"

#include "RichTextTestSupport.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <gtest/gtest.h>

using namespace quillmark;
using quillmark::test::font;
using quillmark::test::rich;

namespace {

AttributedText throughDocument(const AttributedText& text)
{
    return TextDocumentBridge::fromDocument(*TextDocumentBridge::toDocument(text));
}

QTextCharFormat formatAt(QTextDocument& document, int position)
{
    QTextCursor cursor(&document);
    cursor.setPosition(position + 1); // a cursor reports the format of the character before it
    return cursor.charFormat();
}

} // namespace

TEST(TextDocumentBridge, ModelToDocumentToModelIsTheIdentity)
{
    auto samples = test::richSamples();
    samples.emplace_back("every kind of paragraph break, with its own attributes", rich({
        {QStringLiteral("one\r\n"), {.alignment = ParagraphAlignment::Right}},
        {QStringLiteral("two"), {.underline = true}},
        {QStringLiteral("\r"), {.font = font(QStringLiteral("Helvetica"), 20, true), .underline = true}},
        {QStringLiteral(u"three\u2029"), {.alignment = ParagraphAlignment::Justified}},
        {QStringLiteral("\r"), {.foreground = RgbColor{1, 2, 3}}},
        {QStringLiteral("x"), {}},
        {QStringLiteral("\n"), {.link = QStringLiteral("https://example.com")}},
        {QStringLiteral("\n\n"), {.alignment = ParagraphAlignment::Center}},
    }));
    samples.emplace_back("links with their own underline and colour", rich({
        {QStringLiteral("a"), {.underline = true, .link = QStringLiteral("x:1")}},
        {QStringLiteral("b"), {.foreground = RgbColor{0, 120, 0}, .link = QStringLiteral("x:1")}},
        {QStringLiteral("c"), {.link = QStringLiteral("")}},
    }));
    for (const auto& [name, sample] : samples)
        EXPECT_EQ(throughDocument(sample), sample) << name;
}

TEST(TextDocumentBridge, ALongParagraphStandsInShortBlocksAndComesBackWhole)
{
    const QString letters = QStringLiteral("0123456789abcdef");
    QString line;
    while (line.size() < 30'000)
        line += letters;
    // Runs that reach across where the paragraph is cut, a link among them, and a break of its own
    // kind after it.
    const AttributedText text = rich({
        {line.left(3000), {.alignment = ParagraphAlignment::Center}},
        {line.mid(3000, 7000), {.font = font(QStringLiteral("Helvetica"), 14, true), .alignment = ParagraphAlignment::Center}},
        {line.mid(10'000, 2500), {.link = QStringLiteral("https://example.com"), .alignment = ParagraphAlignment::Center}},
        {line.mid(12'500), {.underline = true, .alignment = ParagraphAlignment::Center}},
        {QStringLiteral("\r\n"), {.alignment = ParagraphAlignment::Center}},
        {QStringLiteral("after"), {.alignment = ParagraphAlignment::Right}},
    });
    const auto document = TextDocumentBridge::toDocument(text);
    EXPECT_GE(document->blockCount(), 30'000 / ParagraphBlocks::kLongestBlock);
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next())
        EXPECT_LE(block.length() - 1, ParagraphBlocks::kLongestBlock);
    EXPECT_EQ(TextDocumentBridge::fromDocument(*document), text);

    // Formatting a selection that crosses a seam changes the characters, and no break appears.
    QTextCursor selection(document.get());
    selection.setPosition(ParagraphBlocks::documentPosition(*document, 1900));
    selection.setPosition(ParagraphBlocks::documentPosition(*document, 2100), QTextCursor::KeepAnchor);
    TextDocumentBridge::modify(selection, [](TextAttributes& a) { a.strikethrough = true; });
    const AttributedText changed = TextDocumentBridge::fromDocument(*document);
    EXPECT_TRUE(changed.string() == text.string());
    EXPECT_TRUE(changed.attributesAt(1900).strikethrough);
    EXPECT_TRUE(changed.attributesAt(2099).strikethrough);
    EXPECT_FALSE(changed.attributesAt(2100).strikethrough);
}

TEST(TextDocumentBridge, KeepsSpecialCharactersInTheDocument)
{
    const AttributedText text(QStringLiteral(u"a\tb\u00A0c\u2028d\ne"));
    const auto document = TextDocumentBridge::toDocument(text);
    EXPECT_EQ(document->blockCount(), 2);
    EXPECT_EQ(document->firstBlock().text(), QStringLiteral(u"a\tb\u00A0c\u2028d"));
}

TEST(TextDocumentBridge, LinkStylingIsShownButNotTakenIntoTheModel)
{
    const AttributedText text = rich({
        {QStringLiteral("plain "), {}},
        {QStringLiteral("link"), {.link = QStringLiteral("https://example.com")}},
    });
    const auto document = TextDocumentBridge::toDocument(text);
    const QTextCharFormat shown = formatAt(*document, 7);
    EXPECT_TRUE(shown.isAnchor());
    EXPECT_EQ(shown.anchorHref(), QStringLiteral("https://example.com"));
    EXPECT_TRUE(shown.fontUnderline());
    EXPECT_EQ(shown.foreground().color(), TextDocumentBridge::linkColor());
    EXPECT_FALSE(formatAt(*document, 1).fontUnderline());

    EXPECT_EQ(TextDocumentBridge::fromDocument(*document), text);
}

TEST(TextDocumentBridge, ModifyChangesModelAttributesUnderTheStyling)
{
    const AttributedText text = rich({
        {QStringLiteral("plain "), {}},
        {QStringLiteral("link"), {.link = QStringLiteral("https://example.com")}},
        {QStringLiteral("\nnext"), {}},
    });
    const auto document = TextDocumentBridge::toDocument(text);
    QTextCursor cursor(document.get());
    cursor.setPosition(2);
    cursor.setPosition(13, QTextCursor::KeepAnchor); // "ain link\nnex"
    TextDocumentBridge::modify(cursor, [](TextAttributes& a) { a.underline = true; });

    AttributedText expected = text;
    expected.setUnderline({2, 11}, true);
    EXPECT_EQ(TextDocumentBridge::fromDocument(*document), expected);

    TextDocumentBridge::modify(cursor, [](TextAttributes& a) { a.underline = false; });
    EXPECT_EQ(TextDocumentBridge::fromDocument(*document), text);
    EXPECT_TRUE(formatAt(*document, 8).fontUnderline()); // still shown as a link

    // Without a selection only what is typed next changes.
    QTextCursor caret(document.get());
    caret.setPosition(3);
    TextDocumentBridge::modify(caret, [](TextAttributes& a) { a.strikethrough = true; });
    EXPECT_EQ(TextDocumentBridge::fromDocument(*document), text);
    caret.insertText(QStringLiteral("X"));
    EXPECT_TRUE(TextDocumentBridge::fromDocument(*document).attributesAt(3).strikethrough);
}

TEST(TextDocumentBridge, ReadsFormatsSetByQtItself)
{
    QTextDocument document;
    QFont defaultFont(QStringLiteral("DejaVu Sans"));
    defaultFont.setPointSizeF(11);
    document.setDefaultFont(defaultFont);
    QTextCursor cursor(&document);
    cursor.insertText(QStringLiteral("ab"));
    QTextBlockFormat block;
    block.setAlignment(Qt::AlignLeft); // the leading edge, as a text edit sets it
    cursor.setBlockFormat(block);
    cursor.insertBlock(QTextBlockFormat());
    QTextCharFormat weight;
    weight.setFontWeight(QFont::Bold);
    cursor.insertText(QStringLiteral("c"), weight);
    cursor.insertBlock(QTextBlockFormat(), QTextCharFormat());
    QTextBlockFormat right;
    right.setAlignment(Qt::AlignRight);
    cursor.setBlockFormat(right);
    cursor.insertText(QStringLiteral("d"), QTextCharFormat());

    EXPECT_EQ(TextDocumentBridge::fromDocument(document), rich({
        {QStringLiteral("ab\n"), {.alignment = ParagraphAlignment::Left}},
        {QStringLiteral("c"), {.font = font(QStringLiteral("DejaVu Sans"), 11, true)}},
        {QStringLiteral("\n"), {}},
        {QStringLiteral("d"), {.alignment = ParagraphAlignment::Right}},
    }));
}
