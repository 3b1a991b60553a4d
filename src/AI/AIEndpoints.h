#pragma once

#include "AI/AIProvider.h"

#include <QString>

namespace quillmark {

// The public addresses the client talks to. Production uses production(); tests point every
// provider at a server on 127.0.0.1.
struct AIEndpoints {
    QString openAIBaseURL;
    QString anthropicBaseURL;
    QString grokBaseURL;
    // Host of the local Ollama server (its port is a setting).
    QString loopbackHost;

    static AIEndpoints production();

    // The provider's default base address: the public one, or the loopback one on port 11434 for
    // Ollama, or the empty text for a custom endpoint.
    QString defaultBaseURL(AIProvider provider) const;
};

} // namespace quillmark
