#include "Platform/linux/X11KeyReader.h"

#include "Platform/KeyCodes.h"
#include "Platform/linux/ModifierKeysyms.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>
// XCB's XKB header names a field "explicit", a keyword in C++.
#define explicit explicit_
#include <xcb/xkb.h>
#undef explicit
#include <xkbcommon/xkbcommon-compose.h>
#include <xkbcommon/xkbcommon-x11.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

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

// A state of `keymap` with the modifiers and locked group of `from`.
xkb_state* stateLike(xkb_keymap* keymap, xkb_state* from)
{
    xkb_state* state = xkb_state_new(keymap);
    xkb_state_update_mask(state, xkb_state_serialize_mods(from, XKB_STATE_MODS_DEPRESSED),
                          xkb_state_serialize_mods(from, XKB_STATE_MODS_LATCHED),
                          xkb_state_serialize_mods(from, XKB_STATE_MODS_LOCKED), 0, 0,
                          xkb_state_serialize_layout(from, XKB_STATE_LAYOUT_LOCKED));
    return state;
}

// The virtual key code of an X keysym.
quint16 keyCodeForKeysym(xkb_keysym_t keysym)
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

} // namespace

X11KeyReader::~X11KeyReader()
{
    for (auto& [id, masterState] : m_masterStates)
        xkb_state_unref(masterState);
    if (m_compose)
        xkb_compose_state_unref(m_compose);
    if (m_composeProbe)
        xkb_compose_state_unref(m_composeProbe);
    if (m_composeTable)
        xkb_compose_table_unref(m_composeTable);
    if (m_state)
        xkb_state_unref(m_state);
    if (m_keymap)
        xkb_keymap_unref(m_keymap);
    if (m_context)
        xkb_context_unref(m_context);
}

bool X11KeyReader::open(Display* display, xcb_connection_t* xcb)
{
    m_display = display;
    m_xcb = xcb;
    if (!xkb_x11_setup_xkb_extension(xcb, XKB_X11_MIN_MAJOR_XKB_VERSION, XKB_X11_MIN_MINOR_XKB_VERSION,
                                     XKB_X11_SETUP_XKB_EXTENSION_NO_FLAGS, nullptr, nullptr, nullptr, nullptr))
        return false;
    m_coreKeyboard = xkb_x11_get_core_keyboard_device_id(xcb);
    m_context = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
    if (m_coreKeyboard < 0 || !m_context || !loadKeymap())
        return false;
    m_composeTable = xkb_compose_table_new_from_locale(m_context, composeLocale(), XKB_COMPOSE_COMPILE_NO_FLAGS);
    if (!m_composeTable)
        m_composeTable = xkb_compose_table_new_from_locale(m_context, "C", XKB_COMPOSE_COMPILE_NO_FLAGS);
    if (m_composeTable) {
        m_compose = xkb_compose_state_new(m_composeTable, XKB_COMPOSE_STATE_NO_FLAGS);
        m_composeProbe = xkb_compose_state_new(m_composeTable, XKB_COMPOSE_STATE_NO_FLAGS);
    }
    return true;
}

bool X11KeyReader::loadKeymap()
{
    xkb_keymap* newKeymap = xkb_x11_keymap_new_from_device(m_context, m_xcb, m_coreKeyboard, XKB_KEYMAP_COMPILE_NO_FLAGS);
    if (!newKeymap)
        return false;
    xkb_state* newState = xkb_x11_state_new_from_device(newKeymap, m_xcb, m_coreKeyboard);
    if (!newState) {
        xkb_keymap_unref(newKeymap);
        return false;
    }
    if (m_state)
        xkb_state_unref(m_state);
    // The other masters keep their keys down and their locks under the new keymap. Their
    // modifiers are the keys' own: a modifier set as a mask would stay when its key goes up (the
    // core keyboard takes another keymap when our first key goes through it, while the user may
    // hold Shift on a keyboard of another master).
    for (auto& [id, masterState] : m_masterStates) {
        xkb_state* moved = xkb_state_new(newKeymap);
        for (const xkb_keycode_t keycode : m_masterKeysDown[id])
            xkb_state_update_key(moved, keycode, XKB_KEY_DOWN);
        xkb_state_update_mask(moved, xkb_state_serialize_mods(moved, XKB_STATE_MODS_DEPRESSED),
                              xkb_state_serialize_mods(moved, XKB_STATE_MODS_LATCHED),
                              xkb_state_serialize_mods(masterState, XKB_STATE_MODS_LOCKED),
                              xkb_state_serialize_layout(moved, XKB_STATE_LAYOUT_DEPRESSED),
                              xkb_state_serialize_layout(moved, XKB_STATE_LAYOUT_LATCHED),
                              xkb_state_serialize_layout(masterState, XKB_STATE_LAYOUT_LOCKED));
        xkb_state_unref(masterState);
        masterState = moved;
    }
    if (m_keymap)
        xkb_keymap_unref(m_keymap);
    m_keymap = newKeymap;
    m_state = newState;
    for (KeyText& key : m_keyTexts)
        key.valid = false;
    m_otherKeyText.valid = false;
    computeModifierRoles();
    return true;
}

