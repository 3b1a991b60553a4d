#include "AI/ModelListProtocol.h"

#include "AI/ChatProtocol.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>

namespace quillmark {

namespace {

const QStringList kOpenAIPrefixes{QStringLiteral("gpt-"), QStringLiteral("o1"), QStringLiteral("o2"),
                                  QStringLiteral("o3"), QStringLiteral("o4"), QStringLiteral("o5")};
const QStringList kShortExcludedWords{QStringLiteral("embedding"), QStringLiteral("tts"),
                                      QStringLiteral("whisper"), QStringLiteral("dall-e"),
                                      QStringLiteral("babbage"), QStringLiteral("davinci"),
                                      QStringLiteral("ada")};
const QStringList kFullExcludedWords = kShortExcludedWords + QStringList{QStringLiteral("instruct"),
                                                                         QStringLiteral("realtime"),
                                                                         QStringLiteral("audio")};

bool containsAny(const QString& text, const QStringList& words)
{
    return std::any_of(words.begin(), words.end(), [&](const QString& word) { return text.contains(word); });
}

// UTF-8 byte order is Unicode scalar order; UTF-16 code-unit order is not (above U+D7FF).
void sortByScalars(QStringList& ids)
{
    std::stable_sort(ids.begin(), ids.end(),
                     [](const QString& a, const QString& b) { return a.toUtf8() < b.toUtf8(); });
}

// The members of a list reply: `listName` holds objects whose `member` is a text. None when the
// reply does not have that shape.
std::optional<QStringList> decodeList(const QByteArray& body, const QString& listName, const QString& member,
                                      bool& missing)
{
    missing = false;
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonValue list = document.object().value(listName);
    if (list.isUndefined() || list.isNull()) {
        missing = true;
        return std::nullopt;
    }
    if (!list.isArray())
        return std::nullopt;
    QStringList values;
    for (const QJsonValue& entry : list.toArray()) {
        if (!entry.isObject()) {
            missing = entry.isNull();
            return std::nullopt;
        }
        const QJsonValue value = entry.toObject().value(member);
        if (!value.isString()) {
            missing = value.isUndefined() || value.isNull();
            return std::nullopt;
        }
        values.append(value.toString());
    }
    return values;
}

} // namespace

QStringList ModelListProtocol::filteredAndSorted(AIProvider provider, const QStringList& ids)
{
    QStringList kept;
    for (const QString& id : ids) {
        const QString lower = id.toLower();
        switch (provider) {
        case AIProvider::openAI: {
            const bool prefixed = std::any_of(kOpenAIPrefixes.begin(), kOpenAIPrefixes.end(),
                                              [&](const QString& prefix) { return lower.startsWith(prefix); });
            if (prefixed && !containsAny(lower, kFullExcludedWords))
                kept.append(id);
            break;
        }
        case AIProvider::grok:
        case AIProvider::custom:
            if (!containsAny(lower, kShortExcludedWords))
                kept.append(id);
            break;
        case AIProvider::anthropic:
            kept.append(id);
            break;
        case AIProvider::ollama:
            return ids; // the server's own order, unfiltered
        }
    }
    sortByScalars(kept);
    return kept;
}

std::variant<HttpRequest, AIFailure> ModelListProtocol::buildRequest(const AISettings& settings,
                                                                     const AIEndpoints& endpoints,
                                                                     const QString& key,
                                                                     std::chrono::milliseconds timeout)
{
    HttpRequest request;
    request.method = "GET";
    request.timeout = timeout;
    switch (settings.provider) {
    case AIProvider::ollama: {
        // The tag list never carries a stored key.
        const auto url = ChatProtocol::wellFormedURL(
            QStringLiteral("http://%1:%2/api/tags").arg(endpoints.loopbackHost).arg(settings.ollamaPort));
        if (!url)
            return AIFailure(AIError::networkError(QStringLiteral("invalid URL")));
        request.url = *url;
        ChatProtocol::acceptJson(request.headers);
        return request;
    }
    case AIProvider::anthropic: {
        const QString address = settings.isAnthropicEnterprise()
                                    ? settings.effectiveBaseURL(endpoints) + QStringLiteral("/models")
                                    : endpoints.anthropicBaseURL + QStringLiteral("/models");
        const auto url = ChatProtocol::wellFormedURL(address);
        if (!url)
            return AIFailure(AIError::networkError(QStringLiteral("invalid URL")));
        request.url = *url;
        if (auto error = ChatProtocol::applyAnthropicAuthHeaders(settings, key, request.headers))
            return AIFailure(*error);
        ChatProtocol::acceptJson(request.headers);
        return request;
    }
    case AIProvider::openAI:
    case AIProvider::grok:
    case AIProvider::custom: {
        const auto url = ChatProtocol::wellFormedURL(settings.effectiveBaseURL(endpoints) + QStringLiteral("/models"));
        if (!url)
            return AIFailure(AIError::networkError(QStringLiteral("invalid base URL")));
        request.url = *url;
        if (auto error = ChatProtocol::applyBearer(key, request.headers))
            return AIFailure(*error);
        ChatProtocol::acceptJson(request.headers);
        return request;
    }
    }
    return AIFailure(AIError::notConfigured());
}

AIResult<QStringList> ModelListProtocol::parseReply(const AISettings& settings, const HttpResult& reply)
{
    const bool ollama = settings.provider == AIProvider::ollama;
    if (const auto* error = std::get_if<TransportError>(&reply)) {
        if (ollama)
            return AIError::ollamaNotRunning();
        return AIFailure::passedOn(error->localizedDescription());
    }
    const auto& response = std::get<HttpResponse>(reply);
    if (!ChatProtocol::isSuccessStatus(response.status)) {
        if (ollama)
            return AIError::ollamaNotRunning();
        // The body of a refused list is not read.
        return AIError::apiError(response.status, QString());
    }
    bool missing = false;
    const std::optional<QStringList> ids =
        ollama ? decodeList(response.body, QStringLiteral("models"), QStringLiteral("name"), missing)
               : decodeList(response.body, QStringLiteral("data"), QStringLiteral("id"), missing);
    if (!ids)
        return AIFailure::passedOn(ChatProtocol::decodingFailureDescription(missing));
    return filteredAndSorted(settings.provider, *ids);
}

} // namespace quillmark
