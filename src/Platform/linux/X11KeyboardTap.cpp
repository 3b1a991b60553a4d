#include "Platform/linux/X11KeyboardTap.h"

#include "Foundation/Logging.h"
#include "Platform/KeyCodes.h"
#include "Platform/KeyPoster.h"
#include "Platform/KeyRepeatTracker.h"
#include "Platform/linux/ModifierKeysyms.h"

#include <X11/XKBlib.h>
#include <X11/Xlib-xcb.h>
#include <X11/Xlib.h>
#include <X11/extensions/XInput.h>
#include <X11/extensions/XInput2.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <xcb/xcb.h>
#include <xcb/xinput.h>
// XCB's XKB header names a field "explicit", a keyword in C++.
#define explicit explicit_
#include <xcb/xkb.h>
#undef explicit
#include <xkbcommon/xkbcommon-compose.h>
#include <xkbcommon/xkbcommon-x11.h>
#include <xkbcommon/xkbcommon.h>

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <clocale>
#include <cstring>
#include <cstdlib>
#include <deque>
#include <memory>
#include <string>
#include <thread>
#include <unordered_map>

QUILLMARK_LOGGING_CATEGORY(lcTap, "quillmark.tap")

namespace quillmark {

namespace {

// Real modifier bits of the X core protocol, in xkbcommon's order for X11 keymaps.
constexpr xkb_mod_mask_t kShiftBit = 1u << 0;
constexpr xkb_mod_mask_t kLockBit = 1u << 1;
constexpr xkb_mod_mask_t kControlBit = 1u << 2;
constexpr xkb_mod_mask_t kMod1Bit = 1u << 3;
constexpr xkb_mod_mask_t kMod4Bit = 1u << 6;

const char* composeLocale()
{
    for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
        const char* value = std::getenv(name);
        if (value && *value)
            return value;
    }
    return "C";
}

QString utf8Text(const char* data)
{
    return QString::fromUtf8(data);
}

// What one key types in one modifier state: the same every time until the keymap changes, so it
// is worked out once, and the text is shared rather than made again for every key.
struct KeyText {
    bool valid = false;
    xkb_keycode_t keycode = 0;
    xkb_mod_mask_t mods = 0;
    xkb_layout_index_t layout = 0;
    xkb_keysym_t sym = XKB_KEY_NoSymbol;
    quint16 keyCode = 0;
    // Fed to a compose state that is composing nothing, the keysym leaves it so.
    bool startsNoSequence = false;
    QString text;
};

} // namespace

quint16 X11KeyboardTap::keyCodeForKeysym(quint32 keysym)
{
    switch (keysym) {
    case XK_BackSpace: return KeyCode::Delete;
    case XK_Return: return KeyCode::Return;
    case XK_KP_Enter: return KeyCode::KeypadEnter;
    case XK_Tab: case XK_ISO_Left_Tab: return KeyCode::Tab;
    case XK_Escape: return KeyCode::Escape;
    case XK_Left: case XK_KP_Left: return KeyCode::LeftArrow;
    case XK_Right: case XK_KP_Right: return KeyCode::RightArrow;
    case XK_Down: case XK_KP_Down: return KeyCode::DownArrow;
    case XK_Up: case XK_KP_Up: return KeyCode::UpArrow;
    default: break;
    }
    if (keysym >= XK_F1 && keysym <= XK_F20)
        return KeyCode::Function[keysym - XK_F1];
    return KeyCode::Other;
}

// What the tap knows of one physical (or test) keyboard: its autorepeat and the key it repeats.
struct SourceKeyboard {
    bool settingsRead = false;
    KeyRepeatSettings settings;
    std::array<uint8_t, 32> perKeyRepeat;
    KeyRepeatTracker tracker;
    // What the repeating key types, and whether its repeats type that too (a dead key's do not).
    KeyDownEvent repeatedEvent;
    bool repeatsCountable = true;

    SourceKeyboard() { perKeyRepeat.fill(0xFF); }
    bool repeats(xkb_keycode_t keycode) const
    {
        return settings.enabled && keycode < 256 && (perKeyRepeat[keycode / 8] & (1u << (keycode % 8)));
    }
};

// One key event of a held keyboard, as the grab delivered it.
struct HeldKey {
    unsigned keycode = 0;
    bool press = false;
    // The modifiers the keyboard had (depressed and latched), for posting the key again.
    unsigned modifiers = 0;
    // The server's time of the event, in ms.
    quint32 time = 0;
    int device = 0; // the held keyboard
    int master = 0; // the keyboard's master device when the hold began
};

struct X11KeyboardTap::Session {
    Display* display = nullptr;
    xcb_connection_t* xcb = nullptr;
    int xiOpcode = 0;
    int xkbEventBase = 0;
    int32_t deviceId = -1;
    xkb_context* context = nullptr;
    xkb_keymap* keymap = nullptr;
    xkb_state* state = nullptr; // the core keyboard's, kept by the server's state notifications
    // The other master keyboards' (a second keyboard of its own, as tests use): their modifiers are
    // not the core keyboard's, so they follow the raw key events of that master.
    std::unordered_map<int, xkb_state*> masterStates;
    std::unordered_map<int, SourceKeyboard> sources;
    xkb_compose_table* composeTable = nullptr;
    xkb_compose_state* compose = nullptr;
    // No sequence under way in `compose`.
    bool composeIdle = true;
    // Asked whether a keysym starts a sequence, so that most keys need no compose step at all.
    xkb_compose_state* composeProbe = nullptr;
    // By X key code (8 to 255; a key beyond that is worked out each time in `otherKeyText`).
    std::array<KeyText, 256> keyTexts;
    KeyText otherKeyText;
    xkb_mod_mask_t optionMask = kMod1Bit;
    xkb_mod_mask_t commandMask = kMod4Bit;
    xcb_atom_t activeWindowAtom = XCB_ATOM_NONE;
    xcb_atom_t pidAtom = XCB_ATOM_NONE;
    ActiveApplication active;
    int wakeFd = -1;
    // Keys held back during an expansion: the grabbed keyboards with their masters, and what
    // they typed meanwhile, in order.
    int releaseFd = -1;
    bool canHold = false;
    int coreXTestKeyboard = -1;
    std::vector<std::pair<int, int>> heldKeyboards;
    std::vector<HeldKey> heldKeys;
    // Caught by a hold that ended without posting them, posted by the next release.
    std::vector<HeldKey> setAside;
    // From the end of a hold until the user's clipboard is back, a shortcut (a paste among them)
    // must not reach the target, which would paste the body again: passive grabs on the keyboards
    // catch it, and the keyboards are held from there on. The keyboards they are on, and when the
    // watch ends by itself.
    std::vector<std::pair<int, int>> watchedKeyboards;
    std::chrono::steady_clock::time_point watchEnds;
    // What the engine asked for since the tap thread last looked (bits of ReleaseRequest).
    std::atomic<unsigned> requests{0};
    // A held keyboard's master hears nothing of it: a release it missed is told through that
    // master's own XTEST keyboard. By master, that keyboard; releases owed through one that is
    // itself held (a second master's, as tests type with), sent once the hold ends; and the keys the
    // hold caught going down and not yet up.
    std::unordered_map<int, int> masterXTestKeyboards;
    std::vector<std::pair<int, unsigned>> owedReleases;
    std::vector<std::pair<int, unsigned>> downInHold;
    // The engine is done with the hold, which waits for a modifier it caught going down.
    bool releaseRequested = false;
    // The master and key of the key press being handed to the handler.
    std::pair<int, unsigned> pressing;
    std::chrono::steady_clock::time_point holdEnds;
    // The first key of each real modifier (Shift, Lock, Control, Mod1..Mod5), for posting.
    std::array<unsigned, 8> modifierKeys{};
    Handler handler;
    EndHandler ended;
    const std::atomic<bool>* enabled = nullptr;
    std::atomic<bool> alive{true};
    std::atomic<bool> stopping{false};
    std::thread thread;

