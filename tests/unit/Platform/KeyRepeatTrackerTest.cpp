#include "Platform/KeyRepeatTracker.h"

#include <gtest/gtest.h>

using namespace quillmark;

namespace {

const KeyRepeatSettings kFast{true, 250, 30};

} // namespace

TEST(KeyRepeatTracker, RepeatsOfAHeldKeyOrUnknownNearARepeatsMoment)
{
    struct Case {
        quint32 heldMs;
        KeyRepeatSettings settings;
        KeyRepeatTracker::Repeats expected;
    };
    const std::vector<Case> cases{
        {0, kFast, 0},
        {120, kFast, 0},                    // ordinary typing
        {239, kFast, 0},                    // clearly before the first repeat
        {245, kFast, std::nullopt},         // about when the first repeat comes
        {258, kFast, std::nullopt},         // the first repeat, or a timer running late
        {268, kFast, 1},
        {295, kFast, 2},
        {327, kFast, 3},                    // after the third repeat (310), with room for drift
        {301, kFast, std::nullopt},         // just before the third's moment
        {313, kFast, std::nullopt},         // just after it
        {455, kFast, std::nullopt},         // drift adds up: long holds cannot be counted
        {5000, {false, 250, 30}, 0},        // autorepeat off
        {725, {true, 660, 40}, 2},          // the X server's default rate
    };
    for (const Case& c : cases)
        EXPECT_EQ(KeyRepeatTracker::repeatsAfter(c.heldMs, c.settings), c.expected) << c.heldMs;
}

TEST(KeyRepeatTracker, TheKeyboardRepeatsTheLastRepeatingKeyUntilItIsReleasedOrReplaced)
{
    KeyRepeatTracker tracker;
    // Released before the delay: no repeats.
    EXPECT_EQ(tracker.pressed(22, 1000, true, kFast), 0u);
    EXPECT_EQ(tracker.released(22, 1100, kFast), 0u);
    EXPECT_FALSE(tracker.repeatingKey());

    // Held past the delay and released: counted at the release.
    EXPECT_EQ(tracker.pressed(22, 2000, true, kFast), 0u);
    EXPECT_EQ(tracker.released(22, 2268, kFast), 1u);

    // Another repeating key pressed while one is held takes the repeat over: the held one's
    // repeats end then, and its release later adds nothing.
    EXPECT_EQ(tracker.pressed(38, 3000, true, kFast), 0u);
    EXPECT_EQ(tracker.pressed(39, 3295, true, kFast), 2u) << "38 repeated twice before 39 went down";
    EXPECT_EQ(tracker.released(38, 3600, kFast), 0u);
    EXPECT_EQ(tracker.repeatingKey(), 39u);
    EXPECT_EQ(tracker.released(39, 3400, kFast), 0u);

    // A modifier pressed under a held key does not stop it, but what it repeats from then on
    // cannot be told.
    EXPECT_EQ(tracker.pressed(38, 4000, true, kFast), 0u);
    EXPECT_EQ(tracker.pressed(50, 4100, false, kFast), 0u);
    EXPECT_EQ(tracker.released(38, 4268, kFast), std::nullopt);
    EXPECT_EQ(tracker.pressed(38, 5000, true, kFast), 0u);
    EXPECT_EQ(tracker.pressed(50, 5268, false, kFast), 1u) << "repeats before the modifier still count";
    EXPECT_EQ(tracker.released(38, 5270, kFast), 0u) << "and none came after it";
}
