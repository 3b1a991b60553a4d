#include "RichText/RtfReader.h"
#include "RichText/RtfWriter.h"

#include "RichTextTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace quillmark;
using quillmark::test::font;
using quillmark::test::rich;

TEST(RtfWriter, WhatItWritesReadsBackIdentical)
{
    for (const auto& [name, sample] : test::richSamples()) {
        const QByteArray rtf = RtfWriter::write(sample);
        const std::optional<AttributedText> read = RtfReader::read(rtf);
        ASSERT_TRUE(read) << name << "\n" << rtf.toStdString();
        EXPECT_EQ(*read, sample) << name << "\n" << rtf.toStdString();
        // Twice through gives the same bytes: nothing drifts from one save to the next.
        EXPECT_EQ(RtfWriter::write(*read), rtf) << name;
    }
}

TEST(RtfWriter, WritesSevenBitRtfThatOtherReadersUnderstand)
{
    const AttributedText text = rich({
        {QStringLiteral(u"é😀 {x}\\"), {.font = font(QStringLiteral("Helvetica"), 12, true), .foreground = RgbColor{255, 0, 0}}},
        {QStringLiteral("go"), {.link = QStringLiteral("https://example.com/?q=\"a\"")}},
    });
    const QByteArray rtf = RtfWriter::write(text);
    for (const char c : rtf)
        ASSERT_TRUE(static_cast<unsigned char>(c) < 0x80) << rtf.toStdString();
    EXPECT_TRUE(rtf.startsWith("{\\rtf1\\ansi\\ansicpg1252"));
    const QByteArray expectedPieces[] = {
        "{\\fonttbl{\\f0\\fnil\\fcharset0 Helvetica;}}",
        "{\\colortbl;\\red255\\green0\\blue0;}", // the empty first entry is "automatic"
        "{\\f0\\fs24\\b\\cf1 \\u233?\\u-10179?\\u-8704? \\{x\\}\\\\}",
        "{\\field{\\*\\fldinst{HYPERLINK \"https://example.com/?q=\\\\\"a\\\\\"\"}}{\\fldrslt{go}}}",
    };
    for (const QByteArray& piece : expectedPieces)
        EXPECT_TRUE(rtf.contains(piece)) << piece.toStdString() << "\nin\n" << rtf.toStdString();
}

TEST(RtfWriter, EveryKindOfParagraphBreakBecomesAParagraphMark)
{
    AttributedText text(QStringLiteral(u"a\r\nb\rc\u2029d\ne"));
    text.setAlignment({0, 1}, ParagraphAlignment::Right);
    text.setAlignment({7, 1}, ParagraphAlignment::Center); // "d"
    const std::optional<AttributedText> read = RtfReader::read(RtfWriter::write(text));
    ASSERT_TRUE(read);
    EXPECT_EQ(*read, rich({
        {QStringLiteral("a\n"), {.alignment = ParagraphAlignment::Right}},
        {QStringLiteral("b\nc\n"), {}},
        {QStringLiteral("d\n"), {.alignment = ParagraphAlignment::Center}},
        {QStringLiteral("e"), {}},
    }));
}

TEST(RtfWriter, AnEmptyTextIsAnEmptyDocument)
{
    const QByteArray rtf = RtfWriter::write(AttributedText());
    const std::optional<AttributedText> read = RtfReader::read(rtf);
    ASSERT_TRUE(read);
    EXPECT_TRUE(read->isEmpty());
}

TEST(RtfWriter, OutOfRangeValuesAreWrittenAsTheNearestValidOnes)
{
    struct Case {
        double pointSize;
        double readBack;
    };
    const Case cases[] = {{0, 0.5}, {-3, 0.5}, {5000, 1638}, {std::nan(""), 12}, {10.3, 10.5}};
    for (const Case& c : cases) {
        const AttributedText text(QStringLiteral("x"), {.font = font(QStringLiteral("A"), c.pointSize),
                                                        .foreground = RgbColor{300, -1, 128}});
        const std::optional<AttributedText> read = RtfReader::read(RtfWriter::write(text));
        ASSERT_TRUE(read);
        EXPECT_EQ(read->attributesAt(0).font->pointSize, c.readBack) << c.pointSize;
        EXPECT_EQ(read->attributesAt(0).foreground, (RgbColor{255, 0, 128}));
    }
}
