#pragma once

#include "AI/AIEndpoints.h"
#include "AI/AIProvider.h"

#include <QString>

namespace quillmark {

// The settings that shape a request, as one consistent copy: a request is built from a single
// snapshot so that a change made meanwhile on the main thread never mixes two providers' values.
struct AISettings {
    AIProvider provider = AIProvider::openAI;
    QString model;
    QString customBaseURL;
    QString anthropicEnterpriseBaseURL;
    AnthropicEnterpriseAuthType anthropicEnterpriseAuthType = AnthropicEnterpriseAuthType::bearer;
    QString anthropicEnterpriseCustomHeader;
    AnthropicEnterpriseEndpointStyle anthropicEnterpriseEndpointStyle = AnthropicEnterpriseEndpointStyle::standard;
    QString anthropicEnterpriseCustomEndpoint;
    QString globalSystemPrompt;
    double temperature = 0.7;
    qint64 maxTokens = 1024;
    bool isEnabled = false;
    qint64 ollamaPort = 11434;

    // True exactly for provider anthropic with a non-empty enterprise address (blanks count).
    bool isAnthropicEnterprise() const;
    // The base address requests are built on, with every "/" trimmed from both ends (except the
    // Ollama address, which is built whole).
    QString effectiveBaseURL(const AIEndpoints& endpoints) const;
    // The fixed instruction, then two line feeds and the user's prompt when that is not empty.
    QString systemInstruction() const;

    bool operator==(const AISettings& other) const = default;
};

// Sent as the first part of the system instruction of every request.
QString baseSystemMessage();

} // namespace quillmark
