#include "Expansion/SnippetIndex.h"
#include "Expansion/TypingBuffer.h"
#include "Foundation/TextHelpers.h"

#include <gtest/gtest.h>

#include <random>

using namespace quillmark;

namespace {

std::vector<SnippetRecord> recordsOf(const QStringList& abbreviations)
{
    std::vector<SnippetRecord> records;
    for (const QString& a : abbreviations)
        records.push_back({a, QStringLiteral("body:") + a, false, std::nullopt});
    return records;
}

std::optional<QString> fastMatch(const SnippetIndex& index, const QStringList& typed)
{
    TypingBuffer buffer;
    for (const QString& piece : typed)
        buffer.append(piece);
    const auto match = index.firstMatch(buffer);
    if (!match)
        return std::nullopt;
    return index.records()[match->index].abbreviation;
}

} // namespace

TEST(SnippetIndex, MatchesWholeCanonicallyEquivalentCharacters)
{
    const QString eAcute = QStringLiteral("\u00e9");
    const QString eCombining = QStringLiteral("e\u0301");
    struct Case {
        const char* name;
        QStringList abbreviations;
        QStringList typed; // one key event per entry
        std::optional<QString> expected;
    };
    const std::vector<Case> cases{
        {"precomposed abbreviation, decomposed typing", {"caf" + eAcute}, {"c", "a", "f", "e", "\u0301"}, "caf" + eAcute},
        {"decomposed abbreviation, precomposed typing", {"caf" + eCombining}, {"c", "a", "f", eAcute}, "caf" + eCombining},
        {"a base letter never matches a character with a mark", {"e"}, {"e", "\u0301"}, std::nullopt},
        {"a mark typed later joins the last character", {"cafe"}, {"c", "a", "f", "e", "\u0301"}, std::nullopt},
        {"an emoji without its skin tone does not match", {QStringLiteral("\U0001F44D")}, {QStringLiteral("\U0001F44D"), QStringLiteral("\U0001F3FD")}, std::nullopt},
        {"an emoji with its skin tone typed separately", {QStringLiteral("\U0001F44D\U0001F3FD")}, {QStringLiteral("\U0001F44D"), QStringLiteral("\U0001F3FD")}, QStringLiteral("\U0001F44D\U0001F3FD")},
        {"a ZWJ sequence is one character", {QStringLiteral("\U0001F4BB")}, {QStringLiteral("\U0001F469"), QStringLiteral("\u200D"), QStringLiteral("\U0001F4BB")}, std::nullopt},
        {"flags pair up", {QStringLiteral("\U0001F1E9\U0001F1EA")}, {QStringLiteral("\U0001F1EB"), QStringLiteral("\U0001F1F7"), QStringLiteral("\U0001F1E9"), QStringLiteral("\U0001F1EA")}, QStringLiteral("\U0001F1E9\U0001F1EA")},
        {"flags misaligned do not match", {QStringLiteral("\U0001F1E9\U0001F1EA")}, {QStringLiteral("\U0001F1EB"), QStringLiteral("\U0001F1E9"), QStringLiteral("\U0001F1EA")}, std::nullopt},
        {"case-sensitive", {"Sig"}, {"s", "i", "g"}, std::nullopt},
        {"no word boundary", {"sig"}, {"x", "s", "i", "g"}, "sig"},
        {"first in list order wins over longer", {"ig", "sig"}, {"s", "i", "g"}, "ig"},
        {"longer listed first wins", {"sig", "ig"}, {"s", "i", "g"}, "sig"},
        {"duplicate abbreviations: the first", {"sig", "sig"}, {"s", "i", "g"}, "sig"},
    };
    for (const Case& c : cases) {
        const SnippetIndex index(recordsOf(c.abbreviations));
        EXPECT_EQ(fastMatch(index, c.typed), c.expected) << c.name;
        const auto naive = SnippetIndex::naiveFirstMatch(recordsOf(c.abbreviations), c.typed.join(QString()));
        EXPECT_EQ(naive.has_value(), c.expected.has_value()) << c.name << " (reference)";
    }
    // The first of duplicates by list index, not just by text.
    const SnippetIndex duplicates(std::vector<SnippetRecord>{{"sig", "one", false, {}}, {"sig", "two", false, {}}});
    TypingBuffer buffer;
    buffer.append(QStringLiteral("sig"));
    EXPECT_EQ(duplicates.firstMatch(buffer)->index, 0u);
    EXPECT_EQ(duplicates.firstMatch(buffer)->characterCount, 3);
}

TEST(SnippetIndex, CountsTheAbbreviationInUserPerceivedCharacters)
{
    const SnippetIndex index(recordsOf({QStringLiteral("e\u0301\U0001F44D\U0001F3FDx")}));
    TypingBuffer buffer;
    buffer.append(QStringLiteral("\u00e9\U0001F44D\U0001F3FDx"));
    ASSERT_TRUE(index.firstMatch(buffer));
    EXPECT_EQ(index.firstMatch(buffer)->characterCount, 3);
}

