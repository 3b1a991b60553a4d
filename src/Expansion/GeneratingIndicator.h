#pragma once

namespace quillmark {

// The small floating sign that an AI reply is being written, shown near the text the user types
// in while the engine waits for the provider. It never takes the keyboard focus. Main thread.
class GeneratingIndicator {
public:
    virtual ~GeneratingIndicator() = default;

    // Shows the sign, in place of any shown before.
    virtual void show() = 0;
    virtual void hide() = 0;
};

} // namespace quillmark
