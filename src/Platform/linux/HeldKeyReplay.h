#pragma once

#include "Platform/linux/PacedKeySender.h"

#include <QtGlobal>

#include <array>
#include <chrono>
#include <functional>
#include <vector>

namespace quillmark {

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

// What a keyboard's keys are, as the replay needs to know them.
struct ReplayKeymap {
    // The first key of each real modifier (Shift, Lock, Control, Mod1 to Mod5); 0 for none.
    std::array<unsigned, 8> modifierKeys{};
    std::function<bool(unsigned keycode)> isModifierKey;
    // A key typed as a shortcut: with Control, Alt or Super, or Shift+Insert (a paste too).
    std::function<bool(const HeldKey&)> isShortcut;
};

// The keys a hold caught, as the batch that types them again through the core XTEST keyboard.
// Modifier keys are not posted themselves: before each key the modifiers it was typed with are
// brought about, since one held from before the hold may not be in the core keyboard's state any
// more, and a key typed on another master (as tests type) has modifiers the core keyboard never
// had. Locks (Caps Lock, Num Lock) are posted as the keys they are.
struct HeldKeyReplay {
    // `coreModifiers`: the core keyboard's modifiers (depressed and latched) as the replay begins.
    static PacedBatch batchOf(const std::vector<HeldKey>& keys, unsigned coreModifiers, const ReplayKeymap& keyboard);

    // What a shortcut does may take its time (a paste fetches the clipboard, and GTK inserts what
    // it fetched when it arrives): the key after it keeps the gap it was typed with, up to this.
    static constexpr std::chrono::milliseconds kGapAfterShortcut{250};
};

} // namespace quillmark