xkb_state* X11KeyReader::stateOf(int master)
{
    if (master == m_coreKeyboard)
        return m_state;
    auto it = m_masterStates.find(master);
    if (it == m_masterStates.end())
        it = m_masterStates.emplace(master, xkb_state_new(m_keymap)).first;
    return it->second;
}

void X11KeyReader::updateMaster(int master, xkb_keycode_t keycode, xkb_key_direction direction)
{
    xkb_state_update_key(stateOf(master), keycode, direction);
    std::vector<xkb_keycode_t>& down = m_masterKeysDown[master];
    const auto it = std::find(down.begin(), down.end(), keycode);
    if (direction == XKB_KEY_DOWN && it == down.end())
        down.push_back(keycode);
    else if (direction == XKB_KEY_UP && it != down.end())
        down.erase(it);
}

xkb_state* X11KeyReader::copyOfState(int master)
{
    return stateLike(m_keymap, stateOf(master));
}

SourceKeyboard& X11KeyReader::source(int id)
{
    SourceKeyboard& keyboard = m_sources[id];
    if (keyboard.settingsRead)
        return keyboard;
    keyboard.settingsRead = true;
    if (XkbDescPtr desc = XkbAllocKeyboard()) {
        desc->device_spec = static_cast<unsigned short>(id);
        if (XkbGetControls(m_display, XkbRepeatKeysMask | XkbPerKeyRepeatMask | XkbControlsEnabledMask, desc) == Success
            && desc->ctrls) {
            keyboard.settings.enabled = desc->ctrls->enabled_ctrls & XkbRepeatKeysMask;
            keyboard.settings.delayMs = desc->ctrls->repeat_delay;
            keyboard.settings.intervalMs = desc->ctrls->repeat_interval;
            std::memcpy(keyboard.perKeyRepeat.data(), desc->ctrls->per_key_repeat, keyboard.perKeyRepeat.size());
        }
        XkbFreeKeyboard(desc, XkbAllComponentsMask, True);
    }
    XkbSelectEvents(m_display, static_cast<unsigned>(id), XkbControlsNotifyMask, XkbControlsNotifyMask);
    return keyboard;
}

// Which real modifiers carry Alt/Meta (Option) and Super/Hyper (Command) in this keymap.
void X11KeyReader::computeModifierRoles()
{
    XModifierKeymap* map = XGetModifierMapping(m_display);
    if (!map)
        return;
    xkb_mod_mask_t option = 0, command = 0;
    for (int mod = 0; mod < 8; ++mod)
        m_modifierKeys[static_cast<std::size_t>(mod)] = map->max_keypermod > 0 ? map->modifiermap[mod * map->max_keypermod] : 0;
    for (int mod = 3; mod < 8; ++mod) {
        for (int k = 0; k < map->max_keypermod; ++k) {
            const ::KeyCode code = map->modifiermap[mod * map->max_keypermod + k];
            if (code == 0)
                continue;
            // From the keymap just loaded: Xlib's own copy of it follows no change here.
            const xkb_keysym_t* syms = nullptr;
            const int count = xkb_keymap_key_get_syms_by_level(m_keymap, code, 0, 0, &syms);
            const xkb_keysym_t sym = count > 0 ? syms[0] : XKB_KEY_NoSymbol;
            if (sym == XK_Alt_L || sym == XK_Alt_R || sym == XK_Meta_L || sym == XK_Meta_R)
                option |= 1u << mod;
            if (sym == XK_Super_L || sym == XK_Super_R || sym == XK_Hyper_L || sym == XK_Hyper_R)
                command |= 1u << mod;
        }
    }
    XFreeModifiermap(map);
    m_optionMask = option ? option : kMod1Bit;
    m_commandMask = command ? command : kMod4Bit;
}

quint64 X11KeyReader::flags(xkb_mod_mask_t mods) const
{
    quint64 result = 0;
    if (mods & kShiftBit)
        result |= KeyFlag::Shift;
    if (mods & kLockBit)
        result |= KeyFlag::CapsLock;
    if (mods & kControlBit)
        result |= KeyFlag::Control;
    if (mods & m_optionMask)
        result |= KeyFlag::Option;
    if (mods & m_commandMask)
        result |= KeyFlag::Command;
    return result;
}

const KeyText& X11KeyReader::keyText(xkb_state* keyState, xkb_keycode_t keycode)
{
    const xkb_mod_mask_t mods = xkb_state_serialize_mods(keyState, XKB_STATE_MODS_EFFECTIVE);
    const xkb_layout_index_t layout = xkb_state_serialize_layout(keyState, XKB_STATE_LAYOUT_EFFECTIVE);
    KeyText& key = keycode < m_keyTexts.size() ? m_keyTexts[keycode] : m_otherKeyText;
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
    key.text = QString::fromUtf8(buffer);
    key.startsNoSequence = true;
    if (m_composeProbe) {
        xkb_compose_state_reset(m_composeProbe);
        key.startsNoSequence = xkb_compose_state_feed(m_composeProbe, key.sym) == XKB_COMPOSE_FEED_IGNORED
            || xkb_compose_state_get_status(m_composeProbe) == XKB_COMPOSE_NOTHING;
    }
    return key;
}

