#pragma once

#include "Platform/KeyboardTap.h"
#include "Platform/linux/HeldKeyReplay.h"
#include "Platform/linux/KeyboardMasters.h"
#include "Platform/linux/X11ShortcutWatch.h"

#include <xcb/xinput.h>

#include <chrono>
#include <functional>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

typedef struct _XDisplay Display;

namespace quillmark {

class PacedKeySender;
class X11EventQueue;
class X11KeyReader;

// Holds back what the user's keyboards type during an expansion (KeyboardTap::holdKeys and the
// release calls): grabs every keyboard but the core XTEST keyboard our own keys come through, keeps
// the keys the grabs deliver, and posts them again through the paced sender when asked. Keys that
// slipped past the grabs are told; releases a held keyboard's master missed are sent through that
// master's XTEST keyboard; and a shortcut typed until the clipboard is back is held by the watch.
// A grab dies with the tap's X connection, so a killed program leaves the keyboards free. On the
// tap's connection and thread.
class X11KeyboardHold {
public:
    struct Connection {
        Display* display = nullptr;
        int xiOpcode = 0;
        // XTest is there to post the held keys again; without it nothing is held.
        bool canHold = false;
        int coreXTestKeyboard = -1;
    };
    // `drain` handles every event that has come, keys of held keyboards among them.
    X11KeyboardHold(Connection connection, X11KeyReader& keys, X11EventQueue& events, PacedKeySender& sender,
                    std::function<void()> drain);

    bool holding() const { return !m_held.empty(); }
    bool isHeld(int device) const { return m_held.contains(device); }

    // The key press being handed to the handler now, which a hold it begins lets go of.
    void setPressing(int master, unsigned keycode) { m_pressing = {master, keycode}; }

    // Grabs every keyboard but the one we post through. Their keys now come to us alone. With
    // `lookForSlips`, the keys that reached the target before the grabs took are told.
    KeyboardTap::SlippedKeys hold(bool lookForSlips);
    // A key of a held (or watched) keyboard, as the grab delivered it.
    void keyArrived(const xcb_input_key_press_event_t& event);

    // The release calls of KeyboardTap.
    void setAside();
    void releaseBeforeShortcut();
    void releaseThroughShortcut();
    void releaseAll();
    // Ends the hold: what it caught is posted first and the grabs end after, so keys typed after
    // the release come after the held ones. Unless `whateverIsDown`, a modifier caught going down
    // while that goes on keeps the hold until it is let go, and so does a shortcut caught while the
    // watch for shortcuts is on.
    void release(bool whateverIsDown = true);

    // After the events that came are handled: a release that waited for a modifier, a watch that
    // ran out.
    void afterEvents();
    // When afterEvents() or timedOut() has something to do by itself; none when never.
    std::optional<std::chrono::steady_clock::time_point> deadline() const;
    // Nothing came until the deadline: a hold nobody released ends by itself.
    void timedOut();

private:
    KeyboardTap::SlippedKeys takeSlippedKeys(const std::vector<std::pair<int, unsigned long>>& grabbedAt);
    bool caughtByTheWatch(const xcb_input_key_press_event_t& event) const;
    void takeCaughtShortcuts();
    std::optional<FakeKeyEvent> eventThrough(int xtestKeyboard, unsigned keycode, bool press) const;
    void sendThrough(int xtestKeyboard, unsigned keycode, bool press);
    void sendAtOnce(std::vector<FakeKeyEvent> events);
    int xtestKeyboardOfMaster(int master) const;
    void payOwedReleases();
    bool modifierDownInHold() const;
    void requestRelease();
    void post(std::vector<HeldKey> keys);
    bool postBeforeShortcut(std::vector<HeldKey>& keys);
    void endGrabs();
    void pressModifiersStillDown();

    Connection m_connection;
    X11KeyReader& m_keys;
    X11EventQueue& m_events;
    PacedKeySender& m_sender;
    std::function<void()> m_drain;
    X11ShortcutWatch m_watch;

    // The grabbed keyboards with their masters, and what they typed meanwhile, in order.
    KeyboardMasters m_held;
    std::vector<HeldKey> m_heldKeys;
    // Caught by a hold that ended without posting them, posted by the next release.
    std::vector<HeldKey> m_setAside;
    // The keyboards the last hold let go of: keys they typed while the ungrab was on its way come
    // in after it.
    KeyboardMasters m_released;
    bool m_holdWasJustReleased = false;
    // The request that ended the grab of each keyboard the last hold let go of: an event of one
    // the server made after it came through the watch.
    std::vector<std::pair<int, unsigned long>> m_ungrabbedAt;
    // Shortcuts the watch caught, each keyboard frozen until the hold takes it, which it does once
    // the events that came are handled.
    std::vector<HeldKey> m_caught;
    // A held keyboard's master hears nothing of it: a release it missed is told through that
    // master's own XTEST keyboard. By master, that keyboard; releases owed through one that is
    // itself held (a second master's, as tests type with), sent once the hold ends; and the keys the
    // hold caught going down and not yet up.
    std::unordered_map<int, int> m_masterXTestKeyboards;
    std::vector<std::pair<int, unsigned>> m_owedReleases;
    std::vector<std::pair<int, unsigned>> m_downInHold;
    // The engine is done with the hold, which waits for a modifier it caught going down.
    bool m_releaseRequested = false;
    std::pair<int, unsigned> m_pressing;
    std::chrono::steady_clock::time_point m_holdEnds;
};

} // namespace quillmark
