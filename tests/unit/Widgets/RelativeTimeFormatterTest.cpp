#include "Widgets/RelativeTimeFormatter.h"

#include "Foundation/Clock.h"

#include <gtest/gtest.h>

using namespace quillmark;

TEST(RelativeTimeFormatter, largestWholeUnitInShortNames)
{
    const QDateTime now(QDate(2026, 3, 10), QTime(12, 0), Qt::UTC);
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    struct Case {
        qint64 secondsFromNow;
        QString expected;
    };
    const Case cases[] = {
        {0, "0 sec. ago"},
        {-42, "42 sec. ago"},
        {-59, "59 sec. ago"},
        {-60, "1 min. ago"},
        {-5 * 60 - 30, "5 min. ago"},
        {-3600, "1 hr. ago"},
        {-23 * 3600, "23 hr. ago"},
        {-3 * 86400, "3 days ago"},
        {-13 * 86400, "1 wk. ago"},
        {-60 * 86400, "2 mo. ago"},
        {-800 * 86400, "2 yr. ago"},
        {90, "in 1 min."},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RelativeTimeFormatter::format(now.addSecs(c.secondsFromNow), now, english), c.expected)
            << c.secondsFromNow;
}

TEST(RelativeTimeFormatter, readsTheClockAndTheLocale)
{
    TestClock clock;
    const RelativeTimeFormatter formatter(clock, QLocale(QLocale::German, QLocale::Germany));
    const QDateTime moment = clock.now();
    clock.advance(2 * 3600 * 1000);
    EXPECT_EQ(formatter.format(moment), QString::fromUtf8("vor 2 Std."));
    EXPECT_TRUE(formatter.format(QDateTime()).isEmpty());
}

TEST(RelativeTimeFormatter, fullStyleUsesWholeNamesAndTheLocalesOwnWords)
{
    const QDateTime now(QDate(2026, 3, 10), QTime(12, 0), Qt::UTC);
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    struct Case {
        qint64 secondsFromNow;
        QString expected;
    };
    const Case cases[] = {
        {-42, "42 seconds ago"},
        {-5 * 60, "5 minutes ago"},
        {-3600, "1 hour ago"},
        {-86400, "yesterday"},
        {-3 * 86400, "3 days ago"},
        {-8 * 86400, "last week"},
        {2 * 86400, "in 2 days"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RelativeTimeFormatter::format(now.addSecs(c.secondsFromNow), now, english, RelativeTimeFormatter::Style::full),
                  c.expected)
            << c.secondsFromNow;
    EXPECT_EQ(RelativeTimeFormatter::format(now.addSecs(-86400), now, english), "1 day ago") << "the short style stays numeric";
}

// LANG=C and C.UTF-8 give the C locale: English, counted as English counts.
TEST(RelativeTimeFormatter, theCLocaleCountsOneAsOne)
{
    const QDateTime now(QDate(2026, 3, 10), QTime(12, 0), Qt::UTC);
    struct Case {
        qint64 secondsFromNow;
        RelativeTimeFormatter::Style style;
        QString expected;
    };
    const Case cases[] = {
        {-60, RelativeTimeFormatter::Style::full, "1 minute ago"},
        {-119, RelativeTimeFormatter::Style::full, "1 minute ago"},
        {-120, RelativeTimeFormatter::Style::full, "2 minutes ago"},
        {-3600, RelativeTimeFormatter::Style::full, "1 hour ago"},
        {-1, RelativeTimeFormatter::Style::full, "1 second ago"},
        {3 * 86400, RelativeTimeFormatter::Style::full, "in 3 days"},
        {-60, RelativeTimeFormatter::Style::abbreviated, "1 min. ago"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RelativeTimeFormatter::format(now.addSecs(c.secondsFromNow), now, QLocale::c(), c.style), c.expected)
            << c.secondsFromNow;
}
