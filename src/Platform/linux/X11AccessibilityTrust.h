#pragma once

#include "Platform/AccessibilityTrust.h"

namespace quillmark {

// On X11 nothing is granted per application: the keyboard can be watched and keys posted when an
// X display can be opened that offers XInput 2.1 (raw key events) and XTest.
class X11AccessibilityTrust final : public AccessibilityTrust {
public:
    bool isProcessTrusted() override;
    // There is nothing to ask for on X11.
    void promptForTrust() override {}
};

} // namespace quillmark
