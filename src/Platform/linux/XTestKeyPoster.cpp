#include "Platform/linux/XTestKeyPoster.h"

#include "Foundation/Logging.h"
#include "Platform/KeyCodes.h"
#include "Platform/linux/PacedKeySender.h"
#include "Platform/linux/ModifierKeysyms.h"
#include "Platform/linux/X11KeyboardDevices.h"

#include <QTimer>

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/XInput.h>
#include <X11/extensions/XInput2.h>
#include <X11/keysym.h>

// X.h names an event type KeyPress; the key poster has a type of that name.
#undef KeyPress

#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <utility>
#include <optional>
#include <vector>

using XKeyCode = ::KeyCode;

QUILLMARK_LOGGING_CATEGORY(lcKeyPoster, "quillmark.keyposter")

namespace quillmark {

namespace {

// Evdev code of the key that carries V on a US layout, plus the X offset of 8.
constexpr XKeyCode kUsVKeycode = 55;

class Keymap {
public:
    explicit Keymap(Display* display) : m_display(display)
    {
        XkbStateRec state{};
        if (XkbGetState(display, XkbUseCoreKbd, &state) == Success)
            m_group = state.group;
        XDisplayKeycodes(display, &m_min, &m_max);
    }

    // The key typing `sym` at the first level of the current group, else `otherwise`, else the
    // key typing it in any group.
    XKeyCode find(KeySym sym, std::optional<XKeyCode> otherwise = std::nullopt) const
    {
        for (int code = m_min; code <= m_max; ++code) {
            if (XkbKeycodeToKeysym(m_display, static_cast<XKeyCode>(code), m_group, 0) == sym)
                return static_cast<XKeyCode>(code);
        }
        return otherwise ? *otherwise : XKeysymToKeycode(m_display, sym);
    }

    XKeyCode keyFor(quint16 code) const
    {
        switch (code) {
        case KeyCode::Delete: return find(XK_BackSpace);
        case KeyCode::LeftArrow: return find(XK_Left);
        case KeyCode::RightArrow: return find(XK_Right);
        case KeyCode::UpArrow: return find(XK_Up);
        case KeyCode::DownArrow: return find(XK_Down);
        case KeyCode::Return: return find(XK_Return);
        case KeyCode::Tab: return find(XK_Tab);
        case KeyCode::Escape: return find(XK_Escape);
        case KeyCode::Insert: return find(XK_Insert);
        // A layout with no v in its group pastes with the key where a US layout has it.
        case KeyCode::V: return find(XK_v, kUsVKeycode);
        default: return 0;
        }
    }

    // Command is the shortcut key: Control on this platform.
    std::vector<XKeyCode> modifiersFor(quint64 flags) const
    {
        std::vector<XKeyCode> keys;
        if (flags & (KeyFlag::Command | KeyFlag::Control))
            keys.push_back(find(XK_Control_L));
        if (flags & KeyFlag::Shift)
            keys.push_back(find(XK_Shift_L));
        if (flags & KeyFlag::Option)
            keys.push_back(find(XK_Alt_L));
        return keys;
    }

    // Modifier keys that are down now.
    std::vector<XKeyCode> heldModifiers() const
    {
        char keys[32] = {};
        XQueryKeymap(m_display, keys);
        std::vector<XKeyCode> held;
        for (int code = m_min; code <= m_max; ++code) {
            if (!(keys[code / 8] & (1 << (code % 8))))
                continue;
            const KeySym sym = XkbKeycodeToKeysym(m_display, static_cast<XKeyCode>(code), 0, 0);
            if (isModifierKeysym(sym))
                held.push_back(static_cast<XKeyCode>(code));
        }
        return held;
    }

    // The key and level (0, or 1 with Shift) typing `sym` in the current group.
    std::optional<std::pair<XKeyCode, int>> typing(KeySym sym) const
    {
        for (int level = 0; level < 2; ++level) {
            for (int code = m_min; code <= m_max; ++code) {
                if (XkbKeycodeToKeysym(m_display, static_cast<XKeyCode>(code), m_group, level) == sym)
                    return std::pair{static_cast<XKeyCode>(code), level};
            }
        }
        return std::nullopt;
    }

    // Keys the layout gives no symbol at all, as the server has the keymap now (a round trip).
    std::vector<XKeyCode> unusedKeys() const
    {
        std::vector<XKeyCode> unused;
        int perKey = 0;
        KeySym* syms = XGetKeyboardMapping(m_display, static_cast<XKeyCode>(m_min), m_max - m_min + 1, &perKey);
        if (!syms)
            return unused;
        for (int code = m_min; code <= m_max; ++code) {
            const KeySym* own = syms + static_cast<std::ptrdiff_t>(code - m_min) * perKey;
            if (std::all_of(own, own + perKey, [](KeySym sym) { return sym == NoSymbol; }))
                unused.push_back(static_cast<XKeyCode>(code));
        }
        XFree(syms);
        return unused;
    }

