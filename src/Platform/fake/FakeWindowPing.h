#pragma once

#include "Platform/WindowPing.h"

#include <QString>

#include <functional>
#include <optional>

namespace quillmark {

// A target that answers the question when the test says so.
class FakeWindowPing final : public WindowPing {
public:
    bool ping(quint64 window) override
    {
        pinged = window;
        isAnswered = false;
        if (onEvent)
            onEvent(QStringLiteral("window %1 pinged").arg(window, 0, 16));
        return pingable;
    }
    bool answered() override { return pinged && isAnswered; }

    // Whether windows take the question.
    bool pingable = true;
    // The window last asked.
    std::optional<quint64> pinged;
    bool isAnswered = false;
    std::function<void(const QString&)> onEvent;
};

} // namespace quillmark