KeyRepeatTracker::Repeats X11KeyReader::repeatsBefore(SourceKeyboard& keyboard, const xcb_input_raw_key_press_event_t& raw)
{
    const auto keycode = static_cast<xkb_keycode_t>(raw.detail);
    return keyboard.tracker.pressed(keycode, static_cast<quint32>(raw.time), keyboard.repeats(keycode), keyboard.settings);
}

KeyDownEvent X11KeyReader::pressed(SourceKeyboard& keyboard, const xcb_input_raw_key_press_event_t& raw)
{
    const auto keycode = static_cast<xkb_keycode_t>(raw.detail);
    xkb_state* keyState = stateOf(raw.deviceid);
    const KeyText& key = keyText(keyState, keycode);
    KeyDownEvent event;
    event.keyCode = key.keyCode;
    event.flags = flags(key.mods);
    bool composed = false;
    if (m_compose && !(m_composeIdle && key.startsNoSequence)
        && xkb_compose_state_feed(m_compose, key.sym) == XKB_COMPOSE_FEED_ACCEPTED) {
        switch (xkb_compose_state_get_status(m_compose)) {
        case XKB_COMPOSE_COMPOSING:
            composed = true; // a dead key or a sequence under way types nothing yet
            m_composeIdle = false;
            break;
        case XKB_COMPOSE_COMPOSED: {
            char buffer[64] = {};
            xkb_compose_state_get_utf8(m_compose, buffer, sizeof(buffer));
            event.characters = QString::fromUtf8(buffer);
            xkb_compose_state_reset(m_compose);
            m_composeIdle = true;
            composed = true;
            break;
        }
        case XKB_COMPOSE_CANCELLED:
            xkb_compose_state_reset(m_compose);
            m_composeIdle = true;
            composed = true;
            break;
        case XKB_COMPOSE_NOTHING:
            m_composeIdle = true;
            break;
        }
    }
    if (!composed)
        event.characters = key.text;
    if (keyState != m_state)
        updateMaster(raw.deviceid, keycode, XKB_KEY_DOWN);
    if (keyboard.repeats(keycode)) {
        keyboard.repeatedEvent = event;
        keyboard.repeatsCountable = !composed;
    }
    return event;
}

KeyRepeatTracker::Repeats X11KeyReader::released(SourceKeyboard& keyboard, const xcb_input_raw_key_press_event_t& raw)
{
    const auto keycode = static_cast<xkb_keycode_t>(raw.detail);
    if (stateOf(raw.deviceid) != m_state)
        updateMaster(raw.deviceid, keycode, XKB_KEY_UP);
    return keyboard.tracker.released(keycode, static_cast<quint32>(raw.time), keyboard.settings);
}

void X11KeyReader::coreStateChanged(const xcb_xkb_state_notify_event_t& notify)
{
    xkb_state_update_mask(m_state, notify.baseMods, notify.latchedMods, notify.lockedMods,
                          static_cast<xkb_layout_index_t>(notify.baseGroup),
                          static_cast<xkb_layout_index_t>(notify.latchedGroup), notify.lockedGroup);
}

void X11KeyReader::controlsChanged(int device)
{
    // A change on the core keyboard reaches every keyboard attached to it.
    for (auto& [id, keyboard] : m_sources) {
        if (device == m_coreKeyboard || device == id)
            keyboard.settingsRead = false;
    }
}

bool X11KeyReader::keymapChanged(bool newKeyboard)
{
    if (newKeyboard)
        m_coreKeyboard = xkb_x11_get_core_keyboard_device_id(m_xcb);
    return loadKeymap();
}

void X11KeyReader::devicesChanged()
{
    // Devices came or went, and their ids may be reused.
    for (auto& [id, masterState] : m_masterStates)
        xkb_state_unref(masterState);
    m_masterStates.clear();
    m_masterKeysDown.clear();
    m_sources.clear();
}

void X11KeyReader::follow(const HeldKey& key)
{
    if (key.master != 0 && key.master != m_coreKeyboard)
        updateMaster(key.master, key.keycode, key.press ? XKB_KEY_DOWN : XKB_KEY_UP);
}

bool X11KeyReader::isModifierKey(unsigned keycode) const
{
    return isModifierKeysym(xkb_state_key_get_one_sym(m_state, keycode));
}

xkb_mod_mask_t X11KeyReader::shortcutMask() const
{
    return kControlBit | m_optionMask | m_commandMask;
}

bool X11KeyReader::isShortcut(const HeldKey& key) const
{
    if (!key.press || isModifierKey(key.keycode))
        return false;
    if (key.modifiers & shortcutMask())
        return true;
    return (key.modifiers & kShiftBit) && xkb_state_key_get_one_sym(m_state, key.keycode) == XKB_KEY_Insert;
}

ReplayKeymap X11KeyReader::replayKeyboard() const
{
    return {m_modifierKeys, [this](unsigned keycode) { return isModifierKey(keycode); },
            [this](const HeldKey& key) { return isShortcut(key); }};
}

} // namespace quillmark