    struct FreeEvent {
        void operator()(xcb_generic_event_t* event) const { std::free(event); }
    };
    // Events a hold took off the connection to look for keys that slipped past it, handled next
    // in their turn.
    std::deque<std::unique_ptr<xcb_generic_event_t, FreeEvent>> taken;

    ~Session()
    {
        for (auto& [id, masterState] : masterStates)
            xkb_state_unref(masterState);
        if (compose)
            xkb_compose_state_unref(compose);
        if (composeProbe)
            xkb_compose_state_unref(composeProbe);
        if (composeTable)
            xkb_compose_table_unref(composeTable);
        if (state)
            xkb_state_unref(state);
        if (keymap)
            xkb_keymap_unref(keymap);
        if (context)
            xkb_context_unref(context);
        if (display)
            XCloseDisplay(display);
        if (wakeFd >= 0)
            ::close(wakeFd);
        if (releaseFd >= 0)
            ::close(releaseFd);
    }

    bool open()
    {
        display = XOpenDisplay(nullptr);
        if (!display)
            return false;
        // Events are read through XCB as they come off the wire: Xlib would copy every key event
        // into a cookie of its own, under its lock, only for it to be freed at once.
        XSetEventQueueOwner(display, XCBOwnsEventQueue);
        int event = 0, error = 0;
        if (!XQueryExtension(display, "XInputExtension", &xiOpcode, &event, &error))
            return false;
        int major = 2, minor = 1;
        if (XIQueryVersion(display, &major, &minor) != Success || major < 2 || (major == 2 && minor < 1))
            return false;
        int xkbOpcode = 0, xkbError = 0, xkbMajor = XkbMajorVersion, xkbMinor = XkbMinorVersion;
        if (!XkbQueryExtension(display, &xkbOpcode, &xkbEventBase, &xkbError, &xkbMajor, &xkbMinor))
            return false;
        xcb = XGetXCBConnection(display);
        if (!xkb_x11_setup_xkb_extension(xcb, XKB_X11_MIN_MAJOR_XKB_VERSION, XKB_X11_MIN_MINOR_XKB_VERSION,
                                         XKB_X11_SETUP_XKB_EXTENSION_NO_FLAGS, nullptr, nullptr, nullptr, nullptr))
            return false;
        deviceId = xkb_x11_get_core_keyboard_device_id(xcb);
        context = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
        if (deviceId < 0 || !context || !loadKeymap())
            return false;
        composeTable = xkb_compose_table_new_from_locale(context, composeLocale(), XKB_COMPOSE_COMPILE_NO_FLAGS);
        if (!composeTable)
            composeTable = xkb_compose_table_new_from_locale(context, "C", XKB_COMPOSE_COMPILE_NO_FLAGS);
        if (composeTable) {
            compose = xkb_compose_state_new(composeTable, XKB_COMPOSE_STATE_NO_FLAGS);
            composeProbe = xkb_compose_state_new(composeTable, XKB_COMPOSE_STATE_NO_FLAGS);
        }

        const Window root = DefaultRootWindow(display);
        unsigned char rawMask[XIMaskLen(XI_LASTEVENT)] = {};
        XISetMask(rawMask, XI_RawKeyPress);
        XISetMask(rawMask, XI_RawKeyRelease);
        unsigned char hierarchyMask[XIMaskLen(XI_LASTEVENT)] = {};
        XISetMask(hierarchyMask, XI_HierarchyChanged);
        XIEventMask eventMasks[2] = {{XIAllMasterDevices, static_cast<int>(sizeof(rawMask)), rawMask},
                                     {XIAllDevices, static_cast<int>(sizeof(hierarchyMask)), hierarchyMask}};
        XISelectEvents(display, root, eventMasks, 2);
        const unsigned long xkbMask = XkbNewKeyboardNotifyMask | XkbMapNotifyMask | XkbStateNotifyMask | XkbControlsNotifyMask;
        XkbSelectEvents(display, XkbUseCoreKbd, xkbMask, xkbMask);
        // Of the keyboard's state only its modifiers and groups matter; the pointer buttons are
        // part of it too, and would wake the tap at every click.
        XkbSelectEventDetails(display, XkbUseCoreKbd, XkbStateNotify, XkbAllStateComponentsMask,
                              XkbModifierStateMask | XkbGroupStateMask);
        XSelectInput(display, root, PropertyChangeMask);
        activeWindowAtom = internAtom("_NET_ACTIVE_WINDOW");
        pidAtom = internAtom("_NET_WM_PID");
        refreshActiveWindow();
        XFlush(display);
        int xtestEvent = 0, xtestError = 0, xtestMajor = 0, xtestMinor = 0;
        canHold = XTestQueryExtension(display, &xtestEvent, &xtestError, &xtestMajor, &xtestMinor);
        coreXTestKeyboard = findCoreXTestKeyboard();
        wakeFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        releaseFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        return wakeFd >= 0 && releaseFd >= 0;
    }

    xcb_atom_t internAtom(const char* name)
    {
        auto cookie = xcb_intern_atom(xcb, 0, static_cast<uint16_t>(strlen(name)), name);
        xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(xcb, cookie, nullptr);
        const xcb_atom_t atom = reply ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
        free(reply);
        return atom;
    }

    bool loadKeymap()
    {
        xkb_keymap* newKeymap = xkb_x11_keymap_new_from_device(context, xcb, deviceId, XKB_KEYMAP_COMPILE_NO_FLAGS);
        if (!newKeymap)
            return false;
        xkb_state* newState = xkb_x11_state_new_from_device(newKeymap, xcb, deviceId);
        if (!newState) {
            xkb_keymap_unref(newKeymap);
            return false;
        }
        if (state)
            xkb_state_unref(state);
        // The other masters keep their modifiers under the new keymap.
        for (auto& [id, masterState] : masterStates) {
            xkb_state* moved = xkb_state_new(newKeymap);
            xkb_state_update_mask(moved, xkb_state_serialize_mods(masterState, XKB_STATE_MODS_DEPRESSED),
                                  xkb_state_serialize_mods(masterState, XKB_STATE_MODS_LATCHED),
                                  xkb_state_serialize_mods(masterState, XKB_STATE_MODS_LOCKED), 0, 0,
                                  xkb_state_serialize_layout(masterState, XKB_STATE_LAYOUT_LOCKED));
            xkb_state_unref(masterState);
            masterState = moved;
        }
        if (keymap)
            xkb_keymap_unref(keymap);
        keymap = newKeymap;
        state = newState;
        for (KeyText& key : keyTexts)
            key.valid = false;
        otherKeyText.valid = false;
        computeModifierRoles();
        return true;
    }

