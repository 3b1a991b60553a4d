#include "Expansion/MacroProcessor.h"

#include "MacroTestEnvironment.h"

#include <gtest/gtest.h>

#include <utility>

using quillmark::AttributedText;
using quillmark::FillInField;
using quillmark::FontAttributes;
using quillmark::MacroProcessor;
using quillmark::ParagraphAlignment;
using quillmark::RgbColor;
using quillmark::TextAttributes;
using quillmark::test::MacroTestEnvironment;

namespace {

TextAttributes plain()
{
    return {};
}

TextAttributes bold()
{
    TextAttributes a;
    a.font = FontAttributes{QStringLiteral("Serif"), 14, true, false};
    return a;
}

TextAttributes red()
{
    TextAttributes a;
    a.foreground = RgbColor{200, 0, 0};
    a.underline = true;
    return a;
}

TextAttributes linked()
{
    TextAttributes a;
    a.link = QStringLiteral("https://example.org/");
    return a;
}

// Builds a text from (piece, attributes) pairs.
AttributedText rich(std::initializer_list<std::pair<QString, TextAttributes>> pieces)
{
    AttributedText text;
    for (const auto& [piece, attributes] : pieces)
        text.append(piece, attributes);
    return text;
}

std::string describe(const AttributedText& text)
{
    std::string out = text.string().toStdString() + " |";
    int at = 0;
    for (const auto& run : text.runs()) {
        out += " [" + text.string().mid(at, run.length).toStdString() + "]";
        out += run.attributes.font && run.attributes.font->bold ? "b" : "";
        out += run.attributes.foreground ? "r" : "";
        out += run.attributes.link ? "l" : "";
        at += run.length;
    }
    return out;
}

} // namespace

