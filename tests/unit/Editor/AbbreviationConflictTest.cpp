#include "Editor/AbbreviationConflict.h"
#include "Foundation/Clock.h"
#include "Store/SnippetEntity.h"
#include "Store/ViewContext.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace quillmark::test {
namespace {

// Snippets in the order the check walks them: most recently updated first.
struct Library {
    ViewContext context{SystemClock::shared()};
    std::vector<SnippetEntity*> snippets;

    SnippetEntity* add(std::optional<QString> abbreviation, std::optional<QString> title = QStringLiteral("A title"),
                       std::optional<QString> body = std::nullopt)
    {
        SnippetEntity* s = context.insertSnippet();
        s->setAbbreviation(std::move(abbreviation));
        s->setTitle(std::move(title));
        s->setExpandedText(std::move(body));
        snippets.push_back(s);
        return s;
    }
};

using Kind = AbbreviationConflict::Kind;
const QString combiningAcute = QStringLiteral("\u0301");

struct RuleCase {
    const char* name;
    QString typed;
    std::vector<std::optional<QString>> others; // abbreviations, newest first
    std::optional<Kind> kind;
    int hit = 0; // index into others
};

class AbbreviationConflictRule : public ::testing::TestWithParam<RuleCase> {};

TEST_P(AbbreviationConflictRule, FindsTheFirstCollisionInUpdateOrder)
{
    const RuleCase& c = GetParam();
    Library library;
    for (const auto& abbreviation : c.others)
        library.add(abbreviation);
    const auto conflict = AbbreviationConflict::find(c.typed, library.snippets);
    ASSERT_EQ(conflict.has_value(), c.kind.has_value());
    if (conflict) {
        EXPECT_EQ(conflict->kind, *c.kind);
        EXPECT_EQ(conflict->other, library.snippets[std::size_t(c.hit)]);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AbbreviationConflictRule,
    ::testing::Values(
        RuleCase{"Duplicate", "mre", {QStringLiteral("mre")}, Kind::duplicate},
        RuleCase{"TypedIsLonger", "mre", {QStringLiteral("mr")}, Kind::prefixConflict},
        RuleCase{"OtherIsLonger", "mre", {QStringLiteral("mreply")}, Kind::prefixConflict},
        RuleCase{"Unrelated", "mre", {QStringLiteral("sig"), QStringLiteral("xmre")}, std::nullopt},
        RuleCase{"CaseSensitive", "MRE", {QStringLiteral("mre")}, std::nullopt},
        RuleCase{"TypedTrimmedOfBlanksTabsAndNoBreakSpaces", QStringLiteral(" \t\u00A0mre\u2003"), {QStringLiteral("mre")}, Kind::duplicate},
        RuleCase{"StoredTrimmedToo", "mre", {QStringLiteral("  mre\t")}, Kind::duplicate},
        RuleCase{"LineBreaksAreNotTrimmed", "mre", {QStringLiteral("mre\n")}, Kind::prefixConflict},
        RuleCase{"EmptyTyped", "", {QStringLiteral("mre")}, std::nullopt},
        RuleCase{"BlankTyped", QStringLiteral(" \t "), {QStringLiteral(" "), QStringLiteral("mre")}, std::nullopt},
        RuleCase{"OthersWithoutOrBlankAbbreviationArePassedOver", "mre",
                 {std::nullopt, QStringLiteral(""), QStringLiteral(" \t"), QStringLiteral("mre")}, Kind::duplicate, 3},
        RuleCase{"ComposedEqualsDecomposed", QStringLiteral("caf\u00E9"), {QStringLiteral("cafe") + combiningAcute}, Kind::duplicate},
        RuleCase{"DecomposedEqualsComposed", QStringLiteral("cafe") + combiningAcute, {QStringLiteral("caf\u00E9")}, Kind::duplicate},
        RuleCase{"ABaseLetterDoesNotBeginItsAccentedCharacter", "cafe", {QStringLiteral("cafe") + combiningAcute}, std::nullopt},
        RuleCase{"NorTheOtherWayRound", QStringLiteral("cafe") + combiningAcute, {QStringLiteral("cafe")}, std::nullopt},
        RuleCase{"WholeCharactersStillMakeAPrefix", QStringLiteral("caf\u00E9s"), {QStringLiteral("cafe") + combiningAcute}, Kind::prefixConflict},
        RuleCase{"EmojiSequencesAreOneCharacter", QStringLiteral("hi\U0001F44B"), {QStringLiteral("hi\U0001F44B\U0001F3FD")}, std::nullopt},
        RuleCase{"NewestCollisionWinsEvenAsPrefix", "mre", {QStringLiteral("mr"), QStringLiteral("mre")}, Kind::prefixConflict, 0},
        RuleCase{"NewestCollisionWinsAsDuplicate", "mre", {QStringLiteral("x"), QStringLiteral("mre"), QStringLiteral("m")}, Kind::duplicate, 1}),
    [](const auto& info) { return std::string(info.param.name); });

// The store keeps snippets in the order they came, not by their last update. Checked in that order,
// the answer is the one of a walk from the most recently updated on.
TEST(AbbreviationConflict, InTheStoresOrderTheMostRecentlyUpdatedCollisionIsFound)
{
    Library library;
    const QDateTime start(QDate(2026, 1, 1), QTime(9, 0), Qt::UTC);
    const auto add = [&](const QString& abbreviation, std::optional<int> minute) {
        SnippetEntity* s = library.add(abbreviation);
        s->setUpdatedAt(minute ? std::optional(start.addSecs(*minute * 60)) : std::nullopt);
        return s;
    };
    SnippetEntity* oldDuplicate = add(QStringLiteral("mre"), 1);
    SnippetEntity* newPrefix = add(QStringLiteral("mr"), 9);
    SnippetEntity* undated = add(QStringLiteral("mre"), std::nullopt);
    SnippetEntity* tieFirst = add(QStringLiteral("sig"), 5);
    add(QStringLiteral("sign"), 5);
    SnippetEntity* newest = add(QStringLiteral("mrex"), 20);

    struct Case {
        QString typed;
        SnippetEntity* other;
        std::optional<Kind> kind;
    };
    for (const Case& c : {Case{QStringLiteral("mre"), newest, Kind::prefixConflict}, Case{QStringLiteral("mr"), newest, Kind::prefixConflict},
                          Case{QStringLiteral("si"), tieFirst, Kind::prefixConflict}, Case{QStringLiteral("sig"), tieFirst, Kind::duplicate}}) {
        SCOPED_TRACE(c.typed.toStdString());
        const auto found = AbbreviationConflict::find(c.typed, library.snippets);
        ASSERT_TRUE(found);
        EXPECT_EQ(found->other, c.other);
        EXPECT_EQ(found->kind, *c.kind);
        // The same as walking the list sorted newest first.
        FetchRequest<SnippetEntity> newestFirst;
        newestFirst.sortDescriptors = {SortDescriptor<SnippetEntity>::by(&SnippetEntity::updatedAt, false)};
        EXPECT_EQ(AbbreviationConflict::find(c.typed, library.context.fetch(newestFirst)), found);
    }
    // Without the newest, the next newest; a snippet never updated comes after every dated one.
    newest->setAbbreviation(QStringLiteral("other"));
    EXPECT_EQ(AbbreviationConflict::find(QStringLiteral("mre"), library.snippets)->other, newPrefix);
    newPrefix->setAbbreviation(QStringLiteral("other2"));
    EXPECT_EQ(AbbreviationConflict::find(QStringLiteral("mre"), library.snippets)->other, oldDuplicate);
    oldDuplicate->setUpdatedAt(std::nullopt);
    EXPECT_EQ(AbbreviationConflict::find(QStringLiteral("mre"), library.snippets)->other, oldDuplicate)
        << "of two undated ones, the first in the store";
    EXPECT_NE(undated, oldDuplicate);
}

// The check keeps what it worked out about each abbreviation from one keystroke to the next; a
// snippet that changes, comes or goes in between is seen as it is now.
TEST(AbbreviationConflict, FollowsTheLibraryFromOneCheckToTheNext)
{
    Library library;
    // None begins another.
    for (int i = 0; i < 200; ++i)
        library.add(QStringLiteral(";s%1.").arg(i));
    SnippetEntity* target = library.snippets[100];
    ASSERT_EQ(AbbreviationConflict::find(QStringLiteral(";s100."), library.snippets)->other, target);

    target->setAbbreviation(QStringLiteral("  ;moved\t"));
    EXPECT_FALSE(AbbreviationConflict::find(QStringLiteral(";s100."), library.snippets));
    EXPECT_EQ(AbbreviationConflict::find(QStringLiteral(";moved"), library.snippets)->other, target);

    // Gone from the list, and a new one at its end.
    library.snippets.erase(library.snippets.begin() + 100);
    EXPECT_FALSE(AbbreviationConflict::find(QStringLiteral(";moved"), library.snippets));
    SnippetEntity* added = library.add(QStringLiteral(";moved"));
    EXPECT_EQ(AbbreviationConflict::find(QStringLiteral(";moved"), library.snippets)->other, added);

    // The same text written anew is still the same key; a composed form equals the decomposed one.
    added->setAbbreviation(QStringLiteral("caf") + QStringLiteral("e") + combiningAcute);
    EXPECT_EQ(AbbreviationConflict::find(QStringLiteral("caf\u00E9"), library.snippets)->other, added);
}

TEST(AbbreviationConflict, TheEditedSnippetIsSkippedButOnlyItself)
{
    Library library;
    SnippetEntity* self = library.add(QStringLiteral("mre"));
    EXPECT_FALSE(AbbreviationConflict::find(QStringLiteral("mre"), library.snippets, self));
    SnippetEntity* twin = library.add(QStringLiteral("mre"));
    const auto conflict = AbbreviationConflict::find(QStringLiteral("mre"), library.snippets, self);
    ASSERT_TRUE(conflict);
    EXPECT_EQ(conflict->other, twin);
}

TEST(AbbreviationConflict, WarningTexts)
{
    Library library;
    SnippetEntity* titled = library.add(QStringLiteral("a"), QStringLiteral("Monthly Report"));
    SnippetEntity* untitledWithBody = library.add(QStringLiteral("b"), std::nullopt, QStringLiteral("x").repeated(50));
    SnippetEntity* bare = library.add(QStringLiteral("c"), QString(), std::nullopt);
    SnippetEntity* padded = library.add(QStringLiteral(" mr \t"));
    EXPECT_EQ((AbbreviationConflict{Kind::duplicate, titled}.text()), QStringLiteral("Already used by \"Monthly Report\""));
    EXPECT_EQ((AbbreviationConflict{Kind::duplicate, untitledWithBody}.text()),
              QStringLiteral("Already used by \"%1\"").arg(QStringLiteral("x").repeated(40)));
    EXPECT_EQ((AbbreviationConflict{Kind::duplicate, bare}.text()), QStringLiteral("Already used by \"Untitled Snippet\""));
    EXPECT_EQ((AbbreviationConflict{Kind::prefixConflict, padded}.text()),
              QStringLiteral("Conflicts with \" mr \t\" \u2014 one will always expand first"))
        << "the other abbreviation is quoted as stored";
    EXPECT_EQ((AbbreviationConflict{Kind::duplicate, titled}.symbolName()), QStringLiteral("xmark.circle.fill"));
    EXPECT_EQ((AbbreviationConflict{Kind::prefixConflict, titled}.symbolName()), QStringLiteral("exclamationmark.triangle.fill"));
}

} // namespace
} // namespace quillmark::test
