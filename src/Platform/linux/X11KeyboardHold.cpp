#include "Platform/linux/X11KeyboardHold.h"

#include "Foundation/Logging.h"
#include "Platform/linux/PacedKeySender.h"
#include "Platform/linux/X11EventQueue.h"
#include "Platform/linux/X11KeyReader.h"
#include "Platform/linux/X11KeyboardDevices.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/XInput.h>
#include <X11/extensions/XTest.h>

#include <algorithm>

QUILLMARK_LOGGING_CATEGORY(lcHold, "quillmark.tap.hold")

namespace quillmark {

X11KeyboardHold::X11KeyboardHold(Connection connection, X11KeyReader& keys, X11EventQueue& events, PacedKeySender& sender,
                                 std::function<void()> drain)
    : m_connection(connection), m_keys(keys), m_events(events), m_sender(sender), m_drain(std::move(drain)),
      m_watch(connection.display, keys, connection.coreXTestKeyboard)
{
}

// A key event through an XTEST keyboard, which hands it to its master as that master's other
// keyboards would; none when the master has no XTEST keyboard.
std::optional<FakeKeyEvent> X11KeyboardHold::eventThrough(int xtestKeyboard, unsigned keycode, bool press) const
{
    if (xtestKeyboard < 0)
        return std::nullopt;
    return FakeKeyEvent{keycode, press, xtestKeyboard == m_connection.coreXTestKeyboard ? FakeKeyEvent::kCoreKeyboard : xtestKeyboard};
}

// Through the paced sender, at once, and after everything it was sent before: a release or a
// modifier pressed for the user never lands between the expansion's presses still on their way.
void X11KeyboardHold::sendThrough(int xtestKeyboard, unsigned keycode, bool press)
{
    if (const std::optional<FakeKeyEvent> event = eventThrough(xtestKeyboard, keycode, press))
        sendAtOnce({*event});
}

void X11KeyboardHold::sendAtOnce(std::vector<FakeKeyEvent> events)
{
    if (events.empty())
        return;
    m_sender.send([&](Display*) { return PacedBatch::atOnce(std::move(events)); });
}

int X11KeyboardHold::xtestKeyboardOfMaster(int master) const
{
    const auto it = m_masterXTestKeyboards.find(master);
    return it == m_masterXTestKeyboards.end() ? -1 : it->second;
}

KeyboardTap::SlippedKeys X11KeyboardHold::hold(bool lookForSlips)
{
    if (!m_connection.canHold || holding())
        return {};
    qCDebug(lcHold) << "holding the keyboards";
    Display* display = m_connection.display;
    std::vector<std::pair<int, unsigned long>> grabbedAt;
    int count = 0;
    XIDeviceInfo* info = XIQueryDevice(display, XIAllDevices, &count);
    m_masterXTestKeyboards.clear();
    for (int i = 0; i < count; ++i) {
        if (info[i].use == XIMasterKeyboard)
            m_masterXTestKeyboards[info[i].deviceid] = xtestKeyboardOf(info, count, info[i].deviceid);
    }
    // The key that began the hold is let go at once: its release would come to the hold
    // alone, and until then its master would repeat it into the target. Its keyboard may be the
    // XTEST keyboard it goes through, so the server takes it before the grabs.
    if (m_pressing.first > 0) {
        sendThrough(xtestKeyboardOfMaster(m_pressing.first), m_pressing.second, false);
        m_sender.waitUntilSent();
    }
    unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {};
    XISetMask(bits, XI_KeyPress);
    XISetMask(bits, XI_KeyRelease);
    const Window root = DefaultRootWindow(display);
    for (int i = 0; i < count; ++i) {
        const XIDeviceInfo& device = info[i];
        // A keyboard whose shortcut grab began this hold floats for as long as it lasts.
        const int master = holdableKeyboardMaster(device, m_watch.lastWatched(), m_connection.coreXTestKeyboard);
        if (master == 0)
            continue;
        XIEventMask mask{device.deviceid, static_cast<int>(sizeof(bits)), bits};
        const unsigned long request = NextRequest(display);
        if (XIGrabDevice(display, device.deviceid, root, CurrentTime, None, XIGrabModeAsync, XIGrabModeAsync, False, &mask)
            == GrabSuccess) {
            m_held.add(device.deviceid, master);
            grabbedAt.emplace_back(device.deviceid, request);
        } else
            qCDebug(lcHold) << "keyboard" << device.name << "cannot be held";
    }
    XIFreeDeviceInfo(info);
    m_downInHold.clear();
    m_releaseRequested = false;
    m_holdEnds = std::chrono::steady_clock::now() + std::chrono::milliseconds(KeyboardTap::kHoldLimitMs);
    return lookForSlips ? takeSlippedKeys(grabbedAt) : KeyboardTap::SlippedKeys{};
}

// A key the server handled before its keyboard's grab went to the target. Its raw event was
// read while the grabs waited for their answers, and it is numbered before its grab's request.
KeyboardTap::SlippedKeys X11KeyboardHold::takeSlippedKeys(const std::vector<std::pair<int, unsigned long>>& grabbedAt)
{
    KeyboardTap::SlippedKeys slipped;
    std::vector<HeldKey> again;
    // The modifiers those keys were typed with: the master's, as the slipped keys left them.
    std::unordered_map<int, xkb_state*> typedWith;
    const auto stateFor = [&](int master) {
        auto it = typedWith.find(master);
        if (it == typedWith.end())
            it = typedWith.emplace(master, m_keys.copyOfState(master)).first;
        return it->second;
    };
    m_events.takeQueued([&](const xcb_generic_event_t& event) {
        if ((event.response_type & 0x7F) != XCB_GE_GENERIC)
            return;
        const auto& raw = reinterpret_cast<const xcb_input_raw_key_press_event_t&>(event);
        const bool press = raw.event_type == XCB_INPUT_RAW_KEY_PRESS;
        if (raw.extension != m_connection.xiOpcode || (!press && raw.event_type != XCB_INPUT_RAW_KEY_RELEASE))
            return;
        const auto grab = std::find_if(grabbedAt.begin(), grabbedAt.end(), [&](const auto& g) { return g.first == raw.sourceid; });
        // Sequence numbers wrap at 32 bits.
        if (grab == grabbedAt.end() || static_cast<int32_t>(event.full_sequence - static_cast<uint32_t>(grab->second)) >= 0)
            return;
        const auto keycode = static_cast<xkb_keycode_t>(raw.detail);
        xkb_state* keyState = stateFor(raw.deviceid);
        if (m_keys.isModifierKey(keycode) || !press) {
            xkb_state_update_key(keyState, keycode, press ? XKB_KEY_DOWN : XKB_KEY_UP);
            return;
        }
        const KeyText& key = m_keys.keyText(keyState, keycode);
        const bool shortcut = key.mods & m_keys.shortcutMask();
        const bool text = !key.text.isEmpty()
            && std::none_of(key.text.begin(), key.text.end(), [](QChar c) { return c.category() == QChar::Other_Control; });
        if (shortcut || !text) {
            slipped.irreversible = true;
            return;
        }
        slipped.text += key.text;
        const unsigned modifiers =
            xkb_state_serialize_mods(keyState, static_cast<xkb_state_component>(XKB_STATE_MODS_DEPRESSED | XKB_STATE_MODS_LATCHED)) & 0xFF;
        const int master = m_held.masterOf(raw.sourceid);
        again.push_back({keycode, true, modifiers, static_cast<quint32>(raw.time), raw.sourceid, master});
        again.push_back({keycode, false, modifiers, static_cast<quint32>(raw.time), raw.sourceid, master});
    });
    for (auto& [master, copy] : typedWith)
        xkb_state_unref(copy);
    if (slipped.irreversible) {
        qCDebug(lcHold) << "a key that types no text reached the target before the hold took";
        slipped.text.clear();
        return slipped;
    }
    if (!again.empty())
        qCDebug(lcHold) << "keys typed before the hold took:" << slipped.text;
    m_heldKeys.insert(m_heldKeys.begin(), again.begin(), again.end());
    return slipped;
}

// A key of a keyboard no hold of ours grabs comes through the watch's passive grab, but for the
// keys the last hold's grabs caught while their end was on its way.
bool X11KeyboardHold::caughtByTheWatch(const xcb_input_key_press_event_t& event) const
{
    if (isHeld(event.deviceid))
        return false;
    if (!m_holdWasJustReleased)
        return true;
    const auto ungrab = std::find_if(m_ungrabbedAt.begin(), m_ungrabbedAt.end(), [&](const auto& u) { return u.first == event.deviceid; });
    // An event is numbered with the last request the server had handled when it made it.
    return ungrab == m_ungrabbedAt.end() || static_cast<int32_t>(event.full_sequence - static_cast<uint32_t>(ungrab->second)) >= 0;
}

void X11KeyboardHold::keyArrived(const xcb_input_key_press_event_t& event)
{
    if (caughtByTheWatch(event)) {
        // Its keyboard is frozen until the hold takes it: the release and whatever was typed after
        // come to the hold then, behind it.
        if (event.event_type == XCB_INPUT_KEY_PRESS)
            m_caught.push_back({event.detail, true, event.mods.base | event.mods.latched, static_cast<quint32>(event.time),
                                event.deviceid, m_watch.lastWatched().masterOf(event.deviceid)});
        return;
    }
    int master = m_held.masterOf(event.deviceid);
    if (master == 0)
        master = m_released.masterOf(event.deviceid);
    const unsigned modifiers = event.mods.base | event.mods.latched;
    const unsigned keycode = event.detail;
    const bool press = event.event_type == XCB_INPUT_KEY_PRESS;
    m_heldKeys.push_back({keycode, press, modifiers, static_cast<quint32>(event.time), event.deviceid, master});
    const std::pair<int, unsigned> key{event.deviceid, keycode};
    const auto down = std::find(m_downInHold.begin(), m_downInHold.end(), key);
    if (press) {
        if (down == m_downInHold.end())
            m_downInHold.push_back(key);
    } else if (down != m_downInHold.end()) {
        m_downInHold.erase(down);
    } else {
        // Its press reached the master before the hold did.
        const int xtestKeyboard = xtestKeyboardOfMaster(master);
        if (isHeld(xtestKeyboard))
            m_owedReleases.push_back({xtestKeyboard, keycode});
        else
            sendThrough(xtestKeyboard, keycode, false);
    }
}

// The shortcuts the watch caught, at a time the hold may begin: while the watch is on, they and what
// follows wait for the user's clipboard; once it has ended (the shortcut was caught as it did),
// they go out at once, and the keys typed after them behind them.
void X11KeyboardHold::takeCaughtShortcuts()
{
    if (m_caught.empty())
        return;
    const bool wasHolding = holding();
    if (!wasHolding) {
        if (m_watch.watching())
            qCDebug(lcHold) << "a shortcut typed before the clipboard is back: holding the keyboards";
        else
            qCDebug(lcHold) << "a shortcut caught as the watch ended: holding the keyboards until it is out";
        hold(false);
    }
    for (HeldKey& key : std::exchange(m_caught, {})) {
        if (!isHeld(key.device)) {
            // No hold takes it: thawed, the shortcut goes out now, and what follows it after.
            XIAllowEvents(m_connection.display, key.device, XIAsyncDevice, CurrentTime);
            post({key});
            continue;
        }
        key.master = m_held.masterOf(key.device);
        // Ahead of what its keyboard typed after it, which the hold's grab may have brought already.
        const auto after = std::find_if(m_heldKeys.begin(), m_heldKeys.end(), [&](const HeldKey& k) { return k.device == key.device; });
        m_heldKeys.insert(after, key);
        const std::pair<int, unsigned> down{key.device, key.keycode};
        if (std::find(m_downInHold.begin(), m_downInHold.end(), down) == m_downInHold.end())
            m_downInHold.push_back(down);
    }
    // What the keyboards typed after, which the grabs have brought in by now.
    m_drain();
    if (m_watch.watching())
        m_holdEnds = std::max(m_holdEnds, m_watch.ends());
    else if (!wasHolding)
        m_releaseRequested = true;
}

void X11KeyboardHold::payOwedReleases()
{
    std::vector<FakeKeyEvent> releases;
    for (const auto& [xtestKeyboard, keycode] : std::exchange(m_owedReleases, {})) {
        if (const std::optional<FakeKeyEvent> event = eventThrough(xtestKeyboard, keycode, false))
            releases.push_back(*event);
    }
    sendAtOnce(std::move(releases));
}

// A modifier that went down during the hold and is down still: its press never reached the
// keyboard's master, so the keys typed after the hold would come without it. The hold waits
// for its release, up to its limit, and posts both.
bool X11KeyboardHold::modifierDownInHold() const
{
    return std::any_of(m_downInHold.begin(), m_downInHold.end(), [this](const auto& key) { return m_keys.isModifierKey(key.second); });
}

void X11KeyboardHold::requestRelease()
{
    if (!holding()) {
        release(); // keys set aside, if any
        return;
    }
    m_releaseRequested = true;
    if (!modifierDownInHold())
        release(false);
}

// Through the paced sender, and waited for: the grabs end, and the keys typed then come, only
// after what was held has gone out.
void X11KeyboardHold::post(std::vector<HeldKey> keys)
{
    if (keys.empty())
        return;
    for (const HeldKey& key : keys) {
        qCDebug(lcHold) << "posting held key" << key.keycode << (key.press ? "down" : "up") << "mods" << key.modifiers;
        m_keys.follow(key);
    }
    const ReplayKeymap keyboard = m_keys.replayKeyboard();
    m_sender.send([&](Display* display) {
        XkbStateRec core{};
        if (display)
            XkbGetState(display, XkbUseCoreKbd, &core);
        return HeldKeyReplay::batchOf(keys, core.base_mods | core.latched_mods, keyboard);
    });
    m_sender.waitUntilSent();
}

// Posts `keys` up to their first shortcut and leaves the rest in them; true when one was found.
bool X11KeyboardHold::postBeforeShortcut(std::vector<HeldKey>& keys)
{
    const auto shortcut = std::find_if(keys.begin(), keys.end(), [this](const HeldKey& key) { return m_keys.isShortcut(key); });
    if (shortcut == keys.end())
        return false;
    post(std::vector<HeldKey>(keys.begin(), shortcut));
    keys.erase(keys.begin(), shortcut);
    return true;
}

void X11KeyboardHold::releaseBeforeShortcut()
{
    // Set before the grabs end, so that no shortcut slips through between the two.
    if (m_connection.canHold)
        m_watch.begin(m_held);
    if (!holding()) {
        if (!postBeforeShortcut(m_setAside))
            release();
        XSync(m_connection.display, False);
        return;
    }
    m_drain();
    std::vector<HeldKey> keys = std::exchange(m_setAside, {});
    keys.insert(keys.end(), m_heldKeys.begin(), m_heldKeys.end());
    if (!postBeforeShortcut(keys)) {
        m_setAside.clear();
        m_heldKeys = std::move(keys);
        requestRelease();
        return;
    }
    m_heldKeys = std::move(keys);
    // The shortcut waits for the clipboard to come back, however long the hold has run.
    m_holdEnds = std::max(m_holdEnds, std::chrono::steady_clock::now() + std::chrono::milliseconds(KeyboardTap::kHoldLimitMs));
    XSync(m_connection.display, False);
}

void X11KeyboardHold::releaseThroughShortcut()
{
    m_watch.end();
    // Keys set aside with the keyboards free have nothing to wait behind: they all go.
    if (!holding()) {
        requestRelease();
        return;
    }
    m_drain();
    std::vector<HeldKey> keys = std::exchange(m_setAside, {});
    keys.insert(keys.end(), m_heldKeys.begin(), m_heldKeys.end());
    m_heldKeys = std::move(keys);
    auto through = std::find_if(m_heldKeys.begin(), m_heldKeys.end(), [this](const HeldKey& key) { return m_keys.isShortcut(key); });
    if (through == m_heldKeys.end()) {
        requestRelease();
        return;
    }
    // The shortcut's key, and its modifiers, let go with it.
    ++through;
    while (through != m_heldKeys.end() && !through->press)
        ++through;
    std::vector<HeldKey> shortcut(m_heldKeys.begin(), through);
    m_heldKeys.erase(m_heldKeys.begin(), through);
    post(std::move(shortcut));
    m_holdEnds = std::max(m_holdEnds, std::chrono::steady_clock::now() + std::chrono::milliseconds(KeyboardTap::kHoldLimitMs));
    XSync(m_connection.display, False);
}

void X11KeyboardHold::releaseAll()
{
    m_watch.end();
    requestRelease();
}

// Ends the grabs; the keys they caught while the ungrab was on its way are left in m_heldKeys.
void X11KeyboardHold::endGrabs()
{
    m_ungrabbedAt.clear();
    for (const auto& [device, master] : m_held.list()) {
        m_ungrabbedAt.emplace_back(device, NextRequest(m_connection.display));
        XIUngrabDevice(m_connection.display, device, CurrentTime);
    }
    m_released = m_held.take();
    // A release owed through a held XTEST keyboard goes to its master only once the server has
    // ended that keyboard's grab, which the sender's connection knows nothing of.
    XSync(m_connection.display, False);
    payOwedReleases();
    m_holdWasJustReleased = true;
    m_drain();
    m_holdWasJustReleased = false;
}

// A modifier the hold caught going down that the user holds still (it went down while the ungrab
// was on its way, or the hold ran out first): its master never heard of it, and the keys typed
// from now on reach the target through that master, which would type them without it. Its XTEST
// keyboard presses it for the user, and lets go when the user does.
void X11KeyboardHold::pressModifiersStillDown()
{
    std::vector<FakeKeyEvent> presses;
    for (const auto& [device, keycode] : std::exchange(m_downInHold, {})) {
        const int xtestKeyboard = xtestKeyboardOfMaster(m_released.masterOf(device));
        if (!m_keys.isModifierKey(keycode) || xtestKeyboard < 0)
            continue;
        // Its release may have come once the grabs had ended and before this, and nothing would let
        // go of a press for it: the server is asked, and a release it handles after its answer
        // reaches us after it.
        if (const std::optional<KeyBits> down = keysDownOn(m_connection.display, device); down && !isDown(*down, keycode))
            continue;
        qCDebug(lcHold) << "modifier" << keycode << "still down after the hold: pressed for the user";
        // A keyboard that is that XTEST keyboard (another program typing through it) has the key
        // down already, and the server drops a press of a key down: let go of it first. That
        // release comes back to us as the keyboard's, and is not the user's; ours comes even after
        // the user's (the pair waits behind our presses), as a release of a key that is up.
        const bool ownRelease = xtestKeyboard == device;
        if (ownRelease)
            presses.push_back(*eventThrough(xtestKeyboard, keycode, false));
        presses.push_back(*eventThrough(xtestKeyboard, keycode, true));
        // Its master lets go when the user does; this lets go of the XTEST keyboard's own press.
        m_sender.standInForUser(device, keycode, *eventThrough(xtestKeyboard, keycode, false), ownRelease ? 1 : 0);
    }
    // The held keys posted after these bring their own modifiers about from what the core
    // keyboard has by then, on the same connection.
    sendAtOnce(std::move(presses));
}

void X11KeyboardHold::setAside()
{
    if (!holding())
        return;
    m_drain();
    m_setAside.insert(m_setAside.end(), m_heldKeys.begin(), m_heldKeys.end());
    m_heldKeys.clear();
    endGrabs();
    m_setAside.insert(m_setAside.end(), m_heldKeys.begin(), m_heldKeys.end());
    m_heldKeys.clear();
    payOwedReleases();
    pressModifiersStillDown();
    m_releaseRequested = false;
    XSync(m_connection.display, False);
}

void X11KeyboardHold::release(bool whateverIsDown)
{
    m_releaseRequested = false;
    if (!holding()) {
        post(std::exchange(m_setAside, {}));
        XSync(m_connection.display, False);
        return;
    }
    m_drain();
    m_heldKeys.insert(m_heldKeys.begin(), m_setAside.begin(), m_setAside.end());
    m_setAside.clear();
    // Keys typed while the held ones go out are caught still, and go out the same way before the
    // grabs end. A modifier among them that is down still keeps the hold (the keys typed with it
    // would reach the master without it), and so does a shortcut while the clipboard holds the
    // body, which waits for the user's clipboard.
    for (;;) {
        if (!whateverIsDown && modifierDownInHold()) {
            m_releaseRequested = true;
            return;
        }
        if (!whateverIsDown && m_watch.watching() && postBeforeShortcut(m_heldKeys)) {
            m_holdEnds = std::max(m_holdEnds, std::chrono::steady_clock::now() + std::chrono::milliseconds(KeyboardTap::kHoldLimitMs));
            return;
        }
        if (m_heldKeys.empty())
            break;
        post(std::exchange(m_heldKeys, {}));
        XSync(m_connection.display, False);
        m_drain();
    }
    endGrabs();
    payOwedReleases();
    pressModifiersStillDown();
    if (!m_heldKeys.empty())
        post(std::exchange(m_heldKeys, {}));
    XSync(m_connection.display, False);
}

void X11KeyboardHold::afterEvents()
{
    takeCaughtShortcuts();
    if (m_releaseRequested)
        requestRelease();
    if (m_watch.watching() && std::chrono::steady_clock::now() >= m_watch.ends() && !holding()) {
        qCDebug(lcHold) << "a watch for shortcuts nobody ended ended by itself";
        m_watch.end();
    }
}

std::optional<std::chrono::steady_clock::time_point> X11KeyboardHold::deadline() const
{
    std::optional<std::chrono::steady_clock::time_point> earliest;
    if (holding())
        earliest = m_holdEnds;
    if (m_watch.watching())
        earliest = earliest ? std::min(*earliest, m_watch.ends()) : m_watch.ends();
    return earliest;
}

void X11KeyboardHold::timedOut()
{
    if (holding() && std::chrono::steady_clock::now() >= m_holdEnds) {
        qCDebug(lcHold) << "a hold nobody released ended by itself";
        release();
    }
}

} // namespace quillmark
