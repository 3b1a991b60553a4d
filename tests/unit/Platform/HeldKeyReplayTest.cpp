#include "Platform/linux/HeldKeyReplay.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

using namespace quillmark;

namespace {

// The X modifier bits and the keys of a US keyboard on an X server.
constexpr unsigned kShift = 1u << 0, kLock = 1u << 1, kControl = 1u << 2, kMod1 = 1u << 3, kMod2 = 1u << 4;
constexpr unsigned kShiftKey = 50, kCapsLock = 66, kControlKey = 37, kAltKey = 64, kNumLock = 77, kSuperKey = 133;
constexpr unsigned kX = 53, kY = 29, kV = 55;

ReplayKeymap usKeyboard()
{
    ReplayKeymap keyboard;
    keyboard.modifierKeys = {kShiftKey, kCapsLock, kControlKey, kAltKey, kNumLock, 0, kSuperKey, 0};
    keyboard.isModifierKey = [](unsigned keycode) {
        return keycode == kShiftKey || keycode == kControlKey || keycode == kAltKey || keycode == kSuperKey;
    };
    keyboard.isShortcut = [](const HeldKey& key) { return key.press && (key.modifiers & (kControl | kMod1)); };
    return keyboard;
}

HeldKey down(unsigned keycode, unsigned modifiers = 0, quint32 time = 0)
{
    return {keycode, true, modifiers, time, 12, 3};
}

HeldKey up(unsigned keycode, unsigned modifiers = 0, quint32 time = 0)
{
    return {keycode, false, modifiers, time, 12, 3};
}

// "+50 +53 -53 | (60ms) +29 -29": the lead, then each stroke with the longer gap it asks for.
std::string describe(const PacedBatch& batch)
{
    std::string text;
    const auto events = [&](const std::vector<FakeKeyEvent>& list) {
        for (const FakeKeyEvent& event : list)
            text += (text.empty() || text.back() == ' ' ? "" : " ") + std::string(event.down ? "+" : "-") + std::to_string(event.keycode);
    };
    events(batch.lead);
    for (const PacedBatch::Stroke& stroke : batch.strokes) {
        if (!text.empty())
            text += " | ";
        if (stroke.gap.count() > 0)
            text += "(" + std::to_string(stroke.gap.count()) + "ms) ";
        events(stroke.events);
    }
    return text;
}

} // namespace

TEST(HeldKeyReplay, EachKeyComesAgainWithTheModifiersItWasTypedWith)
{
    struct Case {
        const char* name;
        std::vector<HeldKey> keys;
        unsigned coreModifiers;
        std::string expected;
    };
    const std::vector<Case> cases{
        {"text as typed", {down(kX), up(kX), down(kY), up(kY)}, 0, "+53 -53 | +29 -29"},
        {"rollover: a release typed after the next press goes with it", {down(kX), down(kY), up(kX), up(kY)}, 0,
         "+53 | +29 -53 -29"},
        {"a capital brings its Shift about, let go at the end",
         {down(kShiftKey), down(kX, kShift), up(kX, kShift), up(kShiftKey)}, 0, "+50 +53 -53 -50"},
        {"a Shift the core keyboard has already is neither pressed nor let go", {down(kX, kShift), up(kX, kShift)}, kShift,
         "+53 -53"},
        {"a Shift let go between two keys", {down(kX, kShift), up(kX, kShift), down(kY), up(kY)}, 0, "+50 +53 -53 | -50 +29 -29"},
        {"a control key", {down(kV, kControl), up(kV, kControl)}, 0, "+37 +55 -55 -37"},
        {"Num Lock on is no modifier to bring about", {down(kX, kMod2), up(kX, kMod2)}, 0, "+53 -53"},
        {"Caps Lock is posted as the key it is, its state is not brought about",
         {down(kCapsLock), up(kCapsLock), down(kX, kLock), up(kX, kLock)}, 0, "+66 -66 | +53 -53"},
        {"a key the user still holds is let go", {down(kX)}, 0, "+53 -53"},
        {"a release whose press the hold never saw is not posted", {up(kX), down(kY), up(kY)}, 0, "+29 -29"},
        {"modifier keys alone post nothing", {down(kShiftKey), up(kShiftKey)}, 0, ""},
    };
    for (const Case& c : cases) {
        const PacedBatch batch = HeldKeyReplay::batchOf(c.keys, c.coreModifiers, usKeyboard());
        EXPECT_EQ(describe(batch), c.expected) << c.name;
        // They race the keys typed after them.
        EXPECT_TRUE(batch.typedAlready || batch.empty()) << c.name;
    }
}

TEST(HeldKeyReplay, TheKeyAfterAShortcutKeepsTheGapItWasTypedWithUpToALimit)
{
    struct Case {
        const char* name;
        std::vector<HeldKey> keys;
        std::string expected;
    };
    const std::vector<Case> cases{
        {"after a paste", {down(kV, kControl, 100), up(kV, kControl, 120), down(kX, 0, 160), up(kX, 0, 170)},
         "+37 +55 -55 | (60ms) -37 +53 -53"},
        {"a long pause is cut short", {down(kV, kControl, 100), up(kV, kControl, 120), down(kX, 0, 5000), up(kX, 0, 5010)},
         "+37 +55 -55 | (250ms) -37 +53 -53"},
        {"after a key that is no shortcut, the usual gap", {down(kY, 0, 100), up(kY, 0, 120), down(kX, 0, 160), up(kX, 0, 170)},
         "+29 -29 | +53 -53"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(describe(HeldKeyReplay::batchOf(c.keys, 0, usKeyboard())), c.expected) << c.name;
}
