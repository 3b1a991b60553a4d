#pragma once

#include "Platform/KeyboardTap.h"

#include <atomic>
#include <memory>

namespace quillmark {

// The key-down stream of the whole X display: XInput 2 raw key presses on the root window (keys
// typed through XTest included), read on a thread of its own with an X connection of its own. Key
// codes become text with xkbcommon, whose keymap and state follow the server's (layout changes and
// remapped keys are picked up), and dead keys and compose sequences through xkb_compose, so that a
// composed result arrives whole. The frontmost application is cached on the same thread from
// _NET_ACTIVE_WINDOW changes.
class X11KeyboardTap final : public KeyboardTap {
public:
    X11KeyboardTap();
    ~X11KeyboardTap() override;

    bool start(Handler handler, EndHandler ended) override;
    void stop() override;
    bool isRunning() const override;
    void setEnabled(bool enabled) override { m_enabled.store(enabled); }
    bool isEnabled() const override { return m_enabled.load(); }
    // Grabs every keyboard device but the core XTEST keyboard our own presses come through, which
    // other programs (xdotool, remote desktops) type through too: their keys are not held. A grab
    // dies with our X connection, so a killed program leaves the keyboards free. Tap thread
    // only, from the handler. A modifier pressed during the hold and still down when its release
    // is asked for keeps the hold until that modifier is let go (or the hold's limit).
    SlippedKeys holdKeys() override;
    void releaseHeldKeys() override;
    void releaseHeldKeysBeforeShortcut() override;
    void setHeldKeysAside() override;

    // The virtual key code and flags of an X keysym and X modifier state (for tests).
    static quint16 keyCodeForKeysym(quint32 keysym);

private:
    struct Session;
    void request(unsigned kind);
    std::unique_ptr<Session> m_session;
    std::atomic<bool> m_enabled{true};
};

} // namespace quillmark
