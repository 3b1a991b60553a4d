#pragma once

#include "AI/AIEndpoints.h"
#include "AI/AIError.h"
#include "AI/AISettings.h"
#include "AI/HttpTransport.h"

#include <chrono>
#include <optional>
#include <variant>

namespace quillmark {

// The two chat protocols: OpenAI-compatible chat completions (OpenAI, Grok, Ollama, custom
// endpoints) and Anthropic messages (the public API or an enterprise gateway in one of its endpoint
// styles). Pure functions of one settings snapshot, so they may run on any thread.
class ChatProtocol {
public:
    // The request for `prompt`, or the failure that stops it before anything is sent.
    static std::variant<HttpRequest, AIFailure> buildRequest(const AISettings& settings,
                                                             const AIEndpoints& endpoints,
                                                             const QString& prompt, const QString& key,
                                                             std::chrono::milliseconds timeout);
    // The reply reduced to one trimmed text, or the failure it reports.
    static AIResult<QString> parseReply(const AISettings& settings, const HttpResult& reply);

    // The Anthropic credential headers: x-api-key with the version header for the public API and
    // for a gateway with auth type apiKey, a bearer token or a custom header for the others.
    // Fails when the key or the header name could change the request's framing.
    static std::optional<AIError> applyAnthropicAuthHeaders(const AISettings& settings, const QString& key,
                                                            HttpHeaders& headers);
    // The failure a request with this key meets before anything is sent: a line break or NUL in a
    // key would change the request's framing. None for a key that can be sent.
    static std::optional<AIError> keyProblem(const QString& key);
    // "Authorization: Bearer <key>" when the key is not empty.
    static std::optional<AIError> applyBearer(const QString& key, HttpHeaders& headers);

    // Step shared with the model lists: a text that is a well-formed address.
    static std::optional<QUrl> wellFormedURL(const QString& text);
    // "Accept: application/json", unless a header of that name is already set.
    static void acceptJson(HttpHeaders& headers);
    // Any 2xx: the body decides whether the reply is one.
    static bool isSuccessStatus(int status);
    // The transport outcome as the chat path reports it: the body of a 2xx, else the client error.
    static AIResult<QByteArray> perform(const HttpResult& reply);
    // Descriptions of a reply that does not have the expected members.
    static QString decodingFailureDescription(bool missing);
};

} // namespace quillmark
