#pragma once

namespace quillmark {

// Whether a compositing manager runs on the application's X display, so that translucent windows
// are blended with what lies under them rather than drawn over black.
class X11CompositingProbe final {
public:
    // False without an X display (another platform, or none).
    static bool isActive();
};

} // namespace quillmark
