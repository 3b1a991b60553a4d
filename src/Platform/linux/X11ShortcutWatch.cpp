#include "Platform/linux/X11ShortcutWatch.h"

#include "Foundation/Logging.h"
#include "Platform/KeyboardTap.h"
#include "Platform/linux/X11KeyReader.h"
#include "Platform/linux/X11KeyboardDevices.h"

#include <X11/Xlib.h>
#include <X11/keysym.h>

QUILLMARK_LOGGING_CATEGORY(lcShortcutWatch, "quillmark.tap.watch")

namespace quillmark {

X11ShortcutWatch::X11ShortcutWatch(Display* display, const X11KeyReader& keys, int coreXTestKeyboard)
    : m_display(display), m_keys(keys), m_coreXTestKeyboard(coreXTestKeyboard)
{
}

namespace {

// The modifier states a shortcut is typed in: Control, Alt or Super, alone or together, with Shift
// or not, each also with Caps Lock and Num Lock on; and Shift alone for Shift+Insert.
std::vector<XIGrabModifiers> shortcutModifiers(const X11KeyReader& keys, bool shiftInsert)
{
    std::vector<unsigned> bases;
    if (shiftInsert) {
        bases.push_back(ShiftMask);
    } else {
        const unsigned held[] = {ControlMask, keys.optionMask(), keys.commandMask()};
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

} // namespace

void X11ShortcutWatch::begin(const KeyboardMasters& held)
{
    if (watching())
        return;
    const Window root = DefaultRootWindow(m_display);
    unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {};
    XISetMask(bits, XI_KeyPress);
    XISetMask(bits, XI_KeyRelease);
    std::vector<XIGrabModifiers> any = shortcutModifiers(m_keys, false);
    std::vector<XIGrabModifiers> shifted = shortcutModifiers(m_keys, true);
    const int insert = XKeysymToKeycode(m_display, XK_Insert);
    int count = 0;
    XIDeviceInfo* info = XIQueryDevice(m_display, XIAllDevices, &count);
    m_lastWatched = {};
    for (int i = 0; i < count; ++i) {
        const XIDeviceInfo& device = info[i];
        // The watch begins while the hold still floats the keyboards it grabbed.
        const int master = holdableKeyboardMaster(device, held, m_coreXTestKeyboard);
        if (master == 0)
            continue;
        XIEventMask mask{device.deviceid, static_cast<int>(sizeof(bits)), bits};
        // Synchronous: the keyboard is frozen from the key that began the grab until the hold takes
        // it (which thaws it), and what it typed meanwhile then comes to the hold, in order.
        const int refused = XIGrabKeycode(m_display, device.deviceid, XIAnyKeycode, root, XIGrabModeSync, XIGrabModeAsync,
                                          False, &mask, static_cast<int>(any.size()), any.data());
        qCDebug(lcShortcutWatch) << "watching" << device.name << "for shortcuts;" << refused << "of" << any.size() << "refused";
        if (insert != 0)
            XIGrabKeycode(m_display, device.deviceid, insert, root, XIGrabModeSync, XIGrabModeAsync, False, &mask,
                          static_cast<int>(shifted.size()), shifted.data());
        m_keyboards.add(device.deviceid, master);
        m_lastWatched.add(device.deviceid, master);
    }
    XIFreeDeviceInfo(info);
    m_ends = std::chrono::steady_clock::now() + std::chrono::milliseconds(KeyboardTap::kShortcutWatchLimitMs);
}

void X11ShortcutWatch::end()
{
    if (!watching())
        return;
    const Window root = DefaultRootWindow(m_display);
    std::vector<XIGrabModifiers> any = shortcutModifiers(m_keys, false);
    std::vector<XIGrabModifiers> shifted = shortcutModifiers(m_keys, true);
    const int insert = XKeysymToKeycode(m_display, XK_Insert);
    const KeyboardMasters watched = m_keyboards.take();
    for (const auto& [device, master] : watched.list()) {
        XIUngrabKeycode(m_display, device, XIAnyKeycode, root, static_cast<int>(any.size()), any.data());
        if (insert != 0)
            XIUngrabKeycode(m_display, device, insert, root, static_cast<int>(shifted.size()), shifted.data());
    }
    XFlush(m_display);
}

} // namespace quillmark