TEST(SnippetIndex, AgreesWithTheNaiveScanOnRandomRecordsAndTyping)
{
    // Pieces chosen to collide: bases and marks in both normal forms, emoji with modifiers and
    // joiners, regional indicators, and plain letters.
    const QStringList alphabet{
        "a", "b", "s", "e", QStringLiteral("\u00e9"), QStringLiteral("\u0301"), QStringLiteral("e\u0301"),
        QStringLiteral("\u0327"), QStringLiteral("c\u0327"), QStringLiteral("\u00e7"),
        QStringLiteral("\U0001F469"), QStringLiteral("\u200D"), QStringLiteral("\U0001F4BB"), QStringLiteral("\U0001F3FD"),
        QStringLiteral("\U0001F1E9"), QStringLiteral("\U0001F1EA"), QStringLiteral("\u1100"), QStringLiteral("\u1161"),
        QStringLiteral("\uAC00"), " ",
    };
    std::mt19937 random(20261218);
    const auto pick = [&](int maxPieces) {
        QStringList pieces;
        const int n = std::uniform_int_distribution<int>(1, maxPieces)(random);
        for (int i = 0; i < n; ++i)
            pieces << alphabet[std::uniform_int_distribution<int>(0, static_cast<int>(alphabet.size()) - 1)(random)];
        return pieces;
    };
    int matches = 0;
    for (int round = 0; round < 300; ++round) {
        QStringList abbreviations;
        const int count = std::uniform_int_distribution<int>(1, 40)(random);
        for (int i = 0; i < count; ++i)
            abbreviations << pick(3).join(QString());
        const auto records = recordsOf(abbreviations);
        const SnippetIndex index(records);
        for (int typing = 0; typing < 20; ++typing) {
            const QStringList typed = pick(12);
            TypingBuffer buffer;
            for (const QString& piece : typed)
                buffer.append(piece);
            const auto fast = index.firstMatch(buffer);
            const auto naive = SnippetIndex::naiveFirstMatch(records, buffer.text());
            ASSERT_EQ(fast.has_value(), naive.has_value())
                << "typed " << typed.join("|").toStdString() << " records " << abbreviations.join("|").toStdString();
            if (fast) {
                ++matches;
                ASSERT_EQ(fast->index, *naive) << typed.join("|").toStdString();
            }
            // The buffer's characters are those of a segmentation of its whole text.
            ASSERT_EQ(buffer.count(), TextHelpers::graphemeCount(buffer.text())) << typed.join("|").toStdString();
        }
    }
    EXPECT_GT(matches, 100) << "the random cases should exercise matching";
}

TEST(SnippetIndex, LookupIsExact)
{
    const SnippetIndex index(std::vector<SnippetRecord>{
        {"sig", "first", false, {}}, {"", "empty", false, {}}, {"sig", "second", false, {}}, {"Rich", "plain of rich", true, QByteArray("{\\rtf1}")}});
    EXPECT_EQ(index.records().size(), 3u) << "empty abbreviations are left out, order kept";
    EXPECT_EQ(index.records()[1].expandedText, QStringLiteral("second"));
    EXPECT_EQ(index.lookupText(QStringLiteral("sig")), QStringLiteral("first"));
    EXPECT_EQ(index.lookupText(QStringLiteral("Rich")), QStringLiteral("plain of rich"));
    for (const QString& miss : {QStringLiteral("Sig"), QStringLiteral(" sig"), QStringLiteral("sig "), QString()})
        EXPECT_EQ(index.lookupText(miss), std::nullopt) << miss.toStdString();
}

TEST(SnippetIndex, BuiltOnThePreviousIndexAnswersAsOneBuiltAfresh)
{
    // After a save the engine builds its index on the one it had; only what the abbreviations
    // alone decide may carry over, and only while they stand as they were, in the same order.
    const QStringList before{"sig", "addr", QStringLiteral("caf\u00e9"), "dr", "sig"};
    struct Case {
        const char* name;
        QStringList abbreviations;
    };
    const std::vector<Case> cases{
        {"the same abbreviations with new bodies", before},
        {"one abbreviation changed", {"sig", "adr", QStringLiteral("caf\u00e9"), "dr", "sig"}},
        {"two swapped", {"addr", "sig", QStringLiteral("caf\u00e9"), "dr", "sig"}},
        {"the last one gone", {"sig", "addr", QStringLiteral("caf\u00e9"), "dr"}},
        {"one more", {"sig", "addr", QStringLiteral("caf\u00e9"), "dr", "sig", "ddr"}},
        {"an empty one between", {"sig", "", "addr", QStringLiteral("caf\u00e9"), "dr", "sig"}},
        {"none left", {}},
    };
    const QStringList typed{"xsig", "addr", "ddr", "adr", "dr", QStringLiteral("cafe\u0301"), "r", "xx"};
    const SnippetIndex previous(recordsOf(before));
    for (const Case& c : cases) {
        std::vector<SnippetRecord> records;
        for (const QString& a : c.abbreviations)
            records.push_back({a, QStringLiteral("new body:") + a, false, std::nullopt});
        const SnippetIndex fresh(records);
        const SnippetIndex built(records, &previous);
        ASSERT_EQ(built.records(), fresh.records()) << c.name;
        for (const QString& text : typed) {
            TypingBuffer buffer;
            buffer.append(text);
            const auto a = built.firstMatch(buffer);
            const auto b = fresh.firstMatch(buffer);
            ASSERT_EQ(a.has_value(), b.has_value()) << c.name << ", typed " << text.toStdString();
            if (a) {
                EXPECT_EQ(a->index, b->index) << c.name << ", typed " << text.toStdString();
                EXPECT_EQ(a->characterCount, b->characterCount) << c.name << ", typed " << text.toStdString();
            }
        }
        for (const QString& name : before + c.abbreviations)
            EXPECT_EQ(built.lookupText(name), fresh.lookupText(name)) << c.name << ", " << name.toStdString();
    }
}
