#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

// After the test framework: X's headers define None, Bool and Status.
#include "Platform/linux/X11KeyboardDevices.h"

using namespace quillmark;

namespace {

constexpr int kCorePointer = 2, kCoreKeyboard = 3, kCoreXTestPointer = 4, kCoreXTestKeyboard = 5, kLaptopKeyboard = 8,
              kTypistKeyboard = 10, kTypistXTestKeyboard = 11, kUnplugged = 12, kOtherFloating = 13;

XIDeviceInfo device(int id, const char* name, int use, int attachment, bool enabled = true)
{
    XIDeviceInfo info{};
    info.deviceid = id;
    info.name = const_cast<char*>(name);
    info.use = use;
    info.attachment = attachment;
    info.enabled = enabled;
    return info;
}

// The core master pair with its XTEST devices and a laptop keyboard, and a second master of a
// typist whose XTEST keyboard a grab of ours floats.
const std::vector<XIDeviceInfo>& devices()
{
    static const std::vector<XIDeviceInfo> list{
        device(kCorePointer, "Virtual core pointer", XIMasterPointer, kCoreKeyboard),
        device(kCoreKeyboard, "Virtual core keyboard", XIMasterKeyboard, kCorePointer),
        device(kCoreXTestPointer, "Virtual core XTEST pointer", XISlavePointer, kCorePointer),
        device(kCoreXTestKeyboard, "Virtual core XTEST keyboard", XISlaveKeyboard, kCoreKeyboard),
        device(kLaptopKeyboard, "AT Translated Set 2 keyboard", XISlaveKeyboard, kCoreKeyboard),
        device(kTypistKeyboard, "typist keyboard", XIMasterKeyboard, 9),
        device(kTypistXTestKeyboard, "typist XTEST keyboard", XIFloatingSlave, kTypistXTestKeyboard),
        device(kUnplugged, "USB keyboard", XISlaveKeyboard, kCoreKeyboard, false),
        device(kOtherFloating, "Floating keyboard", XIFloatingSlave, kOtherFloating),
    };
    return list;
}

} // namespace

TEST(X11KeyboardDevices, AMastersXTestKeyboardIsFoundByNameAttachedOrFloatedByAGrab)
{
    const std::vector<std::pair<int, int>> cases{
        {kCoreKeyboard, kCoreXTestKeyboard},
        {kTypistKeyboard, kTypistXTestKeyboard},
        {kCorePointer, -1}, // a pointer has no XTEST keyboard
        {42, -1},
    };
    for (const auto& [master, expected] : cases)
        EXPECT_EQ(xtestKeyboardOf(devices().data(), static_cast<int>(devices().size()), master), expected) << master;
}

TEST(X11KeyboardDevices, EveryEnabledKeyboardButTheCoreXTestOneMayBeHeldUnderItsMaster)
{
    KeyboardMasters grabbed;
    grabbed.add(kTypistXTestKeyboard, kTypistKeyboard);
    const std::vector<std::pair<int, int>> cases{
        {kLaptopKeyboard, kCoreKeyboard},
        {kTypistXTestKeyboard, kTypistKeyboard}, // floated by our grab: still the typist's
        {kCoreXTestKeyboard, 0},                 // our own keys come through it
        {kOtherFloating, 0},                     // floating, but not by us
        {kUnplugged, 0},
        {kCoreKeyboard, 0},
        {kCoreXTestPointer, 0},
    };
    for (const auto& [id, expected] : cases) {
        const auto it = std::find_if(devices().begin(), devices().end(), [id = id](const XIDeviceInfo& d) { return d.deviceid == id; });
        ASSERT_NE(it, devices().end());
        EXPECT_EQ(holdableKeyboardMaster(*it, grabbed, kCoreXTestKeyboard), expected) << id;
    }
}

TEST(X11KeyboardDevices, KeyboardMastersTellTheMasterOfTheirKeyboardsAndNoneOfOthers)
{
    KeyboardMasters held;
    EXPECT_FALSE(held.contains(kLaptopKeyboard));
    held.add(kLaptopKeyboard, kCoreKeyboard);
    held.add(kTypistXTestKeyboard, kTypistKeyboard);
    EXPECT_EQ(held.masterOf(kTypistXTestKeyboard), kTypistKeyboard);
    EXPECT_EQ(held.masterOf(kCoreXTestKeyboard), 0);
    EXPECT_TRUE(held.contains(kLaptopKeyboard));
    const KeyboardMasters released = held.take();
    EXPECT_TRUE(held.empty());
    EXPECT_EQ(released.masterOf(kLaptopKeyboard), kCoreKeyboard);
}
