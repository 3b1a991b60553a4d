#include "RichText/RtfReader.h"

#include "RichTextTestSupport.h"

#include <QElapsedTimer>

#include <gtest/gtest.h>

using namespace quillmark;
using quillmark::test::font;
using quillmark::test::rich;
using quillmark::test::rtfFixture;

namespace {

const RgbColor kBlack{0, 0, 0};
const RgbColor kYellow{255, 240, 120};

std::optional<AttributedText> readFixture(const char* name)
{
    const QByteArray bytes = rtfFixture(QString::fromLatin1(name));
    EXPECT_FALSE(bytes.isEmpty()) << name;
    return RtfReader::read(bytes);
}

} // namespace

TEST(RtfReader, ReadsADocumentOfTheCocoaTextSystem)
{
    const auto helvetica = font(QStringLiteral("Helvetica"), 12);
    const auto sans = font(RtfReader::systemFontFamily(), 14);
    const std::optional<AttributedText> text = readFixture("cocoa-text-system.rtf");
    ASSERT_TRUE(text);
    EXPECT_EQ(*text, rich({
        {QStringLiteral("Plain "), {.font = helvetica, .foreground = kBlack}},
        {QStringLiteral("bold"), {.font = font(QStringLiteral("Helvetica"), 12, true), .foreground = kBlack}},
        {QStringLiteral(" and "), {.font = helvetica, .foreground = kBlack}},
        {QStringLiteral("both\n"), {.font = font(QStringLiteral("Helvetica"), 12, true, true), .foreground = kBlack}},
        {QStringLiteral("System red on yellow\n"),
         {.font = sans, .foreground = RgbColor{220, 40, 30}, .background = kYellow, .alignment = ParagraphAlignment::Center}},
        {QStringLiteral("a link"),
         {.font = font(QStringLiteral("Menlo"), 11, false, true), .underline = true, .foreground = RgbColor{10, 90, 200},
          .background = kYellow, .link = QStringLiteral("https://example.com/a?b=1"), .alignment = ParagraphAlignment::Right}},
        {QStringLiteral("\n"),
         {.font = sans, .foreground = RgbColor{220, 40, 30}, .background = kYellow, .alignment = ParagraphAlignment::Right}},
        {QStringLiteral("gone"),
         {.font = helvetica, .strikethrough = true, .foreground = kBlack, .background = kYellow, .alignment = ParagraphAlignment::Justified}},
        {QStringLiteral(u" café €"),
         {.font = helvetica, .foreground = kBlack, .background = kYellow, .alignment = ParagraphAlignment::Justified}},
    }));
}

TEST(RtfReader, ReadsWordBasics)
{
    const auto calibri = font(QStringLiteral("Calibri"), 11);
    const std::optional<AttributedText> text = readFixture("word-basics.rtf");
    ASSERT_TRUE(text);
    EXPECT_EQ(*text, rich({
        {QStringLiteral("Word "), {.font = calibri, .alignment = ParagraphAlignment::Left}},
        {QStringLiteral("bold"), {.font = font(QStringLiteral("Calibri"), 11, true), .alignment = ParagraphAlignment::Left}},
        {QStringLiteral(" "), {.font = calibri, .alignment = ParagraphAlignment::Left}},
        {QStringLiteral("words"), {.font = calibri, .underline = true, .alignment = ParagraphAlignment::Left}},
        {QStringLiteral(" "), {.font = calibri, .alignment = ParagraphAlignment::Left}},
        {QStringLiteral("marked"), {.font = calibri, .background = RgbColor{255, 255, 0}, .alignment = ParagraphAlignment::Left}},
        {QStringLiteral(u" “quoted”\n"), {.font = calibri, .alignment = ParagraphAlignment::Left}},
        {QStringLiteral("Jump"),
         {.font = calibri, .underline = true, .foreground = RgbColor{0, 0, 255},
          .link = QStringLiteral("https://example.org/doc#part2"), .alignment = ParagraphAlignment::Center}},
        {QStringLiteral("\tArial red"),
         {.font = font(QStringLiteral("Arial"), 10), .foreground = RgbColor{255, 0, 0}, .alignment = ParagraphAlignment::Center}},
        {QStringLiteral("\n"), {.font = calibri, .alignment = ParagraphAlignment::Center}},
    }));
}

