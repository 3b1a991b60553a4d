#pragma once

#include "Platform/KeyRepeatTracker.h"
#include "Platform/KeyboardTap.h"
#include "Platform/linux/HeldKeyReplay.h"

#include <xcb/xcb.h>
#include <xcb/xinput.h>
#include <xkbcommon/xkbcommon.h>

#include <array>
#include <cstdint>
#include <unordered_map>
#include <vector>

typedef struct _XDisplay Display;
struct xkb_compose_table;
struct xkb_compose_state;
struct xcb_xkb_state_notify_event_t;

namespace quillmark {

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

// What the reader knows of one physical (or test) keyboard: its autorepeat and the key it repeats.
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

// Raw key events as the key-downs they type. Key codes become text with xkbcommon, whose keymap and
// core state follow the server's (layout changes and remapped keys are picked up), and dead keys
// and compose sequences through xkb_compose, so that a composed result arrives whole. The other
// master keyboards (a second keyboard of its own, as tests use) have modifiers that are not the
// core keyboard's, so their state follows their raw key events. Each source keyboard's autorepeat
// is followed too. On the tap's connection and thread.
class X11KeyReader {
public:
    X11KeyReader() = default;
    ~X11KeyReader();
    X11KeyReader(const X11KeyReader&) = delete;
    X11KeyReader& operator=(const X11KeyReader&) = delete;

    // Loads the core keyboard's keymap and the locale's compose table; false when it cannot.
    bool open(Display* display, xcb_connection_t* xcb);

    int coreKeyboard() const { return m_coreKeyboard; }
    // A keyboard's autorepeat, read once and again after the server says it changed.
    SourceKeyboard& source(int id);
    // A key went down: answers the repeats of the key held before it, up to now.
    KeyRepeatTracker::Repeats repeatsBefore(SourceKeyboard& keyboard, const xcb_input_raw_key_press_event_t& raw);
    // What a key press types, its master's modifiers following it; what the keyboard's repeats of
    // it type is kept when the key repeats.
    KeyDownEvent pressed(SourceKeyboard& keyboard, const xcb_input_raw_key_press_event_t& raw);
    // A key went up: its master's modifiers follow. Answers the repeats of it, if it repeated.
    KeyRepeatTracker::Repeats released(SourceKeyboard& keyboard, const xcb_input_raw_key_press_event_t& raw);

    // The server's news: the core keyboard's state, a keyboard's controls, a new keymap (of a new
    // core keyboard, too), devices that came or went.
    void coreStateChanged(const xcb_xkb_state_notify_event_t& notify);
    void controlsChanged(int device);
    bool keymapChanged(bool newKeyboard);
    void devicesChanged();

    // A key a hold caught and posts again: its master's modifiers follow what it typed.
    void follow(const HeldKey& key);
    // A copy of a master's state, for working out what keys typed in it; the caller unrefs it.
    xkb_state* copyOfState(int master);
    // What a key types in that state, worked out on its first use in it.
    const KeyText& keyText(xkb_state* state, xkb_keycode_t keycode);

    // Locks (Caps Lock, Num Lock) are no modifier keys here: they are posted as the keys they are.
    bool isModifierKey(unsigned keycode) const;
    // Real modifiers of a shortcut: Control, and whatever carries Alt and Super.
    xkb_mod_mask_t shortcutMask() const;
    xkb_mod_mask_t optionMask() const { return m_optionMask; }
    xkb_mod_mask_t commandMask() const { return m_commandMask; }
    bool isShortcut(const HeldKey& key) const;
    ReplayKeymap replayKeyboard() const;

private:
    bool loadKeymap();
    xkb_state* stateOf(int master);
    // Another master's key went up or down: its state follows, and so does the list of its keys
    // down, from which a state under another keymap is made.
    void updateMaster(int master, xkb_keycode_t keycode, xkb_key_direction direction);
    void computeModifierRoles();
    quint64 flags(xkb_mod_mask_t mods) const;

    Display* m_display = nullptr;
    xcb_connection_t* m_xcb = nullptr;
    int32_t m_coreKeyboard = -1;
    xkb_context* m_context = nullptr;
    xkb_keymap* m_keymap = nullptr;
    xkb_state* m_state = nullptr; // the core keyboard's, kept by the server's state notifications
    std::unordered_map<int, xkb_state*> m_masterStates;
    std::unordered_map<int, std::vector<xkb_keycode_t>> m_masterKeysDown;
    std::unordered_map<int, SourceKeyboard> m_sources;
    xkb_compose_table* m_composeTable = nullptr;
    xkb_compose_state* m_compose = nullptr;
    // No sequence under way in `m_compose`.
    bool m_composeIdle = true;
    // Asked whether a keysym starts a sequence, so that most keys need no compose step at all.
    xkb_compose_state* m_composeProbe = nullptr;
    // By X key code (8 to 255; a key beyond that is worked out each time in `m_otherKeyText`).
    std::array<KeyText, 256> m_keyTexts;
    KeyText m_otherKeyText;
    // Mod1 and Mod4 until the keymap says otherwise.
    xkb_mod_mask_t m_optionMask = 1u << 3;
    xkb_mod_mask_t m_commandMask = 1u << 6;
    // The first key of each real modifier (Shift, Lock, Control, Mod1..Mod5), for posting.
    std::array<unsigned, 8> m_modifierKeys{};
};

} // namespace quillmark
