#pragma once

#include "Platform/WindowActivation.h"

#include <QString>

#include <functional>
#include <set>
#include <vector>

namespace quillmark {

// The active and the focused window, set by the test; activate() makes the window active after
// `delayPolls` further calls of activeWindow() (never when `refuse` is set). Every window exists
// until the test closes it.
class FakeWindowActivation final : public WindowActivation {
public:
    quint64 activeWindow() override
    {
        if (m_pending && --m_pendingPolls <= 0) {
            active = m_pending;
            m_pending = 0;
        }
        return active;
    }
    bool activate(quint64 window) override
    {
        activations.push_back(window);
        if (onEvent)
            onEvent(QStringLiteral("activate ") + QString::number(window));
        if (refuse)
            return true;
        if (delayPolls <= 0) {
            active = window;
        } else {
            m_pending = window;
            m_pendingPolls = delayPolls;
        }
        return true;
    }
    bool exists(quint64 window) override { return !closed.contains(window); }
    quint64 focusedWindow() override
    {
        ++focusPolls;
        return focused;
    }

    quint64 active = 0;
    // The window the keyboard's keys go to, and how often it was asked for.
    quint64 focused = 0;
    int focusPolls = 0;
    // Windows that have been closed.
    std::set<quint64> closed;
    int delayPolls = 0;
    bool refuse = false;
    std::vector<quint64> activations;
    std::function<void(const QString&)> onEvent;

private:
    quint64 m_pending = 0;
    int m_pendingPolls = 0;
};

} // namespace quillmark
