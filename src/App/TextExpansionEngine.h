#pragma once

#include "App/ShellServices.h"

namespace quillmark {

class TextExpansionService;

// The expansion engine as the shell sees it.
class TextExpansionEngine final : public ExpansionEngine {
    Q_OBJECT
public:
    explicit TextExpansionEngine(TextExpansionService& service, QObject* parent = nullptr);

    bool isEnabled() const override;
    void setEnabled(bool enabled) override;
    bool accessibilityGranted() const override;
    void setAccessibilityGranted(bool granted) override;
    bool isAccessibilityTrusted() override;
    bool hasEventTap() const override;
    void startEventTap() override;
    void updateSnippets(std::vector<SnippetRecord> records) override;
    void setOnExpansion(std::function<void()> callback) override;
    void start() override;

private:
    TextExpansionService& m_service;
};

} // namespace quillmark