    xkb_state* stateOf(int master)
    {
        if (master == deviceId)
            return state;
        auto it = masterStates.find(master);
        if (it == masterStates.end())
            it = masterStates.emplace(master, xkb_state_new(keymap)).first;
        return it->second;
    }

    // A keyboard's autorepeat, read once and again after the server says it changed.
    SourceKeyboard& source(int id)
    {
        SourceKeyboard& keyboard = sources[id];
        if (keyboard.settingsRead)
            return keyboard;
        keyboard.settingsRead = true;
        if (XkbDescPtr desc = XkbAllocKeyboard()) {
            desc->device_spec = static_cast<unsigned short>(id);
            if (XkbGetControls(display, XkbRepeatKeysMask | XkbPerKeyRepeatMask | XkbControlsEnabledMask, desc) == Success
                && desc->ctrls) {
                keyboard.settings.enabled = desc->ctrls->enabled_ctrls & XkbRepeatKeysMask;
                keyboard.settings.delayMs = desc->ctrls->repeat_delay;
                keyboard.settings.intervalMs = desc->ctrls->repeat_interval;
                std::memcpy(keyboard.perKeyRepeat.data(), desc->ctrls->per_key_repeat, keyboard.perKeyRepeat.size());
            }
            XkbFreeKeyboard(desc, XkbAllComponentsMask, True);
        }
        XkbSelectEvents(display, static_cast<unsigned>(id), XkbControlsNotifyMask, XkbControlsNotifyMask);
        return keyboard;
    }

    // Which real modifiers carry Alt/Meta (Option) and Super/Hyper (Command) in this keymap.
    void computeModifierRoles()
    {
        XModifierKeymap* map = XGetModifierMapping(display);
        if (!map)
            return;
        xkb_mod_mask_t option = 0, command = 0;
        for (int mod = 0; mod < 8; ++mod)
            modifierKeys[static_cast<std::size_t>(mod)] = map->max_keypermod > 0 ? map->modifiermap[mod * map->max_keypermod] : 0;
        for (int mod = 3; mod < 8; ++mod) {
            for (int k = 0; k < map->max_keypermod; ++k) {
                const ::KeyCode code = map->modifiermap[mod * map->max_keypermod + k];
                if (code == 0)
                    continue;
                // From the keymap just loaded: Xlib's own copy of it follows no change here.
                const xkb_keysym_t* syms = nullptr;
                const int count = xkb_keymap_key_get_syms_by_level(keymap, code, 0, 0, &syms);
                const xkb_keysym_t sym = count > 0 ? syms[0] : XKB_KEY_NoSymbol;
                if (sym == XK_Alt_L || sym == XK_Alt_R || sym == XK_Meta_L || sym == XK_Meta_R)
                    option |= 1u << mod;
                if (sym == XK_Super_L || sym == XK_Super_R || sym == XK_Hyper_L || sym == XK_Hyper_R)
                    command |= 1u << mod;
            }
        }
        XFreeModifiermap(map);
        optionMask = option ? option : kMod1Bit;
        commandMask = command ? command : kMod4Bit;
    }

    std::optional<std::vector<uint8_t>> property(xcb_window_t window, xcb_atom_t atom, xcb_atom_t type)
    {
        auto cookie = xcb_get_property(xcb, 0, window, atom, type, 0, 1024);
        xcb_generic_error_t* error = nullptr;
        xcb_get_property_reply_t* reply = xcb_get_property_reply(xcb, cookie, &error);
        free(error);
        if (!reply)
            return std::nullopt;
        std::optional<std::vector<uint8_t>> result;
        if (reply->type != XCB_ATOM_NONE) {
            const auto* bytes = static_cast<const uint8_t*>(xcb_get_property_value(reply));
            result.emplace(bytes, bytes + xcb_get_property_value_length(reply));
        }
        free(reply);
        return result;
    }

    // The application a top-level window belongs to.
    ActiveApplication applicationOf(xcb_window_t window)
    {
        ActiveApplication app;
        if (window == XCB_WINDOW_NONE)
            return app;
        app.known = true;
        app.window = window;
        // WM_CLASS is "instance\0class\0"; the class names the application.
        if (const auto wmClass = property(window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING)) {
            const QByteArray bytes(reinterpret_cast<const char*>(wmClass->data()), static_cast<qsizetype>(wmClass->size()));
            const QList<QByteArray> parts = bytes.split('\0');
            if (parts.size() >= 2 && !parts[1].isEmpty())
                app.identifier = QString::fromUtf8(parts[1]);
        }
        if (const auto pid = property(window, pidAtom, XCB_ATOM_CARDINAL); pid && pid->size() >= 4)
            app.isOwnProcess = *reinterpret_cast<const uint32_t*>(pid->data()) == static_cast<uint32_t>(::getpid());
        return app;
    }

    void refreshActiveWindow()
    {
        const auto root = static_cast<xcb_window_t>(DefaultRootWindow(display));
        const auto value = property(root, activeWindowAtom, XCB_ATOM_WINDOW);
        active = applicationOf(value && value->size() >= 4 ? *reinterpret_cast<const uint32_t*>(value->data())
                                                          : static_cast<xcb_window_t>(XCB_WINDOW_NONE));
    }

    // A window manager may leave _NET_ACTIVE_WINDOW on a window of ours that has gone (the fill-in
    // form closed, the focus back in the window the user types in) and never tell of the window
    // that took the focus then. While it names one of ours, the input focus itself is asked, at
    // each key: the window holding it, or the first of its parents that names its application.
    void confirmOwnActiveWindow()
    {
        if (!active.isOwnProcess)
            return;
        xcb_get_input_focus_reply_t* focus = xcb_get_input_focus_reply(xcb, xcb_get_input_focus(xcb), nullptr);
        xcb_window_t window = focus ? focus->focus : static_cast<xcb_window_t>(XCB_WINDOW_NONE);
        std::free(focus);
        const auto root = static_cast<xcb_window_t>(DefaultRootWindow(display));
        for (int depth = 0; depth < 8 && window != XCB_WINDOW_NONE && window != XCB_INPUT_FOCUS_POINTER_ROOT && window != root; ++depth) {
            if (property(window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING)) {
                const ActiveApplication focused = applicationOf(window);
                if (!focused.isOwnProcess)
                    active = focused;
                return;
            }
            xcb_query_tree_reply_t* tree = xcb_query_tree_reply(xcb, xcb_query_tree(xcb, window), nullptr);
            window = tree ? tree->parent : static_cast<xcb_window_t>(XCB_WINDOW_NONE);
            std::free(tree);
        }
    }

    quint64 flags(xkb_mod_mask_t mods) const
    {
        quint64 result = 0;
        if (mods & kShiftBit)
            result |= KeyFlag::Shift;
        if (mods & kLockBit)
            result |= KeyFlag::CapsLock;
        if (mods & kControlBit)
            result |= KeyFlag::Control;
        if (mods & optionMask)
            result |= KeyFlag::Option;
        if (mods & commandMask)
            result |= KeyFlag::Command;
        return result;
    }

