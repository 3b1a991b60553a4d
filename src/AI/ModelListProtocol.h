#pragma once

#include "AI/AIEndpoints.h"
#include "AI/AIError.h"
#include "AI/AISettings.h"
#include "AI/HttpTransport.h"

#include <QStringList>

#include <chrono>
#include <variant>

namespace quillmark {

// The model-list request of each provider kind (the local server's tag list for Ollama, the
// OpenAI-compatible and the Anthropic model lists) and the filtering and sorting of its reply.
class ModelListProtocol {
public:
    static std::variant<HttpRequest, AIFailure> buildRequest(const AISettings& settings,
                                                             const AIEndpoints& endpoints, const QString& key,
                                                             std::chrono::milliseconds timeout);
    static AIResult<QStringList> parseReply(const AISettings& settings, const HttpResult& reply);

    // The ids a provider's picker offers, in ascending Unicode scalar order.
    static QStringList filteredAndSorted(AIProvider provider, const QStringList& ids);
};

} // namespace quillmark