    int group() const { return m_group; }

private:
    Display* m_display;
    int m_group = 0;
    int m_min = 8;
    int m_max = 255;
};

// The keysym that types a code point: Latin-1 is its own, the rest is the Unicode range's.
KeySym keysymFor(char32_t codePoint)
{
    if (codePoint == U'\n' || codePoint == U'\r')
        return XK_Return;
    if (codePoint == U'\t')
        return XK_Tab;
    if ((codePoint >= 0x20 && codePoint <= 0x7E) || (codePoint >= 0xA0 && codePoint <= 0xFF))
        return codePoint;
    return 0x01000000 | codePoint;
}

// Gives a key a symbol on both of its first levels, whatever Shift does; NoSymbol takes it away.
void mapKey(Display* display, XKeyCode key, KeySym sym)
{
    KeySym both[2] = {sym, sym};
    XChangeKeyboardMapping(display, key, 2, both, 1);
}

// The keyboards of the core master and the keys each has down, as the server has them now. A
// floating keyboard counts too: a hold of ours floats the keyboards it grabs.
class CoreKeyboards {
public:
    explicit CoreKeyboards(Display* display)
    {
        int pointer = 0;
        if (!XIGetClientPointer(display, None, &pointer)) {
            m_unread = true;
            return;
        }
        int count = 0;
        XIDeviceInfo* info = XIQueryDevice(display, XIAllDevices, &count);
        int master = 0;
        for (int i = 0; i < count; ++i) {
            if (info[i].deviceid == pointer)
                master = info[i].attachment;
        }
        m_xtest = xtestKeyboardOf(info, count, master);
        for (int i = 0; i < count; ++i) {
            const XIDeviceInfo& device = info[i];
            const bool keyboard = (device.use == XISlaveKeyboard && device.attachment == master)
                || (device.use == XIFloatingSlave && std::any_of(device.classes, device.classes + device.num_classes,
                                                                 [](const XIAnyClassInfo* c) { return c->type == XIKeyClass; }));
            if (!keyboard || !device.enabled)
                continue;
            if (const std::optional<KeyBits> keys = keysDownOn(display, device.deviceid))
                m_keyboards.push_back({device.deviceid, *keys});
            else
                m_unread = true;
        }
        XIFreeDeviceInfo(info);
    }