    // The repeats a held key produced, handed over as the key-downs they were.
    void deliverRepeats(const SourceKeyboard& keyboard, KeyRepeatTracker::Repeats repeats)
    {
        if (repeats && *repeats == 0)
            return;
        if (!enabled->load())
            return;
        if (!repeats || !keyboard.repeatsCountable) {
            KeyDownEvent unknown;
            unknown.uncountedRepeats = true;
            handler(unknown, active);
            return;
        }
        for (quint32 i = 0; i < *repeats; ++i)
            handler(keyboard.repeatedEvent, active);
    }

    // What a key types in the keyboard's present state, worked out on its first use in that state.
    const KeyText& keyText(xkb_state* keyState, xkb_keycode_t keycode)
    {
        const xkb_mod_mask_t mods = xkb_state_serialize_mods(keyState, XKB_STATE_MODS_EFFECTIVE);
        const xkb_layout_index_t layout = xkb_state_serialize_layout(keyState, XKB_STATE_LAYOUT_EFFECTIVE);
        KeyText& key = keycode < keyTexts.size() ? keyTexts[keycode] : otherKeyText;
        if (key.valid && key.keycode == keycode && key.mods == mods && key.layout == layout)
            return key;
        key.valid = true;
        key.keycode = keycode;
        key.mods = mods;
        key.layout = layout;
        key.sym = xkb_state_key_get_one_sym(keyState, keycode);
        key.keyCode = keyCodeForKeysym(key.sym);
        char buffer[64] = {};
        xkb_state_key_get_utf8(keyState, keycode, buffer, sizeof(buffer));
        key.text = utf8Text(buffer);
        key.startsNoSequence = true;
        if (composeProbe) {
            xkb_compose_state_reset(composeProbe);
            key.startsNoSequence = xkb_compose_state_feed(composeProbe, key.sym) == XKB_COMPOSE_FEED_IGNORED
                || xkb_compose_state_get_status(composeProbe) == XKB_COMPOSE_NOTHING;
        }
        return key;
    }

    void keyPressed(const xcb_input_raw_key_press_event_t& raw)
    {
        const auto keycode = static_cast<xkb_keycode_t>(raw.detail);
        xkb_state* keyState = stateOf(raw.deviceid);
        SourceKeyboard& keyboard = source(raw.sourceid);
        const bool repeating = keyboard.repeats(keycode);
        deliverRepeats(keyboard, keyboard.tracker.pressed(keycode, static_cast<quint32>(raw.time), repeating, keyboard.settings));

        const KeyText& key = keyText(keyState, keycode);
        KeyDownEvent event;
        event.keyCode = key.keyCode;
        event.flags = flags(key.mods);
        bool composed = false;
        if (compose && !(composeIdle && key.startsNoSequence)
            && xkb_compose_state_feed(compose, key.sym) == XKB_COMPOSE_FEED_ACCEPTED) {
            switch (xkb_compose_state_get_status(compose)) {
            case XKB_COMPOSE_COMPOSING:
                composed = true; // a dead key or a sequence under way types nothing yet
                composeIdle = false;
                break;
            case XKB_COMPOSE_COMPOSED: {
                char buffer[64] = {};
                xkb_compose_state_get_utf8(compose, buffer, sizeof(buffer));
                event.characters = utf8Text(buffer);
                xkb_compose_state_reset(compose);
                composeIdle = true;
                composed = true;
                break;
            }
            case XKB_COMPOSE_CANCELLED:
                xkb_compose_state_reset(compose);
                composeIdle = true;
                composed = true;
                break;
            case XKB_COMPOSE_NOTHING:
                composeIdle = true;
                break;
            }
        }
        if (!composed)
            event.characters = key.text;
        if (keyState != state)
            xkb_state_update_key(keyState, keycode, XKB_KEY_DOWN);
        if (repeating) {
            keyboard.repeatedEvent = event;
            keyboard.repeatsCountable = !composed;
        }
        if (enabled->load()) {
            confirmOwnActiveWindow();
            pressing = {raw.deviceid, keycode};
            handler(event, active);
            pressing = {};
        }
    }

    // While its keyboard is held, a key's repeats reach no application: none are handed over.
    void keyReleased(const xcb_input_raw_key_press_event_t& raw, bool held)
    {
        const auto keycode = static_cast<xkb_keycode_t>(raw.detail);
        xkb_state* keyState = stateOf(raw.deviceid);
        if (keyState != state)
            xkb_state_update_key(keyState, keycode, XKB_KEY_UP);
        SourceKeyboard& keyboard = source(raw.sourceid);
        const KeyRepeatTracker::Repeats repeats = keyboard.tracker.released(keycode, static_cast<quint32>(raw.time), keyboard.settings);
        if (!held)
            deliverRepeats(keyboard, repeats);
    }


    // The keyboard our own presses come through, which is never held: the core keyboard's XTEST
    // device.
    int findCoreXTestKeyboard()
    {
        int count = 0;
        XIDeviceInfo* info = XIQueryDevice(display, XIAllDevices, &count);
        const int id = xtestKeyboardOf(info, count, deviceId);
        XIFreeDeviceInfo(info);
        return id;
    }

    // A master's XTEST keyboard: "<name> XTEST keyboard" beside "<name> keyboard".
    static int xtestKeyboardOf(const XIDeviceInfo* info, int count, int master)
    {
        std::string name;
        for (int i = 0; i < count; ++i) {
            if (info[i].deviceid == master)
                name = info[i].name;
        }
        const std::string suffix = " keyboard";
        if (name.size() <= suffix.size() || name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0)
            return -1;
        name.insert(name.size() - suffix.size(), " XTEST");
        int id = -1;
        for (int i = 0; i < count; ++i) {
            // A grab on a slave floats it until the grab ends: it is still its master's.
            const bool attached = info[i].use == XISlaveKeyboard && info[i].attachment == master;
            if ((attached || info[i].use == XIFloatingSlave) && name == info[i].name)
                id = info[i].deviceid;
        }
        return id;
    }

    // A key event through an XTEST keyboard, which hands it to its master as that master's other
    // keyboards would. XTest needs only the device's id, not a device opened with XOpenDevice.
    void fakeThrough(int xtestKeyboard, unsigned keycode, bool press)
    {
        if (xtestKeyboard < 0)
            return;
        if (xtestKeyboard == coreXTestKeyboard) {
            XTestFakeKeyEvent(display, keycode, press ? True : False, CurrentTime);
            return;
        }
        XDevice device{static_cast<XID>(xtestKeyboard), 0, nullptr};
        XTestFakeDeviceKeyEvent(display, &device, keycode, press ? True : False, nullptr, 0, CurrentTime);
    }

    int xtestKeyboardOfMaster(int master) const
    {
        const auto it = masterXTestKeyboards.find(master);
        return it == masterXTestKeyboards.end() ? -1 : it->second;
    }

    bool holding() const { return !heldKeyboards.empty(); }

    bool isHeld(int device) const
    {
        return std::any_of(heldKeyboards.begin(), heldKeyboards.end(), [device](const auto& k) { return k.first == device; });
    }

    bool watching() const { return !watchedKeyboards.empty(); }

