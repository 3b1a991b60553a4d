#pragma once

#include "Platform/FocusedElementFrame.h"
#include "Platform/linux/AtspiFocus.h"

namespace quillmark {

// The focused element's extents on the screen through AT-SPI; none on any failure. Main thread.
class AtspiFocusedElementFrame final : public FocusedElementFrame {
public:
    std::optional<QRect> focusedElementRect() override;

private:
    AtspiFocus m_focus;
};

} // namespace quillmark
