#pragma once

namespace quillmark {

// Whether this process may watch the keyboard and post key presses.
class AccessibilityTrust {
public:
    virtual ~AccessibilityTrust() = default;

    virtual bool isProcessTrusted() = 0;
    // Asks the system to offer the user to grant access; the answer comes through
    // isProcessTrusted later.
    virtual void promptForTrust() = 0;
};

} // namespace quillmark