    // The modifier states a shortcut is typed in: Control, Alt or Super, alone or together, with
    // Shift or not, each also with Caps Lock and Num Lock on; and Shift alone for Shift+Insert.
    std::vector<XIGrabModifiers> shortcutModifiers(bool shiftInsert) const
    {
        std::vector<unsigned> bases;
        if (shiftInsert) {
            bases.push_back(ShiftMask);
        } else {
            const unsigned held[] = {ControlMask, static_cast<unsigned>(optionMask), static_cast<unsigned>(commandMask)};
            for (unsigned subset = 1; subset < 8; ++subset) {
                unsigned mods = 0;
                for (unsigned bit = 0; bit < 3; ++bit) {
                    if (subset & (1u << bit))
                        mods |= held[bit];
                }
                bases.push_back(mods);
                bases.push_back(mods | ShiftMask);
            }
        }
        std::vector<XIGrabModifiers> result;
        for (unsigned base : bases) {
            for (unsigned locks : {0u, static_cast<unsigned>(LockMask), static_cast<unsigned>(Mod2Mask),
                                   static_cast<unsigned>(LockMask | Mod2Mask)})
                result.push_back({static_cast<int>(base | locks), 0});
        }
        return result;
    }

    void watchShortcuts()
    {
        if (!canHold || watching())
            return;
        const Window root = DefaultRootWindow(display);
        unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {};
        XISetMask(bits, XI_KeyPress);
        XISetMask(bits, XI_KeyRelease);
        std::vector<XIGrabModifiers> any = shortcutModifiers(false);
        std::vector<XIGrabModifiers> shifted = shortcutModifiers(true);
        const int insert = XKeysymToKeycode(display, XK_Insert);
        int count = 0;
        XIDeviceInfo* info = XIQueryDevice(display, XIAllDevices, &count);
        for (int i = 0; i < count; ++i) {
            const XIDeviceInfo& device = info[i];
            // The watch begins while the hold still floats the keyboards it grabbed.
            int master = device.use == XISlaveKeyboard ? device.attachment : 0;
            for (const auto& [held, heldMaster] : heldKeyboards) {
                if (held == device.deviceid)
                    master = heldMaster;
            }
            if (master == 0 || !device.enabled || device.deviceid == coreXTestKeyboard)
                continue;
            XIEventMask mask{device.deviceid, static_cast<int>(sizeof(bits)), bits};
            // A combination another client grabs already (a window manager's Alt+Tab) is left to it.
            const int refused = XIGrabKeycode(display, device.deviceid, XIAnyKeycode, root, XIGrabModeAsync, XIGrabModeAsync, False,
                                              &mask, static_cast<int>(any.size()), any.data());
            qCDebug(lcTap) << "watching" << device.name << "for shortcuts;" << refused << "of" << any.size() << "refused";
            if (insert != 0)
                XIGrabKeycode(display, device.deviceid, insert, root, XIGrabModeAsync, XIGrabModeAsync, False, &mask,
                              static_cast<int>(shifted.size()), shifted.data());
            watchedKeyboards.emplace_back(device.deviceid, master);
        }
        XIFreeDeviceInfo(info);
        watchEnds = std::chrono::steady_clock::now() + std::chrono::milliseconds(KeyboardTap::kShortcutWatchLimitMs);
    }

    void stopWatchingShortcuts()
    {
        if (!watching())
            return;
        const Window root = DefaultRootWindow(display);
        std::vector<XIGrabModifiers> any = shortcutModifiers(false);
        std::vector<XIGrabModifiers> shifted = shortcutModifiers(true);
        const int insert = XKeysymToKeycode(display, XK_Insert);
        for (const auto& [device, master] : std::exchange(watchedKeyboards, {})) {
            XIUngrabKeycode(display, device, XIAnyKeycode, root, static_cast<int>(any.size()), any.data());
            if (insert != 0)
                XIUngrabKeycode(display, device, insert, root, static_cast<int>(shifted.size()), shifted.data());
        }
        XFlush(display);
    }

    bool isWatched(int device) const
    {
        return std::any_of(watchedKeyboards.begin(), watchedKeyboards.end(), [device](const auto& k) { return k.first == device; });
    }

    // Grabs every keyboard but the one we post through. Their keys now come to us alone.
    KeyboardTap::SlippedKeys hold(bool lookForSlips = false)
    {
        if (!canHold || holding())
            return {};
        qCDebug(lcTap) << "holding the keyboards";
        std::vector<std::pair<int, unsigned long>> grabbedAt;
        int count = 0;
        XIDeviceInfo* info = XIQueryDevice(display, XIAllDevices, &count);
        masterXTestKeyboards.clear();
        for (int i = 0; i < count; ++i) {
            if (info[i].use == XIMasterKeyboard)
                masterXTestKeyboards[info[i].deviceid] = xtestKeyboardOf(info, count, info[i].deviceid);
        }
        // The key that began the hold is let go at once: its release would come to the hold
        // alone, and until then its master would repeat it into the target.
        if (pressing.first > 0)
            fakeThrough(xtestKeyboardOfMaster(pressing.first), pressing.second, false);
        unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {};
        XISetMask(bits, XI_KeyPress);
        XISetMask(bits, XI_KeyRelease);
        const Window root = DefaultRootWindow(display);
        for (int i = 0; i < count; ++i) {
            const XIDeviceInfo& device = info[i];
            // A keyboard whose shortcut grab began this hold floats for as long as it lasts.
            int master = device.use == XISlaveKeyboard ? device.attachment : 0;
            for (const auto& [watched, watchedMaster] : watchedKeyboards) {
                if (watched == device.deviceid && device.use == XIFloatingSlave)
                    master = watchedMaster;
            }
            if (master == 0 || !device.enabled || device.deviceid == coreXTestKeyboard)
                continue;
            XIEventMask mask{device.deviceid, static_cast<int>(sizeof(bits)), bits};
            const unsigned long request = NextRequest(display);
            if (XIGrabDevice(display, device.deviceid, root, CurrentTime, None, XIGrabModeAsync, XIGrabModeAsync, False, &mask)
                == GrabSuccess) {
                heldKeyboards.emplace_back(device.deviceid, master);
                grabbedAt.emplace_back(device.deviceid, request);
            } else
                qCDebug(lcTap) << "keyboard" << device.name << "cannot be held";
        }
        XIFreeDeviceInfo(info);
        downInHold.clear();
        releaseRequested = false;
        holdEnds = std::chrono::steady_clock::now() + std::chrono::milliseconds(KeyboardTap::kHoldLimitMs);
        return lookForSlips ? takeSlippedKeys(grabbedAt) : KeyboardTap::SlippedKeys{};
    }

