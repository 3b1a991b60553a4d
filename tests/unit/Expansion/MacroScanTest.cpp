// The macro scan against the grammar's own regular expression, run by ICU as a reference: on
// tricky bodies and on many random ones both must find the same macros, with the same positions,
// keywords and arguments.

#include "Expansion/MacroProcessor.h"

#include <gtest/gtest.h>

#include <unicode/regex.h>
#include <unicode/unistr.h>

#include <memory>
#include <random>

using quillmark::MacroProcessor;

namespace quillmark {

void PrintTo(const MacroProcessor::Macro& macro, std::ostream* out)
{
    *out << '{' << macro.location << '+' << macro.length << ' ' << macro.keyword.toStdString();
    if (macro.argument)
        *out << " : \"" << macro.argument->toStdString() << '"';
    *out << '}';
}

} // namespace quillmark

namespace {

std::vector<MacroProcessor::Macro> byPattern(const QString& text)
{
    UErrorCode status = U_ZERO_ERROR;
    UParseError parseError{};
    const QString& pattern = MacroProcessor::macroPattern();
    const icu::UnicodeString source(false, reinterpret_cast<const UChar*>(pattern.utf16()), int32_t(pattern.size()));
    const std::unique_ptr<icu::RegexPattern> compiled(icu::RegexPattern::compile(source, 0, parseError, status));
    const icu::UnicodeString input(false, reinterpret_cast<const UChar*>(text.utf16()), int32_t(text.size()));
    const std::unique_ptr<icu::RegexMatcher> matcher(compiled->matcher(input, status));
    std::vector<MacroProcessor::Macro> found;
    while (U_SUCCESS(status) && matcher->find(status)) {
        MacroProcessor::Macro macro;
        macro.location = matcher->start(status);
        macro.length = matcher->end(status) - macro.location;
        macro.keyword = text.mid(matcher->start(1, status), matcher->end(1, status) - matcher->start(1, status)).toLower();
        if (matcher->start(2, status) >= 0)
            macro.argument = text.mid(matcher->start(2, status), matcher->end(2, status) - matcher->start(2, status));
        found.push_back(macro);
    }
    EXPECT_TRUE(U_SUCCESS(status));
    return found;
}

QString shown(const QString& text)
{
    return text.size() > 80 ? text.left(80) + QStringLiteral("… (%1 units)").arg(text.size()) : text;
}

} // namespace

TEST(MacroScan, TrickyBodiesGiveWhatThePatternGives)
{
    const QString unclosed = QStringLiteral("{x:").repeated(2000);
    const std::vector<QString> bodies{
        QString(), QStringLiteral("{"), QStringLiteral("}"), QStringLiteral("{}"), QStringLiteral("{:}"),
        QStringLiteral("{a"), QStringLiteral("{a:"), QStringLiteral("{a}"), QStringLiteral("{a:}"),
        QStringLiteral("{A:}b}"), QStringLiteral("{{a}}"), QStringLiteral("{{{a:}"), QStringLiteral("}{a}{"),
        QStringLiteral("{a}{b}{c:d}"), QStringLiteral("{ab1}"), QStringLiteral("{a1:b}"), QStringLiteral("{ a}"),
        QStringLiteral("{a }"), QStringLiteral("{a :b}"), QStringLiteral("{a::b}"), QStringLiteral("{a:{b:c}}"),
        QStringLiteral("{a:{b}{c}"), QStringLiteral("{x:{x:{y}"), QStringLiteral("{date:yyyy\n}"),
        QStringLiteral("{a:\r\n\t}"), QStringLiteral(u"{\u00e9}"), QStringLiteral(u"{a\u00e9:b}"),
        QStringLiteral(u"{a:\U0001F600}"), QStringLiteral(u"\U0001F600{a}\U0001F600"),
        QStringLiteral("{a:") + QChar(0xD800) + u'}', QStringLiteral("{") + QChar(0xDC00) + u'}',
        QStringLiteral("{ai: Tell {fill:Topic}} now"), QStringLiteral("{x:{x:{x:"),
        unclosed, unclosed + u'}', unclosed + QStringLiteral("{y}"), QStringLiteral("{y}") + unclosed,
        QStringLiteral("{y") + unclosed + QStringLiteral("}{z}"), QStringLiteral("{").repeated(3000) + QStringLiteral("a}"),
    };
    for (const QString& body : bodies) {
        SCOPED_TRACE(shown(body).toStdString());
        EXPECT_EQ(MacroProcessor::macros(body), byPattern(body));
    }
}

TEST(MacroScan, RandomBodiesGiveWhatThePatternGives)
{
    // Few symbols, so braces, colons and letters meet in every order.
    const std::vector<QString> symbols{
        QStringLiteral("{"), QStringLiteral("{"), QStringLiteral("}"), QStringLiteral(":"), QStringLiteral("a"),
        QStringLiteral("Z"), QStringLiteral("ai"), QStringLiteral("1"), QStringLiteral(" "), QStringLiteral("\n"),
        QStringLiteral(u"\u00e9"), QStringLiteral(u"\U0001F600"),
    };
    std::mt19937 random(20260305);
    std::uniform_int_distribution<std::size_t> pick(0, symbols.size() - 1);
    std::uniform_int_distribution<int> length(0, 40);
    for (int round = 0; round < 20000; ++round) {
        QString body;
        for (int n = length(random); n > 0; --n)
            body += symbols[pick(random)];
        const auto expected = byPattern(body);
        const auto found = MacroProcessor::macros(body);
        if (found != expected) {
            ADD_FAILURE() << "body: " << body.toStdString() << "\n found: " << ::testing::PrintToString(found)
                          << "\n expected: " << ::testing::PrintToString(expected);
            break;
        }
    }
}
