#pragma once

#include "Platform/KeyboardTap.h"

#include <QString>

#include <atomic>
#include <functional>
#include <utility>
#include <vector>

namespace quillmark {

// A keyboard source driven by the test: deliver() hands an event to the handler like the tap
// thread would, unless the tap is not running or its gate is closed.
class FakeKeyboardTap final : public KeyboardTap {
public:
    bool start(Handler handler, EndHandler ended) override;
    void stop() override;
    bool isRunning() const override { return m_running.load(); }
    void setEnabled(bool enabled) override;
    bool isEnabled() const override { return m_enabled; }

    SlippedKeys holdKeys() override;
    void releaseHeldKeys() override;
    void releaseHeldKeysBeforeShortcut() override;
    void releaseHeldKeysThroughShortcut() override;
    void setHeldKeysAside() override;
    bool holdsKeys() const override { return m_holding; }
    bool isHolding() const { return m_holding; }
    // What the next hold reports as having reached the target before it took.
    SlippedKeys slipAtNextHold;

    // True when the event reached the handler. While keys are held, an event is kept back and
    // reaches the handler when they are released, as the real tap sees a held key posted again.
    bool deliver(const KeyDownEvent& event, const ActiveApplication& application = {});
    // Types each character of the text as one plain key.
    void type(const QString& text, const ActiveApplication& application = {});
    // The tap thread ends by itself, as after a lost X connection: the end is reported from a
    // thread of its own, as the real tap does.
    void endThread();

    bool failToStart = false;
    int startCount = 0;
    // Told "tap on" / "tap off" at every change of the gate, "tap started" / "tap stopped" /
    // "tap ended", and "keys held" / "keys released" / "keys released before a shortcut" / "keys
    // released through a shortcut" / "keys set aside".
    std::function<void(const QString&)> onEvent;

private:
    Handler m_handler;
    EndHandler m_ended;
    std::atomic<bool> m_running{false};
    std::atomic<bool> m_enabled{true};
    bool m_holding = false;
    std::vector<std::pair<KeyDownEvent, ActiveApplication>> m_held;
    std::vector<std::pair<KeyDownEvent, ActiveApplication>> m_aside;
};

} // namespace quillmark
