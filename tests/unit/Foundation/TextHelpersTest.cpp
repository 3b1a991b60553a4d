#include "Foundation/TextHelpers.h"

#include <gtest/gtest.h>

namespace th = quillmark::TextHelpers;

namespace {

const QString familyZwj = QStringLiteral("👨‍👩‍👧‍👦");
const QString flag = QStringLiteral("🇫🇷");
const QString thumbsSkin = QStringLiteral("👍🏽");
const QString eAcuteNfd = QStringLiteral("e\u0301");
const QString eAcuteNfc = QStringLiteral("\u00e9");
const QString stacked = QStringLiteral("a\u0323\u0307"); // a with two combining marks

struct CountCase {
    QString text;
    qsizetype graphemes;
};

} // namespace

TEST(TextHelpers, CountsUserPerceivedCharacters)
{
    const std::vector<CountCase> cases{
        {QString(), 0},
        {QStringLiteral("abc"), 3},
        {familyZwj, 1},
        {flag + flag, 2},
        {thumbsSkin + QStringLiteral("x"), 2},
        {eAcuteNfd, 1},
        {stacked + QStringLiteral("b"), 2},
        {QStringLiteral("\r\n"), 1},
        {QStringLiteral("𝒜b"), 2}, // outside the Basic Multilingual Plane
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(th::graphemeCount(c.text), c.graphemes);
        EXPECT_EQ(th::graphemes(c.text).join(QString()), c.text);
    }
}

TEST(TextHelpers, PrefixAndSuffixNeverSplitACharacter)
{
    const QString text = QStringLiteral("a") + familyZwj + flag + eAcuteNfd + QStringLiteral("z");
    EXPECT_EQ(th::graphemePrefix(text, 2), QStringLiteral("a") + familyZwj);
    EXPECT_EQ(th::graphemeSuffix(text, 2), eAcuteNfd + QStringLiteral("z"));
    EXPECT_EQ(th::graphemeSuffix(text, 99), text);
    EXPECT_EQ(th::graphemePrefix(text, 0), QString());
    EXPECT_EQ(th::droppingLastGrapheme(QStringLiteral("x") + familyZwj), QStringLiteral("x"));
    EXPECT_EQ(th::droppingLastGrapheme(QString()), QString());
    EXPECT_EQ(th::utf16OffsetOfGrapheme(text, 2), 1 + familyZwj.size());
    EXPECT_EQ(th::codePointCount(QStringLiteral("a𝒜") + familyZwj), 2 + 7);
}

TEST(TextHelpers, SuffixMatchIsCanonicalWholeCharacterAndCaseSensitive)
{
    struct Case {
        QString text;
        QString suffix;
        bool matches;
    };
    const std::vector<Case> cases{
        {QStringLiteral("hello sig"), QStringLiteral("sig"), true},
        {QStringLiteral("hello SIG"), QStringLiteral("sig"), false},
        {QStringLiteral("cafe") + QStringLiteral("\u0301"), QStringLiteral("caf") + eAcuteNfc, true},
        {QStringLiteral("caf") + eAcuteNfc, QStringLiteral("cafe\u0301"), true},
        {QStringLiteral("caf") + eAcuteNfc, QStringLiteral("e"), false}, // never half a character
        {QStringLiteral("x") + thumbsSkin, QStringLiteral("👍"), false},
        {QStringLiteral("go") + flag, flag, true},
        {QStringLiteral("abc"), QString(), false},
        {QStringLiteral("ab"), QStringLiteral("xab"), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE((c.text + QStringLiteral(" / ") + c.suffix).toStdString());
        EXPECT_EQ(th::hasGraphemeSuffix(c.text, c.suffix), c.matches);
    }
    EXPECT_TRUE(th::canonicallyEqual(eAcuteNfd, eAcuteNfc));
    EXPECT_FALSE(th::canonicallyEqual(QStringLiteral("e"), eAcuteNfc));
}

TEST(TextHelpers, TrimsSpaceSeparatorsAndTabsButNotLineBreaks)
{
    struct Case {
        QString input;
        QString trimmed;
    };
    const std::vector<Case> cases{
        {QStringLiteral("  sig  "), QStringLiteral("sig")},
        {QStringLiteral("\tsig\t"), QStringLiteral("sig")},
        {QStringLiteral("\u00a0sig\u3000"), QStringLiteral("sig")},
        {QStringLiteral("\u2003a b\u202f"), QStringLiteral("a b")},
        {QStringLiteral("\nsig\n"), QStringLiteral("\nsig\n")},
        {QStringLiteral(" \r\n "), QStringLiteral("\r\n")},
        {QStringLiteral(" \t\u00a0"), QString()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input.toStdString());
        EXPECT_EQ(th::trimmedSpaces(c.input), c.trimmed);
    }
}

TEST(TextHelpers, CountsTakeTheNounsPlural)
{
    EXPECT_EQ(th::countWithNoun(1, QStringLiteral("snippet")), QStringLiteral("1 snippet"));
    EXPECT_EQ(th::countWithNoun(0, QStringLiteral("snippet")), QStringLiteral("0 snippets"));
    EXPECT_EQ(th::countWithNoun(2, QStringLiteral("snippet")), QStringLiteral("2 snippets"));
    EXPECT_EQ(th::countWithNoun(1, QStringLiteral("category")), QStringLiteral("1 category"));
    EXPECT_EQ(th::countWithNoun(3, QStringLiteral("category")), QStringLiteral("3 categories"));
    EXPECT_EQ(th::countWithNoun(1000, QStringLiteral("day")), QStringLiteral("1000 days"));
}
