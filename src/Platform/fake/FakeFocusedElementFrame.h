#pragma once

#include "Platform/FocusedElementFrame.h"

namespace quillmark {

// The focused element's frame, as the test sets it.
class FakeFocusedElementFrame final : public FocusedElementFrame {
public:
    std::optional<QRect> focusedElementRect() override
    {
        ++queries;
        return rect;
    }

    std::optional<QRect> rect;
    int queries = 0;
};

} // namespace quillmark
