#pragma once

#include "Platform/KeyboardTap.h"

#include <atomic>
#include <memory>

namespace quillmark {

class PacedKeySender;

// The key-down stream of the whole X display: XInput 2 raw key presses on the root window (keys
// typed through XTest included), read on a thread of its own with an X connection of its own. The
// key reader (X11KeyReader) turns them into the key-downs they type, the frontmost application
// comes from X11ActiveWindowWatcher, and a hold of the keyboards is X11KeyboardHold's.
class X11KeyboardTap final : public KeyboardTap {
public:
    // Held keys are posted again through `sender`, which the engine's own presses go through too.
    explicit X11KeyboardTap(PacedKeySender& sender);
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
    void releaseHeldKeysThroughShortcut() override;
    bool holdsKeys() const override;
    void setHeldKeysAside() override;

private:
    struct Session;
    void request(unsigned kind);
    PacedKeySender& m_sender;
    std::unique_ptr<Session> m_session;
    std::atomic<bool> m_enabled{true};
};

} // namespace quillmark
