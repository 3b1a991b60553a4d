#pragma once

namespace quillmark {

// This application in the desktop's list of programs started at login.
class LoginItem {
public:
    enum class Status {
        // Nothing of ours is registered.
        notRegistered,
        // Registered, but the desktop will not start it (hidden or switched off there).
        disabled,
        // Registered under our name, but it starts some other program.
        otherProgram,
        // This executable starts at login.
        enabled,
    };

    virtual ~LoginItem() = default;

    virtual Status status() const = 0;
    // False when the registry could not be changed; the status is then what it was.
    virtual bool registerItem() = 0;
    virtual bool unregisterItem() = 0;
};

} // namespace quillmark
