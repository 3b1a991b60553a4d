#include "Platform/linux/HeldKeyReplay.h"

#include <X11/X.h>

#include <algorithm>

namespace quillmark {

PacedBatch HeldKeyReplay::batchOf(const std::vector<HeldKey>& keys, unsigned coreModifiers, const ReplayKeymap& keyboard)
{
    // Shift, Control, Mod1 to Mod5; Lock is a lock, posted as the key it is.
    constexpr unsigned kPosted = ShiftMask | ControlMask | Mod1Mask | Mod2Mask | Mod3Mask | Mod4Mask | Mod5Mask;
    PacedBatch batch;
    batch.typedAlready = true;
    unsigned current = coreModifiers & kPosted;
    unsigned ours = 0;
    const auto setModifiers = [&](unsigned wanted) {
        for (unsigned bit = 0; bit < 8; ++bit) {
            const unsigned mask = 1u << bit;
            const unsigned key = keyboard.modifierKeys[bit];
            if (!(kPosted & mask) || key == 0 || (mask & Mod2Mask))
                continue; // NumLock lives on Mod2 and is a lock too
            if ((wanted & mask) && !(current & mask)) {
                batch.add(key, true);
                current |= mask;
                ours |= mask;
            } else if (!(wanted & mask) && (ours & mask)) {
                batch.add(key, false);
                current &= ~mask;
                ours &= ~mask;
            }
        }
    };
    std::vector<unsigned> down;
    const HeldKey* previous = nullptr;
    for (const HeldKey& key : keys) {
        if (keyboard.isModifierKey(key.keycode))
            continue;
        if (key.press) {
            std::chrono::milliseconds gap{0};
            if (previous && keyboard.isShortcut(*previous))
                gap = std::min(std::chrono::milliseconds{key.time - previous->time}, kGapAfterShortcut);
            previous = &key;
            batch.beginStroke(gap);
            setModifiers(key.modifiers & kPosted);
            batch.add(key.keycode, true);
            if (std::find(down.begin(), down.end(), key.keycode) == down.end())
                down.push_back(key.keycode);
        } else if (auto it = std::find(down.begin(), down.end(), key.keycode); it != down.end()) {
            batch.add(key.keycode, false);
            down.erase(it);
        }
    }
    // A key still held by the user is not left down on the XTEST keyboard (it would repeat
    // there); the keyboard sends its release when the user lets go.
    for (unsigned keycode : down)
        batch.add(keycode, false);
    setModifiers(0);
    return batch;
}

} // namespace quillmark
