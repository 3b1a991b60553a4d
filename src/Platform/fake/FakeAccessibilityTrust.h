#pragma once

#include "Platform/AccessibilityTrust.h"

namespace quillmark {

class FakeAccessibilityTrust final : public AccessibilityTrust {
public:
    bool isProcessTrusted() override
    {
        ++checks;
        return trusted;
    }
    void promptForTrust() override { ++prompts; }

    bool trusted = true;
    int checks = 0;
    int prompts = 0;
};

} // namespace quillmark
