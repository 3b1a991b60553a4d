// Our key batches through the core XTEST keyboard against a real X server, while the user holds a
// modifier on a keyboard of the core master: the server's own keyboard, typed on through XTest as
// a physical one would be, or the core XTEST keyboard itself (another program typing through it).

#include "Platform/KeyCodes.h"
#include "Platform/linux/PacedKeySender.h"
#include "Platform/linux/X11KeyboardTap.h"
#include "Platform/linux/XTestKeyPoster.h"
#include "support/TargetWindow.h"
#include "support/Typist.h"
#include "support/XSession.h"

#include <gtest/gtest.h>

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/XInput.h>
#include <X11/extensions/XInput2.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <functional>
#include <utility>

using namespace quillmark;
using namespace quillmark::e2e;

namespace {

// A keyboard of the core master that is not an XTEST keyboard, and the core XTEST keyboard.
struct CoreKeyboards {
    int physical = -1;
    int xtest = -1;
};

CoreKeyboards coreKeyboards(Display* display)
{
    CoreKeyboards found;
    int count = 0;
    XIDeviceInfo* info = XIQueryDevice(display, XIAllDevices, &count);
    int master = -1;
    for (int i = 0; i < count; ++i) {
        if (info[i].use == XIMasterKeyboard && std::strcmp(info[i].name, "Virtual core keyboard") == 0)
            master = info[i].deviceid;
    }
    for (int i = 0; i < count; ++i) {
        if (info[i].use != XISlaveKeyboard || info[i].attachment != master)
            continue;
        if (std::strstr(info[i].name, "XTEST"))
            found.xtest = info[i].deviceid;
        else if (found.physical < 0)
            found.physical = info[i].deviceid;
    }
    XIFreeDeviceInfo(info);
    return found;
}

bool isDown(Display* display, int device, unsigned keycode)
{
    XDevice* opened = XOpenDevice(display, static_cast<XID>(device));
    if (!opened)
        return false;
    bool down = false;
    if (XDeviceState* state = XQueryDeviceState(display, opened)) {
        const XInputClass* item = state->data;
        for (int i = 0; i < state->num_classes; ++i) {
            if (item->c_class == KeyClass)
                down = reinterpret_cast<const XKeyState*>(item)->keys[keycode / 8] & (1 << (keycode % 8));
            item = reinterpret_cast<const XInputClass*>(reinterpret_cast<const char*>(item) + item->length);
        }
        XFreeDeviceState(state);
    }
    XCloseDevice(display, opened);
    return down;
}

// The keys the server maps to `sym` now, asked on a connection of its own.
int keysTyping(KeySym sym)
{
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return -1;
    int min = 0, max = 0, perKey = 0;
    XDisplayKeycodes(display, &min, &max);
    KeySym* syms = XGetKeyboardMapping(display, static_cast<::KeyCode>(min), max - min + 1, &perKey);
    int found = 0;
    for (int i = 0; syms && i < (max - min + 1) * perKey; ++i)
        found += syms[i] == sym;
    if (syms)
        XFree(syms);
    XCloseDisplay(display);
    return found;
}

} // namespace

TEST(XTestKeyPoster, AModifierTheUserLetsGoDuringOrAfterABatchIsLeftDownNowhere)
{
    ASSERT_TRUE(run(QStringLiteral("setxkbmap"), {QStringLiteral("us")}).ok());
    constexpr unsigned kShiftL = 50, kD = 40;
    Display* display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr);
    const CoreKeyboards keyboards = coreKeyboards(display);
    ASSERT_GT(keyboards.physical, 0);
    ASSERT_GT(keyboards.xtest, 0);
    XDevice physical{static_cast<XID>(keyboards.physical), 0, nullptr};
    Typist& typist = Typist::shared();
    ASSERT_TRUE(typist.run(QStringLiteral("through core")));
    struct Keyboard {
        const char* name;
        std::function<void(unsigned keycode, bool down)> key;
    };
    const std::vector<Keyboard> userKeyboards{
        {"the server's keyboard",
         [&](unsigned keycode, bool down) {
             XTestFakeDeviceKeyEvent(display, &physical, keycode, down ? True : False, nullptr, 0, CurrentTime);
             XSync(display, False);
         }},
        {"the core XTEST keyboard",
         [&](unsigned keycode, bool down) {
             const QString name = keycode == kShiftL ? QStringLiteral("Shift_L") : QStringLiteral("d");
             ASSERT_TRUE(typist.run(QStringLiteral("%1 %2").arg(down ? QStringLiteral("down") : QStringLiteral("up"), name)));
         }},
    };
    struct Case {
        const Keyboard& keyboard;
        const char* name;
        // The user lets go while the batch's presses are still on their way.
        bool letGoDuringTheBatch;
    };
    const std::vector<Case> cases{
        {userKeyboards[0], "let go after the batch went out", false},
        {userKeyboards[0], "let go while the batch's presses are on their way", true},
        {userKeyboards[1], "let go after the batch went out", false},
        {userKeyboards[1], "let go while the batch's presses are on their way", true},
    };
    // Long enough that the user's release comes well before the batch ends.
    const QString text(40, QLatin1Char('a'));
    for (const Case& c : cases) {
        const std::string name = std::string(c.keyboard.name) + ", " + c.name;
        const auto& userKey = c.keyboard.key;
        TargetWindow target;
        ASSERT_TRUE(target.start()) << name;
        PacedKeySender sender;
        XTestKeyPoster poster{sender};
        X11KeyboardTap tap{sender};
        ASSERT_TRUE(tap.start([](const KeyDownEvent&, const ActiveApplication&) {}, {})) << name;
        userKey(kShiftL, true);
        // Typed without the Shift the user holds.
        poster.postText(text);
        if (!c.letGoDuringTheBatch)
            poster.waitUntilPosted();
        userKey(kShiftL, false);
        poster.waitUntilPosted();
        ASSERT_TRUE(target.waitForText(text)) << name << ": got \"" << target.text().toStdString() << "\"";
        // Nothing of Shift is left down: not on the master (the user's next key would come
        // shifted), not on our XTEST keyboard (our next press of Shift would be dropped).
        EXPECT_TRUE(eventually([&] {
            XkbStateRec state{};
            return XkbGetState(display, XkbUseCoreKbd, &state) == Success && !(state.base_mods & ShiftMask)
                && !isDown(display, keyboards.xtest, kShiftL);
        })) << name << ": Shift left down on " << (isDown(display, keyboards.xtest, kShiftL) ? "our XTEST keyboard" : "the master");
        poster.postText(QStringLiteral("C"));
        poster.waitUntilPosted();
        EXPECT_TRUE(target.waitForText(text + QStringLiteral("C"))) << name << ": got \"" << target.text().toStdString() << "\"";
        userKey(kD, true);
        userKey(kD, false);
        EXPECT_TRUE(target.waitForText(text + QStringLiteral("Cd"))) << name << ": got \"" << target.text().toStdString() << "\"";
        tap.stop();
    }
    ASSERT_TRUE(typist.run(QStringLiteral("through own")));
    XCloseDisplay(display);
}