TEST(RtfReader, ReadsLibreOfficeBasics)
{
    const auto serif = font(QStringLiteral("Liberation Serif"), 12);
    const std::optional<AttributedText> text = readFixture("libreoffice-basics.rtf");
    ASSERT_TRUE(text);
    EXPECT_EQ(*text, rich({
        {QStringLiteral("Green italic "), {.font = font(QStringLiteral("Liberation Serif"), 12, false, true), .foreground = RgbColor{0, 128, 0}}},
        {QStringLiteral("struck"), {.font = serif, .strikethrough = true}},
        {QStringLiteral(u" ηλ\n"), {.font = serif}},
        {QStringLiteral("shaded"), {.font = serif, .background = RgbColor{255, 255, 0}, .alignment = ParagraphAlignment::Right}},
        {QStringLiteral(" "), {.font = serif, .alignment = ParagraphAlignment::Right}},
        {QStringLiteral("mail me"),
         {.font = serif, .underline = true, .foreground = RgbColor{128, 128, 128},
          .link = QStringLiteral("mailto:someone@example.net"), .alignment = ParagraphAlignment::Right}},
        {QStringLiteral("\n"), {.font = serif, .alignment = ParagraphAlignment::Right}},
        {QStringLiteral("Big"), {.font = font(QStringLiteral("Liberation Sans"), 18, true)}},
    }));
}

TEST(RtfReader, DecodesTextOfEachFixture)
{
    struct Case {
        const char* fixture;
        QString text;
    };
    const Case cases[] = {
        {"codepages.rtf", QStringLiteral(u"Привет こんにちは é€")},
        {"unicode-escapes.rtf", QStringLiteral(u"é 😀|€ €cd—x|你好?|\uFFFD")},
        {"specials.rtf", QStringLiteral(u"a\u00A0b\tc\u2028d\ne\nf —–•‘’“”{}\\g\\ hi\u2011j")},
        {"empty.rtf", QString()},
    };
    for (const Case& c : cases) {
        const std::optional<AttributedText> text = readFixture(c.fixture);
        ASSERT_TRUE(text) << c.fixture;
        EXPECT_EQ(text->string(), c.text) << c.fixture;
    }
}