    // A key the server handled before its keyboard's grab went to the target. Its raw event was
    // read while the grabs waited for their answers, and it is numbered before its grab's request.
    KeyboardTap::SlippedKeys takeSlippedKeys(const std::vector<std::pair<int, unsigned long>>& grabbedAt)
    {
        KeyboardTap::SlippedKeys slipped;
        std::vector<HeldKey> again;
        // The modifiers those keys were typed with: the master's, as the slipped keys left them.
        std::unordered_map<int, xkb_state*> typedWith;
        const auto stateFor = [&](int master) {
            auto it = typedWith.find(master);
            if (it == typedWith.end()) {
                xkb_state* copy = xkb_state_new(keymap);
                xkb_state* now = stateOf(master);
                xkb_state_update_mask(copy, xkb_state_serialize_mods(now, XKB_STATE_MODS_DEPRESSED),
                                      xkb_state_serialize_mods(now, XKB_STATE_MODS_LATCHED),
                                      xkb_state_serialize_mods(now, XKB_STATE_MODS_LOCKED), 0, 0,
                                      xkb_state_serialize_layout(now, XKB_STATE_LAYOUT_LOCKED));
                it = typedWith.emplace(master, copy).first;
            }
            return it->second;
        };
        while (xcb_generic_event_t* event = xcb_poll_for_queued_event(xcb)) {
            taken.emplace_back(event);
            if ((event->response_type & 0x7F) != XCB_GE_GENERIC)
                continue;
            const auto& raw = reinterpret_cast<const xcb_input_raw_key_press_event_t&>(*event);
            const bool press = raw.event_type == XCB_INPUT_RAW_KEY_PRESS;
            if (raw.extension != xiOpcode || (!press && raw.event_type != XCB_INPUT_RAW_KEY_RELEASE))
                continue;
            const auto grab = std::find_if(grabbedAt.begin(), grabbedAt.end(), [&](const auto& g) { return g.first == raw.sourceid; });
            // Sequence numbers wrap at 32 bits.
            if (grab == grabbedAt.end()
                || static_cast<int32_t>(event->full_sequence - static_cast<uint32_t>(grab->second)) >= 0)
                continue;
            const auto keycode = static_cast<xkb_keycode_t>(raw.detail);
            xkb_state* keyState = stateFor(raw.deviceid);
            if (isModifierKey(keycode) || !press) {
                xkb_state_update_key(keyState, keycode, press ? XKB_KEY_DOWN : XKB_KEY_UP);
                continue;
            }
            const KeyText& key = keyText(keyState, keycode);
            const bool shortcut = key.mods & (kControlBit | optionMask | commandMask);
            const bool text = !key.text.isEmpty()
                && std::none_of(key.text.begin(), key.text.end(), [](QChar c) { return c.category() == QChar::Other_Control; });
            if (shortcut || !text) {
                slipped.irreversible = true;
                continue;
            }
            slipped.text += key.text;
            const unsigned modifiers = xkb_state_serialize_mods(keyState, static_cast<xkb_state_component>(XKB_STATE_MODS_DEPRESSED | XKB_STATE_MODS_LATCHED)) & 0xFF;
            int master = 0;
            for (const auto& [device, attachment] : heldKeyboards) {
                if (device == raw.sourceid)
                    master = attachment;
            }
            again.push_back({keycode, true, modifiers, static_cast<quint32>(raw.time), raw.sourceid, master});
            again.push_back({keycode, false, modifiers, static_cast<quint32>(raw.time), raw.sourceid, master});
        }
        for (auto& [master, copy] : typedWith)
            xkb_state_unref(copy);
        if (slipped.irreversible) {
            slipped.text.clear();
            return slipped;
        }
        if (!again.empty())
            qCDebug(lcTap) << "keys typed before the hold took:" << slipped.text;
        heldKeys.insert(heldKeys.begin(), again.begin(), again.end());
        return slipped;
    }

    void heldKeyArrived(const xcb_input_key_press_event_t& event)
    {
        if (!isHeld(event.deviceid) && !holdWasJustReleased) {
            if (event.event_type != XCB_INPUT_KEY_PRESS)
                return;
            if (!isWatched(event.deviceid)) {
                // Caught by the watch for shortcuts as it ended: the key came to us alone. Its
                // release comes here too, and the post below has let it go already.
                post({{event.detail, true, event.mods.base | event.mods.latched, static_cast<quint32>(event.time), event.deviceid, 0}});
                XFlush(display);
                return;
            }
            // A shortcut while the clipboard still holds the body: it and what follows wait for
            // the user's clipboard.
            qCDebug(lcTap) << "a shortcut typed before the clipboard is back: holding the keyboards";
            hold();
            holdEnds = std::max(holdEnds, watchEnds);
            if (!isHeld(event.deviceid))
                return;
        }
        int master = 0;
        for (const auto& [device, attachment] : heldKeyboards) {
            if (device == event.deviceid)
                master = attachment;
        }
        if (master == 0)
            master = lastHeldMaster(event.deviceid);
        const unsigned modifiers = event.mods.base | event.mods.latched;
        const unsigned keycode = event.detail;
        const bool press = event.event_type == XCB_INPUT_KEY_PRESS;
        heldKeys.push_back({keycode, press, modifiers, static_cast<quint32>(event.time), event.deviceid, master});
        const std::pair<int, unsigned> key{event.deviceid, keycode};
        const auto down = std::find(downInHold.begin(), downInHold.end(), key);
        if (press) {
            if (down == downInHold.end())
                downInHold.push_back(key);
        } else if (down != downInHold.end()) {
            downInHold.erase(down);
        } else {
            // Its press reached the master before the hold did.
            const int xtestKeyboard = xtestKeyboardOfMaster(master);
            if (isHeld(xtestKeyboard)) {
                owedReleases.push_back({xtestKeyboard, keycode});
            } else {
                fakeThrough(xtestKeyboard, keycode, false);
                XFlush(display);
            }
        }
    }

    void payOwedReleases()
    {
        for (const auto& [xtestKeyboard, keycode] : std::exchange(owedReleases, {}))
            fakeThrough(xtestKeyboard, keycode, false);
    }

    // A modifier that went down during the hold and is down still: its press never reached the
    // keyboard's master, so the keys typed after the hold would come without it. The hold waits
    // for its release, up to its limit, and posts both.
    bool modifierDownInHold() const
    {
        return std::any_of(downInHold.begin(), downInHold.end(), [this](const auto& key) { return isModifierKey(key.second); });
    }

    void requestRelease()
    {
        if (!holding()) {
            release(); // keys set aside, if any
            return;
        }
        releaseRequested = true;
        if (!modifierDownInHold())
            release();
    }

    int lastHeldMaster(int device) const
    {
        for (const auto& [id, master] : releasedKeyboards) {
            if (id == device)
                return master;
        }
        return 0;
    }

    // Locks (Caps Lock, Num Lock) are no modifier keys here: they are posted as the keys they are.
    bool isModifierKey(unsigned keycode) const
    {
        return isModifierKeysym(xkb_state_key_get_one_sym(state, keycode));
    }

