#pragma once

#include "Platform/KeyboardTap.h"

#include <QString>

#include <atomic>
#include <functional>

namespace quillmark {

// A keyboard source driven by the test: deliver() hands an event to the handler like the tap
// thread would, unless the tap is not running or its gate is closed.
class FakeKeyboardTap final : public KeyboardTap {
public:
    bool start(Handler handler) override;
    void stop() override;
    bool isRunning() const override { return m_running; }
    void setEnabled(bool enabled) override;
    bool isEnabled() const override { return m_enabled; }

    // True when the event reached the handler.
    bool deliver(const KeyDownEvent& event, const ActiveApplication& application = {});
    // Types each character of the text as one plain key.
    void type(const QString& text, const ActiveApplication& application = {});

    bool failToStart = false;
    int startCount = 0;
    // Told "tap on" / "tap off" at every change of the gate, and "tap started" / "tap stopped".
    std::function<void(const QString&)> onEvent;

private:
    Handler m_handler;
    bool m_running = false;
    std::atomic<bool> m_enabled{true};
};

} // namespace quillmark