TEST(RtfReader, ReadsSmallConstructs)
{
    struct Case {
        const char* name;
        QByteArray rtf;
        AttributedText expected;
    };
    const TextAttributes red{.foreground = RgbColor{255, 0, 0}};
    const Case cases[] = {
        {"no text", "{\\rtf1}", AttributedText()},
        {"automatic first colour: \\cf0 is no colour",
         "{\\rtf1{\\colortbl;\\red255\\green0\\blue0;}\\cf1 a\\cf0 b}",
         rich({{QStringLiteral("a"), red}, {QStringLiteral("b"), {}}})},
        {"a real first colour: \\cf0 is that colour",
         "{\\rtf1{\\colortbl\\red255\\green0\\blue0;}\\cf0 a\\cf7 b}",
         rich({{QStringLiteral("a"), red}, {QStringLiteral("b"), {}}})},
        {"groups restore state",
         "{\\rtf1 a{\\ul b{\\strike c}d}e}",
         rich({{QStringLiteral("a"), {}}, {QStringLiteral("b"), {.underline = true}},
               {QStringLiteral("c"), {.underline = true, .strikethrough = true}},
               {QStringLiteral("d"), {.underline = true}}, {QStringLiteral("e"), {}}})},
        {"underline forms, \\ulnone, \\ul0 and the underline colour",
         "{\\rtf1\\uldb a\\ulnone b\\ulwave c\\ul0 d\\ulc1 e\\ul1 f}",
         rich({{QStringLiteral("a"), {.underline = true}}, {QStringLiteral("b"), {}},
               {QStringLiteral("c"), {.underline = true}}, {QStringLiteral("de"), {}},
               {QStringLiteral("f"), {.underline = true}}})},
        {"\\plain resets character formatting, not the paragraph",
         "{\\rtf1{\\fonttbl\\f0 Courier;}\\qc\\f0\\fs40\\b\\i\\ul\\strike a\\plain b}",
         rich({{QStringLiteral("a"), {.font = font(QStringLiteral("Courier"), 20, true, true), .underline = true,
                                      .strikethrough = true, .alignment = ParagraphAlignment::Center}},
               {QStringLiteral("b"), {.alignment = ParagraphAlignment::Center}}})},
        {"size or traits without a font use the default font",
         "{\\rtf1{\\fonttbl{\\f3 Gill Sans;}}\\deff3\\fs18 a\\plain\\b b}",
         rich({{QStringLiteral("a"), {.font = font(QStringLiteral("Gill Sans"), 9)}},
               {QStringLiteral("b"), {.font = font(QStringLiteral("Gill Sans"), 12, true)}}})},
        {"escaped characters in a font name",
         "{\\rtf1{\\fonttbl{\\f0 \\{\\u26085?A\\\\B;}}\\f0 x}",
         rich({{QStringLiteral("x"), {.font = font(QStringLiteral(u"{日A\\B"), 12)}}})},
        {"a font missing from the table",
         "{\\rtf1\\f9 a}",
         rich({{QStringLiteral("a"), {.font = font(RtfReader::defaultFontFamily(), 12)}}})},
        {"\\cb and \\highlight are backgrounds; \\highlight0 clears",
         "{\\rtf1{\\colortbl;\\red255\\green0\\blue0;}\\cb1 a\\highlight0 b\\highlight1 c}",
         rich({{QStringLiteral("a"), {.background = RgbColor{255, 0, 0}}}, {QStringLiteral("b"), {}},
               {QStringLiteral("c"), {.background = RgbColor{255, 0, 0}}}})},
        {"alignment is the one in force at the paragraph mark",
         "{\\rtf1\\qr a\\par\\pard b\\qc\\par c}",
         rich({{QStringLiteral("a\n"), {.alignment = ParagraphAlignment::Right}},
               {QStringLiteral("b\nc"), {.alignment = ParagraphAlignment::Center}}})},
        {"unquoted hyperlink and a field that is no link",
         "{\\rtf1{\\field{\\*\\fldinst HYPERLINK http://x.example/}{\\fldrslt x}}"
         "{\\field{\\*\\fldinst PAGE}{\\fldrslt 3}}}",
         rich({{QStringLiteral("x"), {.link = QStringLiteral("http://x.example/")}}, {QStringLiteral("3"), {}}})},
        {"escaped quote and backslash in a link",
         "{\\rtf1{\\field{\\*\\fldinst{HYPERLINK \"a\\\\\"b\\\\\\\\c\"}}{\\fldrslt t}}}",
         rich({{QStringLiteral("t"), {.link = QStringLiteral("a\"b\\c")}}})},
        {"text after the document is ignored", "{\\rtf1 a}\r\n\0\0garbage}}}",
         AttributedText(QStringLiteral("a"))},
        {"leading white space", "\r\n  {\\rtf1 a}", AttributedText(QStringLiteral("a"))},
        {"a lone minus after a word is text", "{\\rtf1\\b- x}",
         rich({{QStringLiteral("- x"), {.font = font(RtfReader::defaultFontFamily(), 12, true)}}})},
        {"raw 8-bit text uses the code page", "{\\rtf1\\ansi\\ansicpg1252 caf\xe9 \x80}",
         AttributedText(QStringLiteral(u"café €"))},
        {"Mac Roman document", "{\\rtf1\\mac caf\\'8e}", AttributedText(QStringLiteral(u"café"))},
    };
    for (const Case& c : cases) {
        const std::optional<AttributedText> text = RtfReader::read(c.rtf);
        ASSERT_TRUE(text) << c.name;
        EXPECT_EQ(*text, c.expected) << c.name;
    }
}