    // Posts the held keys in order through the core XTEST keyboard. Modifier keys are not posted
    // themselves: before each key the modifiers it was typed with are brought about, since one held
    // from before the hold may not be in the core keyboard's state any more, and a key typed on
    // another master (as tests type) has modifiers the core keyboard never had. Presses go out
    // KeyPoster::kKeyGap apart, paced by the X server, for targets that drop keys in a burst.
    void post(std::vector<HeldKey> keys)
    {
        if (keys.empty())
            return;
        for (const HeldKey& key : keys)
            qCDebug(lcTap) << "posting held key" << key.keycode << (key.press ? "down" : "up") << "mods" << key.modifiers;
        XkbStateRec start{};
        XkbGetState(display, XkbUseCoreKbd, &start);
        // Shift, Control, Mod1 to Mod5; Lock is a lock, posted as the key it is.
        constexpr unsigned kPosted = ShiftMask | ControlMask | Mod1Mask | Mod2Mask | Mod3Mask | Mod4Mask | Mod5Mask;
        unsigned current = (start.base_mods | start.latched_mods) & kPosted;
        unsigned ours = 0;
        unsigned long delay = 0;
        bool firstPress = true;
        const HeldKey* previous = nullptr;
        const auto fake = [&](unsigned keycode, bool press) {
            XTestFakeKeyEvent(display, keycode, press ? True : False, delay);
            delay = 0;
        };
        std::vector<unsigned> down;
        const auto setModifiers = [&](unsigned wanted) {
            for (unsigned bit = 0; bit < 8; ++bit) {
                const unsigned mask = 1u << bit;
                const unsigned key = modifierKeys[bit];
                if (!(kPosted & mask) || key == 0 || (mask & Mod2Mask))
                    continue; // NumLock lives on Mod2 and is a lock too
                if ((wanted & mask) && !(current & mask)) {
                    fake(key, true);
                    current |= mask;
                    ours |= mask;
                } else if (!(wanted & mask) && (ours & mask)) {
                    fake(key, false);
                    current &= ~mask;
                    ours &= ~mask;
                }
            }
        };
        for (const HeldKey& key : keys) {
            // The keyboard's own master follows what it typed, for its later keys.
            if (key.master != 0 && key.master != deviceId)
                xkb_state_update_key(stateOf(key.master), key.keycode, key.press ? XKB_KEY_DOWN : XKB_KEY_UP);
            if (isModifierKey(key.keycode))
                continue;
            if (key.press) {
                if (!firstPress)
                    delay = static_cast<unsigned long>(KeyPoster::kKeyGap.count());
                // What a shortcut does may take its time (a paste fetches the clipboard, and GTK
                // inserts what it fetched when it arrives): the key after it keeps the gap it was
                // typed with, up to a limit.
                if (previous && isShortcut(*previous)) {
                    const quint32 typedGap = key.time - previous->time;
                    delay = std::clamp<unsigned long>(typedGap, delay, kGapAfterShortcutMs);
                }
                previous = &key;
                firstPress = false;
                setModifiers(key.modifiers & kPosted);
                fake(key.keycode, true);
                if (std::find(down.begin(), down.end(), key.keycode) == down.end())
                    down.push_back(key.keycode);
            } else if (auto it = std::find(down.begin(), down.end(), key.keycode); it != down.end()) {
                fake(key.keycode, false);
                down.erase(it);
            }
        }
        // A key still held by the user is not left down on the XTEST keyboard (it would repeat
        // there); the keyboard sends its release when the user lets go.
        for (unsigned keycode : down)
            fake(keycode, false);
        setModifiers(0);
    }

    static constexpr unsigned long kGapAfterShortcutMs = 250;

    // A key typed as a shortcut: with Control, Alt or Super, or Shift+Insert (a paste too).
    bool isShortcut(const HeldKey& key) const
    {
        if (!key.press || isModifierKey(key.keycode))
            return false;
        if (key.modifiers & (kControlBit | optionMask | commandMask))
            return true;
        return (key.modifiers & kShiftBit) && xkb_state_key_get_one_sym(state, key.keycode) == XKB_KEY_Insert;
    }

    // Posts `keys` up to their first shortcut and leaves the rest in them; true when one was found.
    bool postBeforeShortcut(std::vector<HeldKey>& keys)
    {
        const auto shortcut = std::find_if(keys.begin(), keys.end(), [this](const HeldKey& key) { return isShortcut(key); });
        if (shortcut == keys.end())
            return false;
        post(std::vector<HeldKey>(keys.begin(), shortcut));
        keys.erase(keys.begin(), shortcut);
        return true;
    }

    void releaseBeforeShortcut()
    {
        // Set before the grabs end, so that no shortcut slips through between the two.
        watchShortcuts();
        if (!holding()) {
            if (!postBeforeShortcut(setAside))
                release();
            XSync(display, False);
            return;
        }
        drain();
        std::vector<HeldKey> keys = std::exchange(setAside, {});
        keys.insert(keys.end(), heldKeys.begin(), heldKeys.end());
        if (!postBeforeShortcut(keys)) {
            setAside.clear();
            heldKeys = std::move(keys);
            requestRelease();
            return;
        }
        heldKeys = std::move(keys);
        // The shortcut waits for the clipboard to come back, however long the hold has run.
        holdEnds = std::max(holdEnds, std::chrono::steady_clock::now() + std::chrono::milliseconds(KeyboardTap::kHoldLimitMs));
        XSync(display, False);
    }

    // Ends the grabs; the keys they caught while the ungrab was on its way are left in heldKeys.
    void endGrabs()
    {
        for (const auto& [device, master] : heldKeyboards)
            XIUngrabDevice(display, device, CurrentTime);
        releasedKeyboards = std::exchange(heldKeyboards, {});
        payOwedReleases();
        XSync(display, False);
        holdWasJustReleased = true;
        drain();
        holdWasJustReleased = false;
    }

    // Ends the grabs, keeping what they caught for a later release.
    void setHeldAside()
    {
        if (!holding())
            return;
        drain();
        setAside.insert(setAside.end(), heldKeys.begin(), heldKeys.end());
        heldKeys.clear();
        endGrabs();
        setAside.insert(setAside.end(), heldKeys.begin(), heldKeys.end());
        heldKeys.clear();
        payOwedReleases();
        downInHold.clear();
        releaseRequested = false;
        XSync(display, False);
    }

    enum ReleaseRequest : unsigned { SetAside = 1, BeforeShortcut = 2, All = 4 };

    void handleRequests()
    {
        const unsigned asked = requests.exchange(0);
        if (asked & SetAside)
            setHeldAside();
        if ((asked & BeforeShortcut) && !(asked & All))
            releaseBeforeShortcut();
        if (asked & All) {
            stopWatchingShortcuts();
            requestRelease();
        }
    }

    // Ends the hold: what it caught is posted first and the grabs end in the same batch, so keys
    // typed after the release come after the held ones.
    void release()
    {
        releaseRequested = false;
        if (!holding()) {
            post(std::exchange(setAside, {}));
            XSync(display, False);
            return;
        }
        drain();
        std::vector<HeldKey> keys = std::exchange(setAside, {});
        keys.insert(keys.end(), heldKeys.begin(), heldKeys.end());
        heldKeys.clear();
        post(std::move(keys));
        endGrabs();
        if (!heldKeys.empty())
            post(std::exchange(heldKeys, {}));
        payOwedReleases();
        downInHold.clear();
        XSync(display, False);
    }

    std::vector<std::pair<int, int>> releasedKeyboards;
    bool holdWasJustReleased = false;

    void hierarchyChanged()
    {
        // Devices came or went, and their ids may be reused.
        for (auto& [id, masterState] : masterStates)
            xkb_state_unref(masterState);
        masterStates.clear();
        sources.clear();
    }