    // The keyboards holding `key` down. The core XTEST keyboard counts only when no other does:
    // beside another, its press is ours, pressed again for that one after a batch.
    std::vector<int> holding(XKeyCode key) const
    {
        std::vector<int> holders;
        bool ours = false;
        for (const auto& [device, keys] : m_keyboards) {
            if (!isDown(keys, key))
                continue;
            if (device == m_xtest)
                ours = true;
            else
                holders.push_back(device);
        }
        if (holders.empty() && ours)
            holders.push_back(m_xtest);
        return holders;
    }
    int xtest() const { return m_xtest; }
    // Some keyboard's keys could not be read.
    bool unread() const { return m_unread; }

private:
    int m_xtest = -1;
    bool m_unread = false;
    std::vector<std::pair<int, KeyBits>> m_keyboards;
};

// How many releases of `key` through the core XTEST keyboard the batch has.
int releasesOf(const PacedBatch& batch, XKeyCode key)
{
    const auto count = [key](const std::vector<FakeKeyEvent>& events) {
        return static_cast<int>(std::count_if(events.begin(), events.end(), [key](const FakeKeyEvent& event) {
            return event.keycode == key && !event.down && event.device == FakeKeyEvent::kCoreKeyboard;
        }));
    };
    int releases = count(batch.lead);
    for (const PacedBatch::Stroke& stroke : batch.strokes)
        releases += count(stroke.events);
    return releases;
}

// The modifiers the user holds are let go before the strokes and pressed again after it, so the
// target sees exactly the strokes' own. The user may let go of one before it is pressed again
// (the strokes are paced), or after, and the press of ours would stay, on the master (a Control on
// every later key) or on the XTEST keyboard (which then drops our next press of it): the sender
// lets go of it once the user lets go of theirs. A modifier that no keyboard holds is a press of
// ours nobody let go of: it is let go, and not pressed again (unless a keyboard could not be read).
PacedBatch aroundHeldModifiers(Display* display, const Keymap& keymap, PacedKeySender& sender,
                               const std::function<void()>& keyStatesRead, const std::function<void(PacedBatch&)>& strokes)
{
    PacedBatch batch;
    const std::vector<XKeyCode> held = keymap.heldModifiers();
    for (XKeyCode code : held)
        batch.add(code, false);
    strokes(batch);
    if (held.empty())
        return batch;
    // A release the tap tells between reading the key states and standing in for the key would
    // find nothing to let go of, and our press would stay: one told since this is the user's, let
    // go meanwhile. The core XTEST keyboard's releases may be ours, of a batch before, and are not
    // told apart so.
    const std::uint64_t releasesBefore = sender.releasesSoFar();
    const CoreKeyboards keyboards(display);
    if (keyStatesRead)
        keyStatesRead();
    for (XKeyCode code : held) {
        const std::vector<int> holders = keyboards.holding(code);
        if (holders.empty() && !keyboards.unread())
            continue;
        const FakeKeyEvent release{code, false, FakeKeyEvent::kCoreKeyboard};
        bool stillHeld = holders.empty();
        for (const int device : holders) {
            const bool ours = device == keyboards.xtest();
            stillHeld = sender.standInForUser(device, code, release, ours ? releasesOf(batch, code) : 0,
                                              ours ? std::nullopt : std::optional(releasesBefore))
                || stillHeld;
        }
        if (stillHeld)
            batch.add(code, true);
    }
    return batch;
}

} // namespace

void XTestKeyPoster::handBackBorrowedKeys(Display* display)
{
    // Asked for on the sender's connection, so the server changes them only after it has handled
    // the presses that typed with them.
    for (const unsigned key : std::exchange(m_borrowedKeys, {}))
        mapKey(display, static_cast<XKeyCode>(key), NoSymbol);
}

void XTestKeyPoster::handBackNow()
{
    if (m_borrowedKeys.empty())
        return;
    m_sender.send([this](Display* dpy) {
        if (dpy) {
            handBackBorrowedKeys(dpy);
            XFlush(dpy);
        }
        return PacedBatch{};
    });
}

XTestKeyPoster::~XTestKeyPoster()
{
    handBackNow();
    m_sender.waitUntilSent();
}

void XTestKeyPoster::postText(const QString& text)
{
    if (text.isEmpty())
        return;
    m_sender.send([this, &text](Display* dpy) {
        if (!dpy)
            return PacedBatch{};
        handBackBorrowedKeys(dpy);
        const Keymap keymap(dpy);
        return aroundHeldModifiers(dpy, keymap, m_sender, m_keyStatesRead, [&](PacedBatch& batch) {
            const XKeyCode shift = keymap.find(XK_Shift_L);
            std::vector<XKeyCode> unused;
            bool unusedRead = false;
            std::map<KeySym, XKeyCode> lent;
            for (const char32_t codePoint : text.toUcs4()) {
                const KeySym sym = keysymFor(codePoint);
                XKeyCode key = 0;
                bool shifted = false;
                if (const auto found = keymap.typing(sym)) {
                    key = found->first;
                    shifted = found->second == 1;
                } else if (const auto it = lent.find(sym); it != lent.end()) {
                    key = it->second;
                } else {
                    if (!std::exchange(unusedRead, true))
                        unused = keymap.unusedKeys();
                    if (unused.empty()) {
                        qCWarning(lcKeyPoster) << "no key is left to type" << Qt::hex << static_cast<quint32>(codePoint) << "with";
                        continue;
                    }
                    key = unused.back();
                    unused.pop_back();
                    mapKey(dpy, key, sym);
                    lent.emplace(sym, key);
                    m_borrowedKeys.push_back(key);
                }
                batch.beginStroke();
                if (shifted)
                    batch.add(shift, true);
                batch.add(key, true);
                batch.add(key, false);
                if (shifted)
                    batch.add(shift, false);
            }
        });
    });
    if (m_borrowedKeys.empty())
        return;
    // Keys lent again by a later text wait for that text's time.
    const quint64 lending = ++m_lendings;
    QTimer::singleShot(m_sender.busyFor() + kLentKeysKept, &m_timers, [this, lending] {
        if (lending == m_lendings)
            handBackNow();
    });
}

XTestKeyPoster::XTestKeyPoster(PacedKeySender& sender, std::function<void()> keyStatesRead)
    : m_sender(sender), m_keyStatesRead(std::move(keyStatesRead))
{
}

std::chrono::milliseconds XTestKeyPoster::busyFor() const
{
    return m_sender.busyFor();
}

void XTestKeyPoster::waitUntilPosted()
{
    m_sender.waitUntilSent();
}

void XTestKeyPoster::post(const std::vector<KeyPress>& presses)
{
    postIf(presses, {});
}

bool XTestKeyPoster::postIf(const std::vector<KeyPress>& presses, const std::function<bool()>& stillWanted)
{
    if (presses.empty())
        return true;
    return m_sender.send([this, &presses](Display* dpy) {
        if (!dpy)
            return PacedBatch{};
        handBackBorrowedKeys(dpy);
        const Keymap keymap(dpy);
        return aroundHeldModifiers(dpy, keymap, m_sender, m_keyStatesRead, [&](PacedBatch& batch) {
            for (const KeyPress& press : presses) {
                const XKeyCode key = keymap.keyFor(press.keyCode);
                if (key == 0) {
                    qCDebug(lcKeyPoster) << "no key for code" << press.keyCode;
                    continue;
                }
                batch.beginStroke();
                const std::vector<XKeyCode> modifiers = keymap.modifiersFor(press.flags);
                for (XKeyCode m : modifiers)
                    batch.add(m, true);
                batch.add(key, true);
                batch.add(key, false);
                for (auto it = modifiers.rbegin(); it != modifiers.rend(); ++it)
                    batch.add(*it, false);
            }
        });
    }, stillWanted);
}

} // namespace quillmark