TEST(RtfReader, ParsesFontNames)
{
    struct Case {
        QString name;
        QString family;
        bool bold;
        bool italic;
    };
    const Case cases[] = {
        {QStringLiteral("Helvetica"), QStringLiteral("Helvetica"), false, false},
        {QStringLiteral("Helvetica-Bold"), QStringLiteral("Helvetica"), true, false},
        {QStringLiteral("Helvetica-Oblique"), QStringLiteral("Helvetica"), false, true},
        {QStringLiteral("HelveticaNeue-BoldItalic"), QStringLiteral("HelveticaNeue"), true, true},
        {QStringLiteral("Arial-BoldMT"), QStringLiteral("Arial"), true, false},
        {QStringLiteral("Menlo-Regular"), QStringLiteral("Menlo"), false, false},
        {QStringLiteral("Avenir-Black"), QStringLiteral("Avenir"), true, false},
        {QStringLiteral("Foo-Sans"), QStringLiteral("Foo-Sans"), false, false},
        {QStringLiteral("Times New Roman"), QStringLiteral("Times New Roman"), false, false},
        {QStringLiteral("Noto Sans-Bold"), QStringLiteral("Noto Sans-Bold"), false, false},
        {QStringLiteral(".SFNS-Regular"), RtfReader::systemFontFamily(), false, false},
        {QStringLiteral(".SFNS-BoldItalic"), RtfReader::systemFontFamily(), true, true},
        {QStringLiteral(".SystemUIFontBold"), RtfReader::systemFontFamily(), true, false},
    };
    for (const Case& c : cases) {
        const RtfReader::FontName parsed = RtfReader::parseFontName(c.name);
        EXPECT_EQ(parsed.family, c.family) << c.name.toStdString();
        EXPECT_EQ(parsed.bold, c.bold) << c.name.toStdString();
        EXPECT_EQ(parsed.italic, c.italic) << c.name.toStdString();
    }
}

TEST(RtfReader, RefusesBytesThatAreNotRtf)
{
    const QByteArray cases[] = {
        QByteArray(),
        "plain text",
        "{\\rtx1 a}",
        "\\rtf1 a",
        "<html><body>{\\rtf1}</body></html>",
        QByteArray("\xef\xbb\xbf{\\rtf1 a}"),
        QByteArray("\0{\\rtf1 a}", 10),
    };
    for (const QByteArray& bytes : cases) {
        EXPECT_FALSE(RtfReader::read(bytes)) << bytes.toStdString();
        EXPECT_FALSE(RtfReader::looksLikeRtf(bytes)) << bytes.toStdString();
    }
    EXPECT_TRUE(RtfReader::looksLikeRtf(" {\\rtf1}"));
}

TEST(RtfReader, RefusesHostileDocumentsQuickly)
{
    struct Case {
        const char* name;
        QByteArray rtf;
    };
    const Case cases[] = {
        {"deep nesting", "{\\rtf1 " + QByteArray(100000, '{') + "a" + QByteArray(100000, '}') + "}"},
        {"nesting just past the limit", "{\\rtf1 " + QByteArray(256, '{') + QByteArray(256, '}') + "}"},
        {"huge \\bin", "{\\rtf1{\\pict\\bin2000000000 abc}}"},
        {"\\bin longer than the rest", "{\\rtf1{\\pict\\bin10 abc}}"},
        {"negative \\bin", "{\\rtf1{\\pict\\bin-5 abc}}"},
        {"overflowing number", "{\\rtf1\\fs99999999999 a}"},
        {"number just past 32 bits", "{\\rtf1\\u2147483648 a}"},
        {"truncated in text", "{\\rtf1{\\fonttbl\\f0 Helvetica;}\\f0 Hello"},
        {"truncated after a backslash", "{\\rtf1 a\\"},
        {"truncated in a hex escape", "{\\rtf1 a\\'e"},
        {"truncated in a control word", "{\\rtf1 a\\par"},
        {"unclosed groups", "{\\rtf1 a{\\b b{\\i c}"},
    };
    for (const Case& c : cases) {
        QElapsedTimer timer;
        timer.start();
        EXPECT_FALSE(RtfReader::read(c.rtf)) << c.name;
        EXPECT_LT(timer.elapsed(), 2000) << c.name; // a generous ceiling: a hang, not a speed goal
    }

    // Within the limits the same shapes are fine.
    EXPECT_TRUE(RtfReader::read("{\\rtf1 " + QByteArray(200, '{') + "a" + QByteArray(200, '}') + "}"));
    EXPECT_TRUE(RtfReader::read("{\\rtf1{\\pict\\bin3 }}}}}"));
    EXPECT_TRUE(RtfReader::read("{\\rtf1\\fs-2147483648 a}"));

    RtfReader::Limits small;
    small.maxBytes = 10;
    EXPECT_FALSE(RtfReader::read("{\\rtf1 abcdefgh}", small));
}
