#include "Editor/MacroPickerModel.h"

#include <gtest/gtest.h>

#include <optional>

namespace quillmark::test {
namespace {

struct MacroTextCase {
    const char* name;
    QString typed;
    QString fillIn;
    std::optional<QString> nested;
};

class MacroPickerMacroText : public ::testing::TestWithParam<MacroTextCase> {};

TEST_P(MacroPickerMacroText, FillInAndNestedSnippetMacrosFromTheFields)
{
    const MacroTextCase& c = GetParam();
    EXPECT_EQ(MacroPickerModel::fillInMacro(c.typed), c.fillIn);
    EXPECT_EQ(MacroPickerModel::nestedSnippetMacro(c.typed), c.nested);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MacroPickerMacroText,
    ::testing::Values(
        MacroTextCase{"Empty", "", "{fill:Value}", std::nullopt},
        MacroTextCase{"SpacesAndTabsOnly", QStringLiteral(" \t\u00A0\u3000"), "{fill:Value}", std::nullopt},
        MacroTextCase{"TrimmedAtBothEnds", QStringLiteral("  Full Name\t"), "{fill:Full Name}", QStringLiteral("{snippet:Full Name}")},
        MacroTextCase{"LetterCaseKept", "SiG", "{fill:SiG}", QStringLiteral("{snippet:SiG}")},
        // A "}" would close the macro early and leave the rest as stray text.
        MacroTextCase{"ClosingBraceRemoved", "na}me", "{fill:name}", QStringLiteral("{snippet:name}")},
        MacroTextCase{"OnlyABrace", "}", "{fill:Value}", std::nullopt},
        MacroTextCase{"OpeningBraceAndColonKept", "a{b:c", "{fill:a{b:c}", QStringLiteral("{snippet:a{b:c}")},
        MacroTextCase{"LineBreakNotTrimmed", "x\n", "{fill:x\n}", QStringLiteral("{snippet:x\n}")}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(MacroPickerModel, ExactMatchIgnoresCaseAndTrimsOnlyTheField)
{
    const QStringList stored{QStringLiteral("Sig"), QStringLiteral(" pad "), QStringLiteral("\u00C9t\u00E9")};
    struct Case {
        QString field;
        bool match;
    };
    for (const Case& c : {Case{"sig", true}, Case{"  SIG\t", true}, Case{"si", false}, Case{"pad", false} /* stored blanks count */,
                          Case{" pad ", false} /* the field is trimmed, the stored text is not */, Case{QStringLiteral("\u00E9T\u00C9"), true},
                          Case{"", false}, Case{"   ", false}, Case{"sig}", true}}) {
        EXPECT_EQ(MacroPickerModel::exactMatch(c.field, stored), c.match) << c.field.toStdString();
    }
    EXPECT_FALSE(MacroPickerModel::exactMatch(QStringLiteral("x"), {}));
}

struct SuggestionCase {
    const char* name;
    QString field;
    QStringList stored; // newest first, as the store hands them out
    QStringList expected;
};

class MacroPickerSuggestions : public ::testing::TestWithParam<SuggestionCase> {};

TEST_P(MacroPickerSuggestions, ContainmentSortedByScalarValuesAtMostFive)
{
    const SuggestionCase& c = GetParam();
    EXPECT_EQ(MacroPickerModel::suggestions(c.field, c.stored), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MacroPickerSuggestions,
    ::testing::Values(
        SuggestionCase{"BlankFieldSuggestsNothing", "  ", {"a", "b"}, {}},
        SuggestionCase{"ContainedAnywhereIgnoringCase", "IG", {"sig", "xyz", "Sign", "bigger"}, {"Sign", "bigger", "sig"}},
        SuggestionCase{"DigitsBeforeCapitalsBeforeSmallLetters", "a", {"ab", "Ab", "1a", "_a"}, {"1a", "Ab", "_a", "ab"}},
        SuggestionCase{"OnlyTheFirstFiveInSortedOrder", "x", {"x7", "x3", "x6", "x1", "x5", "x2", "x4"}, {"x1", "x2", "x3", "x4", "x5"}},
        SuggestionCase{"EqualAbbreviationsOfTwoSnippetsBothListed", "dup", {"dup", "dup", "dupe"}, {"dup", "dup", "dupe"}},
        SuggestionCase{"EmptyAbbreviationsSkipped", "", {"", "a"}, {}},
        // UTF-16 order would put the emoji (a surrogate pair, 0xD83D...) before U+FF41.
        SuggestionCase{"ScalarValuesNotUtf16Units", "k", {QStringLiteral("k\U0001F600"), QStringLiteral("k\uFF41")},
                       {QStringLiteral("k\uFF41"), QStringLiteral("k\U0001F600")}},
        // "e" + combining acute sorts as "é" (U+00E9), after "ez".
        SuggestionCase{"OrderAfterCanonicalNormalisation", "e", {QStringLiteral("e\u0301"), "ez"}, {"ez", QStringLiteral("e\u0301")}},
        SuggestionCase{"StoredCaseShown", "mRe", {"MRE", "mre"}, {"MRE", "mre"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(MacroPickerModel, ClosingBracesAreTakenOut)
{
    EXPECT_EQ(MacroPickerModel::withoutClosingBraces(QStringLiteral("}a}}b}")), QStringLiteral("ab"));
    EXPECT_EQ(MacroPickerModel::withoutClosingBraces(QStringLiteral("{a}")), QStringLiteral("{a"));
}

} // namespace
} // namespace quillmark::test