    void process(const xcb_generic_event_t& event)
    {
        const uint8_t type = event.response_type & 0x7F;
        if (type == XCB_GE_GENERIC) {
            const auto& generic = reinterpret_cast<const xcb_ge_generic_event_t&>(event);
            if (generic.extension != xiOpcode)
                return;
            const auto& raw = reinterpret_cast<const xcb_input_raw_key_press_event_t&>(event);
            switch (generic.event_type) {
            case XCB_INPUT_RAW_KEY_PRESS:
                // A held keyboard's keys come back through the core keyboard when posted again.
                if (!isHeld(raw.sourceid))
                    keyPressed(raw);
                break;
            case XCB_INPUT_RAW_KEY_RELEASE:
                // A release the server handled before the hold began still comes in after it: the
                // key is up all the same, or its master's modifiers and the repeat tracker would
                // keep it down (a Shift stuck on every later key, repeats of it that never were).
                keyReleased(raw, isHeld(raw.sourceid));
                break;
            case XCB_INPUT_KEY_PRESS:
            case XCB_INPUT_KEY_RELEASE: heldKeyArrived(reinterpret_cast<const xcb_input_key_press_event_t&>(event)); break;
            case XCB_INPUT_HIERARCHY: hierarchyChanged(); break;
            default: break;
            }
            return;
        }
        if (type == xkbEventBase) {
            // Every XKB event names its kind in its second byte.
            const uint8_t xkbType = reinterpret_cast<const xcb_xkb_state_notify_event_t&>(event).xkbType;
            switch (xkbType) {
            case XCB_XKB_STATE_NOTIFY: {
                const auto& notify = reinterpret_cast<const xcb_xkb_state_notify_event_t&>(event);
                xkb_state_update_mask(state, notify.baseMods, notify.latchedMods, notify.lockedMods,
                                      static_cast<xkb_layout_index_t>(notify.baseGroup),
                                      static_cast<xkb_layout_index_t>(notify.latchedGroup), notify.lockedGroup);
                break;
            }
            case XCB_XKB_CONTROLS_NOTIFY: {
                const int device = reinterpret_cast<const xcb_xkb_controls_notify_event_t&>(event).deviceID;
                // A change on the core keyboard reaches every keyboard attached to it.
                for (auto& [id, keyboard] : sources) {
                    if (device == deviceId || device == id)
                        keyboard.settingsRead = false;
                }
                break;
            }
            case XCB_XKB_NEW_KEYBOARD_NOTIFY:
            case XCB_XKB_MAP_NOTIFY:
                if (xkbType == XCB_XKB_NEW_KEYBOARD_NOTIFY)
                    deviceId = xkb_x11_get_core_keyboard_device_id(xcb);
                if (!loadKeymap())
                    qCWarning(lcTap) << "could not reload the keymap";
                break;
            default:
                break;
            }
            return;
        }
        if (type == XCB_PROPERTY_NOTIFY && reinterpret_cast<const xcb_property_notify_event_t&>(event).atom == activeWindowAtom)
            refreshActiveWindow();
    }

    // Handles every event that has arrived. One read of the socket; what the handling itself
    // queued meanwhile (the replies of a hold wait for their answers) is handled as well.
    void drain()
    {
        const auto next = [this](bool first) -> xcb_generic_event_t* {
            if (!taken.empty()) {
                xcb_generic_event_t* event = taken.front().release();
                taken.pop_front();
                return event;
            }
            return first ? xcb_poll_for_event(xcb) : xcb_poll_for_queued_event(xcb);
        };
        for (xcb_generic_event_t* event = next(true); event; event = next(false)) {
            process(*event);
            std::free(event);
        }
    }

    void run()
    {
        const int fd = xcb_get_file_descriptor(xcb);
        for (;;) {
            drain();
            if (xcb_connection_has_error(xcb)) {
                qCWarning(lcTap) << "the X connection hung up";
                return;
            }
            if (releaseRequested)
                requestRelease();
            const auto now = std::chrono::steady_clock::now();
            if (watching() && now >= watchEnds && !holding()) {
                qCDebug(lcTap) << "a watch for shortcuts nobody ended ended by itself";
                stopWatchingShortcuts();
            }
            int timeout = -1;
            const auto until = [&](std::chrono::steady_clock::time_point end) {
                const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - now).count();
                const int ms = static_cast<int>(std::max<std::chrono::milliseconds::rep>(0, left));
                timeout = timeout < 0 ? ms : std::min(timeout, ms);
            };
            if (holding())
                until(holdEnds);
            if (watching())
                until(watchEnds);
            pollfd fds[3] = {{fd, POLLIN, 0}, {wakeFd, POLLIN, 0}, {releaseFd, POLLIN, 0}};
            const int ready = ::poll(fds, 3, timeout);
            if (ready < 0 && errno != EINTR) {
                qCWarning(lcTap) << "waiting for X events failed:" << strerror(errno);
                return;
            }
            if (fds[1].revents) {
                release(); // what the user typed is not lost with the tap
                return;
            }
            if (fds[0].revents & (POLLERR | POLLHUP | POLLNVAL)) {
                qCWarning(lcTap) << "the X connection hung up";
                return;
            }
            if (fds[2].revents) {
                uint64_t count = 0;
                [[maybe_unused]] const auto read = ::read(releaseFd, &count, sizeof(count));
                handleRequests();
            } else if (ready == 0 && holding() && std::chrono::steady_clock::now() >= holdEnds) {
                qCDebug(lcTap) << "a hold nobody released ended by itself";
                release();
            }
        }
    }

    void runThread()
    {
        run();
        alive.store(false);
        if (!stopping.load() && ended)
            ended();
    }
};

X11KeyboardTap::X11KeyboardTap() = default;

X11KeyboardTap::~X11KeyboardTap()
{
    stop();
}

bool X11KeyboardTap::start(Handler handler, EndHandler ended)
{
    if (isRunning())
        return true;
    // A session whose thread ended by itself is taken down before a new one starts.
    stop();
    auto session = std::make_unique<Session>();
    if (!session->open()) {
        qCDebug(lcTap) << "no X display with XInput 2.1 and XKB";
        return false;
    }
    session->handler = std::move(handler);
    session->ended = std::move(ended);
    session->enabled = &m_enabled;
    Session* raw = session.get();
    session->thread = std::thread([raw] { raw->runThread(); });
    m_session = std::move(session);
    return true;
}

void X11KeyboardTap::stop()
{
    if (!m_session)
        return;
    m_session->stopping.store(true);
    const uint64_t one = 1;
    [[maybe_unused]] const auto written = ::write(m_session->wakeFd, &one, sizeof(one));
    if (m_session->thread.joinable())
        m_session->thread.join();
    m_session.reset();
}

KeyboardTap::SlippedKeys X11KeyboardTap::holdKeys()
{
    return m_session ? m_session->hold(true) : SlippedKeys{};
}

void X11KeyboardTap::releaseHeldKeys()
{
    request(Session::All);
}

void X11KeyboardTap::releaseHeldKeysBeforeShortcut()
{
    request(Session::BeforeShortcut);
}

void X11KeyboardTap::setHeldKeysAside()
{
    request(Session::SetAside);
}

void X11KeyboardTap::request(unsigned kind)
{
    if (!m_session)
        return;
    m_session->requests.fetch_or(kind);
    const uint64_t one = 1;
    [[maybe_unused]] const auto written = ::write(m_session->releaseFd, &one, sizeof(one));
}

bool X11KeyboardTap::isRunning() const
{
    return m_session && m_session->alive.load();
}

} // namespace quillmark