TEST(MacroProcessorRich, EachReplacementTakesTheFormattingOfItsFirstCharacter)
{
    MacroTestEnvironment env;
    *env.pasteboard = QStringLiteral("board");
    const auto lookup = [](const QString& abbreviation) -> std::optional<QString> {
        if (abbreviation == QStringLiteral("sig"))
            return QStringLiteral("Yours,\n{date:yyyy}{cursor}");
        return std::nullopt;
    };
    struct Case {
        const char* name;
        AttributedText body;
        MacroProcessor::FillValues values;
        AttributedText expected;
    };
    const std::vector<Case> cases{
        {"first character decides",
         rich({{QStringLiteral("Hi "), plain()}, {QStringLiteral("{"), bold()}, {QStringLiteral("date:yyyy}"), red()},
               {QStringLiteral(" there"), linked()}}),
         {},
         rich({{QStringLiteral("Hi "), plain()}, {QStringLiteral("2026"), bold()}, {QStringLiteral(" there"), linked()}})},
        {"longer and shorter values keep their neighbours in place",
         rich({{QStringLiteral("{fill:A}"), bold()}, {QStringLiteral(" and "), plain()}, {QStringLiteral("{fill:B}"), red()},
               {QStringLiteral("."), linked()}, {QStringLiteral("{fill:A}"), red()}}),
         {{QStringLiteral("A"), QStringLiteral("a much longer value")}, {QStringLiteral("B"), QString()}},
         rich({{QStringLiteral("a much longer value"), bold()}, {QStringLiteral(" and "), plain()}, {QStringLiteral("."), linked()},
               {QStringLiteral("a much longer value"), red()}})},
        {"re-emitted macros take one formatting",
         rich({{QStringLiteral("{"), red()}, {QStringLiteral("AI:Sum}"), bold()}, {QStringLiteral("{Foo}"), linked()}}),
         {},
         rich({{QStringLiteral("{ai:Sum}"), red()}, {QStringLiteral("{foo}"), linked()}})},
        {"nested snippet is plain text in its macro's formatting",
         rich({{QStringLiteral("-- "), plain()}, {QStringLiteral("{snippet:sig}"), bold()}, {QStringLiteral("!"), red()}}),
         {},
         rich({{QStringLiteral("-- "), plain()}, {QStringLiteral("Yours,\n2026"), bold()}, {QStringLiteral("!"), red()}})},
        {"clipboard and time",
         rich({{QStringLiteral("{clipboard}"), red()}, {QStringLiteral("@"), plain()}, {QStringLiteral("{time:HH:mm}"), bold()}}),
         {},
         rich({{QStringLiteral("board"), red()}, {QStringLiteral("@"), plain()}, {QStringLiteral("14:07"), bold()}})},
        {"not macros keep every run",
         rich({{QStringLiteral("{ da"), bold()}, {QStringLiteral("te }"), red()}, {QStringLiteral("{date2}"), linked()}}),
         {},
         rich({{QStringLiteral("{ da"), bold()}, {QStringLiteral("te }"), red()}, {QStringLiteral("{date2}"), linked()}})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto result = MacroProcessor::processRich(c.body, std::nullopt, c.values, lookup, env);
        EXPECT_EQ(result.text, c.expected) << describe(result.text) << "\nwanted " << describe(c.expected);
        EXPECT_EQ(result.cursorOffset, 0);
    }
}

TEST(MacroProcessorRich, FirstCursorWinsCountedInCodeUnits)
{
    MacroTestEnvironment env;
    const QString family = QStringLiteral("👨‍👩‍👧‍👦");
    struct Case {
        QString body;
        QString text;
        int richOffset;
        int plainOffset;
    };
    const std::vector<Case> cases{
        {QStringLiteral("ab{cursor}cd{cursor}ef"), QStringLiteral("abcdef"), 4, 2},
        {QStringLiteral("{cursor}abc"), QStringLiteral("abc"), 3, 3},
        {QStringLiteral("abc{cursor}"), QStringLiteral("abc"), 0, 0},
        {QStringLiteral("abc"), QStringLiteral("abc"), 0, 0},
        // Resolved macros to the right are counted at their resolved length.
        {QStringLiteral("x{cursor}{date:yyyy}{fill:F}{cursor}"), QStringLiteral("x2026value"), 9, 0},
        {QStringLiteral("\U0001D49C{cursor}") + family + QStringLiteral("\U0001D49C"),
         QStringLiteral("\U0001D49C") + family + QStringLiteral("\U0001D49C"), 13, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body.toStdString());
        const MacroProcessor::FillValues values{{QStringLiteral("F"), QStringLiteral("value")}};
        const auto richResult = MacroProcessor::processRich(AttributedText(c.body, bold()), std::nullopt, values, {}, env);
        EXPECT_EQ(richResult.text, AttributedText(c.text, bold()));
        EXPECT_EQ(richResult.cursorOffset, c.richOffset);
        const auto plainResult = MacroProcessor::process(c.body, std::nullopt, values, {}, env);
        EXPECT_EQ(plainResult.text, c.text);
        EXPECT_EQ(plainResult.cursorOffset, c.plainOffset);
    }
}

TEST(MacroProcessorRich, MissingFillValueReturnsTheBodyUnchanged)
{
    MacroTestEnvironment env;
    const AttributedText body = rich({{QStringLiteral("{cursor}Dear "), plain()}, {QStringLiteral("{fill:Name}"), bold()},
                                      {QStringLiteral(", {date} {fill:Town}"), red()}});
    for (const MacroProcessor::FillValues& values :
         {MacroProcessor::FillValues{}, MacroProcessor::FillValues{{QStringLiteral("Name"), QStringLiteral("Ada")}}}) {
        const auto result = MacroProcessor::processRich(body, QStringLiteral("clip"), values, {}, env);
        EXPECT_EQ(result.text, body);
        EXPECT_EQ(result.cursorOffset, 0);
    }
    const auto filled = MacroProcessor::processRich(
        body, std::nullopt, {{QStringLiteral("Name"), QStringLiteral("Ada")}, {QStringLiteral("Town"), QStringLiteral("Oslo")}}, {}, env);
    EXPECT_EQ(filled.text, rich({{QStringLiteral("Dear "), plain()}, {QStringLiteral("Ada"), bold()},
                                 {QStringLiteral(", March 5, 2026 Oslo"), red()}}));
    EXPECT_EQ(filled.cursorOffset, filled.text.length());
}

TEST(MacroProcessorRich, InsertedLineBreaksKeepTheParagraphsAlignment)
{
    MacroTestEnvironment env;
    TextAttributes centred = bold();
    centred.alignment = ParagraphAlignment::Center;
    AttributedText body(QStringLiteral("To {fill:Who}\nend"), centred);
    body.setAlignment({body.length() - 1, 0}, ParagraphAlignment::Right);
    const auto result = MacroProcessor::processRich(body, std::nullopt, {{QStringLiteral("Who"), QStringLiteral("A\nB")}}, {}, env);
    ASSERT_EQ(result.text.string(), QStringLiteral("To A\nB\nend"));
    EXPECT_EQ(result.text.attributesAt(5).alignment, ParagraphAlignment::Center); // the new "B" line
    EXPECT_EQ(result.text.attributesAt(8).alignment, ParagraphAlignment::Right);
    EXPECT_EQ(result.text.attributesAt(5).font, bold().font);
}

TEST(MacroProcessorRich, EditorPreviewOfARichBody)
{
    // The editor resolves without clipboard, values or lookup, then previews the plain string.
    MacroTestEnvironment env;
    *env.pasteboard = QStringLiteral("board");
    const AttributedText body = rich({{QStringLiteral("{date:yyyy}"), bold()}, {QStringLiteral(" {cursor}{snippet:x} {ai:Go} {clipboard}"), red()}});
    const auto resolved = MacroProcessor::processRich(body, std::nullopt, {}, {}, env);
    EXPECT_EQ(MacroProcessor::preview(resolved.text.string(), env), QStringLiteral("2026  [AI: Go…] board"));

    const AttributedText withField(QStringLiteral("{fill:Who} {cursor}"), bold());
    const auto untouched = MacroProcessor::processRich(withField, std::nullopt, {}, {}, env);
    EXPECT_EQ(MacroProcessor::preview(untouched.text.string(), env), QStringLiteral("[Who] \u2502"));
}
