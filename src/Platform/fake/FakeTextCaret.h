#pragma once

#include "Platform/FocusedTextCaret.h"

#include <QString>

#include <functional>
#include <vector>

namespace quillmark {

class FakeTextCaret final : public FocusedTextCaret {
public:
    bool moveCaretBack(qsizetype codePoints) override
    {
        requests.push_back(codePoints);
        if (onEvent)
            onEvent(QStringLiteral("caret back ") + QString::number(codePoints) + (available ? QString() : QStringLiteral(" refused")));
        return available;
    }

    bool available = false;
    std::vector<qsizetype> requests;
    std::function<void(const QString&)> onEvent;
};

} // namespace quillmark