TEST(XTestKeyPoster, AModifierLetGoBetweenReadingTheKeyStatesAndStandingInForItIsLeftDownNowhere)
{
    ASSERT_TRUE(run(QStringLiteral("setxkbmap"), {QStringLiteral("us")}).ok());
    constexpr unsigned kShiftL = 50, kD = 40;
    Display* display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr);
    const CoreKeyboards keyboards = coreKeyboards(display);
    ASSERT_GT(keyboards.physical, 0);
    XDevice physical{static_cast<XID>(keyboards.physical), 0, nullptr};
    const auto userKey = [&](unsigned keycode, bool down) {
        XTestFakeDeviceKeyEvent(display, &physical, keycode, down ? True : False, nullptr, 0, CurrentTime);
        XSync(display, False);
    };
    const unsigned f12 = XKeysymToKeycode(display, XK_F12);
    ASSERT_NE(f12, 0u);
    TargetWindow target;
    ASSERT_TRUE(target.start());
    PacedKeySender sender;
    std::atomic<bool> sawF12{false};
    bool letGo = false;
    // The user lets go of Shift once the poster has read that it is down, and the tap has handled
    // that release (the F12 typed after it tells) before the poster knows what stands in for it.
    XTestKeyPoster poster{sender, [&] {
                              if (std::exchange(letGo, true))
                                  return;
                              userKey(kShiftL, false);
                              userKey(f12, true);
                              userKey(f12, false);
                              eventually([&] { return sawF12.load(); });
                          }};
    X11KeyboardTap tap{sender};
    ASSERT_TRUE(tap.start(
        [&](const KeyDownEvent& event, const ActiveApplication&) {
            if (event.keyCode == KeyCode::Function[11])
                sawF12.store(true);
        },
        {}));
    userKey(kShiftL, true);
    poster.postText(QStringLiteral("abc"));
    poster.waitUntilPosted();
    ASSERT_TRUE(letGo);
    ASSERT_TRUE(sawF12.load()) << "the tap never told the release";
    ASSERT_TRUE(target.waitForText(QStringLiteral("abc"))) << "got \"" << target.text().toStdString() << "\"";
    EXPECT_TRUE(eventually([&] {
        XkbStateRec state{};
        return XkbGetState(display, XkbUseCoreKbd, &state) == Success && !(state.base_mods & ShiftMask)
            && !isDown(display, keyboards.xtest, kShiftL);
    })) << "Shift left down on " << (isDown(display, keyboards.xtest, kShiftL) ? "our XTEST keyboard" : "the master");
    userKey(kD, true);
    userKey(kD, false);
    EXPECT_TRUE(target.waitForText(QStringLiteral("abcd"))) << "got \"" << target.text().toStdString() << "\"";
    tap.stop();
    XCloseDisplay(display);
}

TEST(XTestKeyPoster, AKeyLentForACharacterTheLayoutLacksGoesBackOnceTheTextIsOutAndAtQuit)
{
    ASSERT_TRUE(run(QStringLiteral("setxkbmap"), {QStringLiteral("us")}).ok());
    // A snowman: no key of the layout types it.
    constexpr KeySym kSnowman = 0x1002603;
    struct Case {
        const char* name;
        // Quillmark quits right after the text went out.
        bool quits;
    };
    for (const Case& c : {Case{"once the text is out", false}, Case{"at quit", true}}) {
        ASSERT_EQ(keysTyping(kSnowman), 0) << c.name;
        TargetWindow target;
        ASSERT_TRUE(target.start()) << c.name;
        auto sender = std::make_unique<PacedKeySender>();
        auto poster = std::make_unique<XTestKeyPoster>(*sender);
        poster->postText(QStringLiteral("a\u2603b"));
        poster->waitUntilPosted();
        EXPECT_TRUE(target.waitForText(QStringLiteral("a\u2603b"))) << c.name << ": got \"" << target.text().toStdString() << "\"";
        if (c.quits) {
            poster.reset();
            sender.reset();
            EXPECT_EQ(keysTyping(kSnowman), 0) << c.name << ": the lent key is still the snowman's after the poster went";
        } else {
            EXPECT_TRUE(eventually([&] { return keysTyping(kSnowman) == 0; })) << c.name << ": the lent key is still the snowman's";
            // What it typed stays as it was.
            EXPECT_EQ(target.text(), QStringLiteral("a\u2603b")) << c.name;
        }
    }
}
