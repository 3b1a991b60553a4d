#include "Library/DaysRemainingBadge.h"
#include "Library/TrashText.h"

#include <gtest/gtest.h>

using namespace quillmark;

TEST(TrashText, summariesAndConfirmationTitlesCountEachKind)
{
    struct Case {
        qsizetype snippets, categories;
        QString summary, listTitle, bulkTitle;
    };
    const Case cases[] = {
        {1, 0, "1 snippet", "Delete Permanently?", "Delete 1 snippet Permanently?"},
        {0, 1, "1 category", "Delete Permanently?", "Delete 1 category Permanently?"},
        {2, 0, "2 snippets", "Delete 2 snippets Permanently?", "Delete 2 snippets Permanently?"},
        {1, 1, "1 snippet and 1 category", "Delete 1 snippet and 1 category Permanently?",
         "Delete 1 snippet and 1 category Permanently?"},
        {1, 2, "1 snippet and 2 categories", "Delete 1 snippet and 2 categories Permanently?",
         "Delete 1 snippet and 2 categories Permanently?"},
        {2, 1, "2 snippets and 1 category", "Delete 2 snippets and 1 category Permanently?",
         "Delete 2 snippets and 1 category Permanently?"},
        {0, 3, "3 categories", "Delete 3 categories Permanently?", "Delete 3 categories Permanently?"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.summary.toStdString());
        const TrashText::Counts counts{c.snippets, c.categories};
        EXPECT_EQ(TrashText::summary(counts), c.summary);
        EXPECT_EQ(TrashText::listDeleteConfirmTitle(counts), c.listTitle);
        EXPECT_EQ(TrashText::bulkDeleteConfirmTitle(counts), c.bulkTitle);
        EXPECT_EQ(TrashText::bulkHeader(counts), c.summary + " selected");
    }
    EXPECT_EQ(TrashText::summary({0, 0}), "");
}

TEST(TrashText, aSelectionIsCountedByKindNotByObject)
{
    // The same serial in both kinds names two different objects.
    const QSet<TrashSelection> selection{TrashSelection::snippet(ObjectID(EntityKind::Snippet, 7)),
                                         TrashSelection::category(ObjectID(EntityKind::Category, 7)),
                                         TrashSelection::snippet(ObjectID(EntityKind::Snippet, 8))};
    const TrashText::Counts counts = TrashText::countsOf(selection);
    EXPECT_EQ(counts.snippets, 2);
    EXPECT_EQ(counts.categories, 1);
}

TEST(TrashText, categoryCountLines)
{
    EXPECT_EQ(TrashText::snippetCount(1), "1 snippet");
    EXPECT_EQ(TrashText::snippetCount(3), "3 snippets");
    EXPECT_EQ(TrashText::willBeRestored(1), "1 snippet will be restored");
    EXPECT_EQ(TrashText::willBeRestored(3), "3 snippets will be restored");
}

TEST(DaysRemainingBadge, daysLeftRoundUpAndNeverGoBelowToday)
{
    using Urgency = DaysRemainingBadge::Urgency;
    constexpr qint64 day = 86'400'000;
    const QDateTime now(QDate(2026, 3, 10), QTime(12, 0), Qt::UTC);
    struct Case {
        const char* name;
        qint64 trashedMsAgo;
        QString text;
        Urgency urgency;
    };
    const Case cases[] = {
        {"just now", 0, "30d", Urgency::calm},
        {"a second ago: still a whole day's fraction", 1000, "30d", Urgency::calm},
        {"one day ago", day, "29d", Urgency::calm},
        {"just over 23 days: 7 days and a bit", 23 * day - 1000, "8d", Urgency::calm},
        {"23.5 days", 23 * day + day / 2, "7d", Urgency::soon},
        {"just under 27 days", 27 * day - 1000, "4d", Urgency::soon},
        {"27 days", 27 * day, "3d", Urgency::urgent},
        {"29.5 days", 29 * day + day / 2, "1d", Urgency::urgent},
        {"30 days", 30 * day, "Today", Urgency::urgent},
        {"45 days, not purged yet", 45 * day, "Today", Urgency::urgent},
        {"two days ahead (another device's clock)", -2 * day, "32d", Urgency::calm},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int days = DaysRemainingBadge::daysRemaining(now.addMSecs(-c.trashedMsAgo), now);
        EXPECT_EQ(DaysRemainingBadge::text(days), c.text);
        EXPECT_EQ(DaysRemainingBadge::urgency(days), c.urgency);
    }
}
