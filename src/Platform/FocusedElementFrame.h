#pragma once

#include <QRect>

#include <optional>

namespace quillmark {

// Where the user-interface element that has the keyboard focus lies on the screen, in the
// desktop's coordinates as windows are placed (origin at the top left). Main thread.
class FocusedElementFrame {
public:
    virtual ~FocusedElementFrame() = default;

    // None when no element is focused or the desktop does not say.
    virtual std::optional<QRect> focusedElementRect() = 0;
};

} // namespace quillmark
