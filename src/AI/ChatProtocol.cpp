#include "AI/ChatProtocol.h"

#include "Foundation/TextHelpers.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringDecoder>

#include <algorithm>

namespace quillmark {

namespace {

// A custom header name must be an HTTP token, or it could smuggle another header into the request.
bool isHttpToken(const QString& name)
{
    if (name.isEmpty())
        return false;
    for (QChar c : name) {
        const char16_t u = c.unicode();
        const bool alnum = (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9');
        if (!alnum && !QStringView(u"!#$%&'*+-.^_`|~").contains(c))
            return false;
    }
    return true;
}

bool isSafeHeaderValue(const QString& value)
{
    for (QChar c : value) {
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n') || c == QChar(0))
            return false;
    }
    return true;
}

AIError unsafeKey()
{
    return AIError::networkError(QStringLiteral("the API key contains a line break or NUL character"));
}

// Blanks and tabs only: a line break left in the name makes it fail the token test.
QString trimmingBlanksAndTabs(const QString& text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    auto blank = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); };
    while (begin < end && blank(text.at(begin)))
        ++begin;
    while (end > begin && blank(text.at(end - 1)))
        --end;
    return text.mid(begin, end - begin);
}

std::optional<QString> strictUtf8(const QByteArray& bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

bool isBedrock(const AISettings& settings)
{
    return settings.isAnthropicEnterprise()
           && (settings.anthropicEnterpriseEndpointStyle == AnthropicEnterpriseEndpointStyle::bedrockPath
               || settings.anthropicEnterpriseEndpointStyle == AnthropicEnterpriseEndpointStyle::bedrockInvoke);
}

QString anthropicAddress(const AISettings& settings, const AIEndpoints& endpoints)
{
    if (!settings.isAnthropicEnterprise())
        return endpoints.anthropicBaseURL + QStringLiteral("/messages");
    const QString base = settings.effectiveBaseURL(endpoints);
    switch (settings.anthropicEnterpriseEndpointStyle) {
    case AnthropicEnterpriseEndpointStyle::standard:
        return base + QStringLiteral("/messages");
    case AnthropicEnterpriseEndpointStyle::bedrockPath:
        return base + QStringLiteral("/model/") + settings.model + QStringLiteral("/messages");
    case AnthropicEnterpriseEndpointStyle::bedrockInvoke:
        return base + QStringLiteral("/model/") + settings.model + QStringLiteral("/invoke");
    case AnthropicEnterpriseEndpointStyle::custom: {
        QString path = settings.anthropicEnterpriseCustomEndpoint;
        path.replace(QStringLiteral("{model}"), settings.model);
        if (!path.startsWith(QLatin1Char('/')))
            path.prepend(QLatin1Char('/'));
        return base + path;
    }
    }
    return base;
}

QByteArray compact(const QJsonObject& object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// The members a reply record requires: a missing or null one fails as "missing", one of another
// type as "not in the correct format".
struct Decoding {
    bool failed = false;
    bool missing = false;

    void fail(bool isMissing)
    {
        if (!failed) {
            failed = true;
            missing = isMissing;
        }
    }
    std::optional<QJsonArray> array(const QJsonObject& object, const QString& name)
    {
        const QJsonValue value = object.value(name);
        if (value.isUndefined() || value.isNull())
            fail(true);
        else if (!value.isArray())
            fail(false);
        else
            return value.toArray();
        return std::nullopt;
    }
    std::optional<QJsonObject> object(const QJsonValue& value)
    {
        if (value.isUndefined() || value.isNull())
            fail(true);
        else if (!value.isObject())
            fail(false);
        else
            return value.toObject();
        return std::nullopt;
    }
    std::optional<QString> text(const QJsonObject& object, const QString& name)
    {
        const QJsonValue value = object.value(name);
        if (value.isUndefined() || value.isNull())
            fail(true);
        else if (!value.isString())
            fail(false);
        else
            return value.toString();
        return std::nullopt;
    }
    // A member that may be missing or null, but is a text when present.
    std::optional<QString> optionalText(const QJsonObject& object, const QString& name)
    {
        const QJsonValue value = object.value(name);
        if (value.isUndefined() || value.isNull())
            return std::nullopt;
        if (!value.isString()) {
            fail(false);
            return std::nullopt;
        }
        return value.toString();
    }
};

std::optional<QJsonObject> topLevelObject(const QByteArray& body, Decoding& decoding)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        decoding.fail(false);
        return std::nullopt;
    }
    return document.object();
}

AIResult<QString> parseCompletion(const QByteArray& body)
{
    Decoding decoding;
    std::optional<QString> first;
    bool seenFirst = false;
    if (const auto root = topLevelObject(body, decoding)) {
        if (const auto choices = decoding.array(*root, QStringLiteral("choices"))) {
            for (const QJsonValue& choiceValue : *choices) {
                const auto choice = decoding.object(choiceValue);
                if (!choice)
                    break;
                const auto message = decoding.object(choice->value(QStringLiteral("message")));
                if (!message)
                    break;
                // A message without text (a refusal, a tool call) is a reply with nothing to paste,
                // told in the same words as an Anthropic reply without a text block.
                const auto content = decoding.optionalText(*message, QStringLiteral("content"));
                if (decoding.failed)
                    break;
                if (!seenFirst) {
                    seenFirst = true;
                    first = content;
                }
            }
        }
    }
    // Not the client's own failure: passed on with the decoder's description.
    if (decoding.failed)
        return AIFailure::passedOn(ChatProtocol::decodingFailureDescription(decoding.missing));
    if (!first)
        return AIError::emptyResponse();
    return first->trimmed();
}

AIResult<QString> parseAnthropic(const QByteArray& body)
{
    Decoding decoding;
    std::optional<QString> text;
    bool foundTextBlock = false;
    if (const auto root = topLevelObject(body, decoding)) {
        if (const auto blocks = decoding.array(*root, QStringLiteral("content"))) {
            for (const QJsonValue& blockValue : *blocks) {
                const auto block = decoding.object(blockValue);
                if (!block)
                    break;
                const auto type = decoding.text(*block, QStringLiteral("type"));
                const auto blockText = decoding.optionalText(*block, QStringLiteral("text"));
                if (decoding.failed)
                    break;
                if (!foundTextBlock && *type == QLatin1String("text")) {
                    foundTextBlock = true;
                    text = blockText;
                }
            }
        }
    }
    if (decoding.failed) {
        const std::optional<QString> readable = strictUtf8(body);
        return AIError::networkError(QStringLiteral("Unexpected response format: ")
                                     + (readable ? TextHelpers::graphemePrefix(*readable, 300)
                                                 : QStringLiteral("(unreadable)")));
    }
    if (!text)
        return AIError::emptyResponse();
    return text->trimmed();
}

} // namespace

bool ChatProtocol::isSuccessStatus(int status)
{
    return status >= 200 && status <= 299;
}

void ChatProtocol::acceptJson(HttpHeaders& headers)
{
    // Some gateways answer only requests that ask for JSON. A gateway whose credential header the
    // user named Accept keeps the key there instead.
    const bool named = std::any_of(headers.begin(), headers.end(), [](const auto& header) {
        return header.first.compare("Accept", Qt::CaseInsensitive) == 0;
    });
    if (!named)
        headers.append({QByteArrayLiteral("Accept"), QByteArrayLiteral("application/json")});
}

std::optional<QUrl> ChatProtocol::wellFormedURL(const QString& text)
{
    QUrl url(text, QUrl::StrictMode);
    if (!url.isValid())
        return std::nullopt;
    return url;
}

QString ChatProtocol::decodingFailureDescription(bool missing)
{
    return missing ? QStringLiteral("The data couldn\u2019t be read because it is missing.")
                   : QStringLiteral("The data couldn\u2019t be read because it isn\u2019t in the correct format.");
}

std::optional<AIError> ChatProtocol::applyBearer(const QString& key, HttpHeaders& headers)
{
    if (key.isEmpty())
        return std::nullopt;
    if (!isSafeHeaderValue(key))
        return unsafeKey();
    headers.append({QByteArrayLiteral("Authorization"), QByteArrayLiteral("Bearer ") + key.toUtf8()});
    return std::nullopt;
}

std::optional<AIError> ChatProtocol::keyProblem(const QString& key)
{
    if (!isSafeHeaderValue(key))
        return unsafeKey();
    return std::nullopt;
}

std::optional<AIError> ChatProtocol::applyAnthropicAuthHeaders(const AISettings& settings, const QString& key,
                                                               HttpHeaders& headers)
{
    if (settings.isAnthropicEnterprise()
        && settings.anthropicEnterpriseAuthType == AnthropicEnterpriseAuthType::bearer) {
        if (!isSafeHeaderValue(key))
            return unsafeKey();
        headers.append({QByteArrayLiteral("Authorization"), QByteArrayLiteral("Bearer ") + key.toUtf8()});
        return std::nullopt;
    }
    if (settings.isAnthropicEnterprise()
        && settings.anthropicEnterpriseAuthType == AnthropicEnterpriseAuthType::custom) {
        const QString name = trimmingBlanksAndTabs(settings.anthropicEnterpriseCustomHeader);
        if (name.isEmpty())
            return std::nullopt;
        if (!isHttpToken(name))
            return AIError::networkError(QStringLiteral("the custom header name is not a valid HTTP header name"));
        if (!isSafeHeaderValue(key))
            return unsafeKey();
        headers.append({name.toLatin1(), key.toUtf8()});
        return std::nullopt;
    }
    if (!isSafeHeaderValue(key))
        return unsafeKey();
    headers.append({QByteArrayLiteral("x-api-key"), key.toUtf8()});
    headers.append({QByteArrayLiteral("anthropic-version"), QByteArrayLiteral("2023-06-01")});
    return std::nullopt;
}

std::variant<HttpRequest, AIFailure> ChatProtocol::buildRequest(const AISettings& settings,
                                                                const AIEndpoints& endpoints,
                                                                const QString& prompt, const QString& key,
                                                                std::chrono::milliseconds timeout)
{
    HttpRequest request;
    request.method = "POST";
    request.timeout = timeout;
    request.headers.append({QByteArrayLiteral("Content-Type"), QByteArrayLiteral("application/json")});
    const QString system = settings.systemInstruction();

    if (settings.provider == AIProvider::anthropic) {
        const auto url = wellFormedURL(anthropicAddress(settings, endpoints));
        if (!url)
            return AIFailure(AIError::networkError(QStringLiteral("invalid Anthropic URL")));
        request.url = *url;
        if (auto error = applyAnthropicAuthHeaders(settings, key, request.headers))
            return AIFailure(*error);
        acceptJson(request.headers);
        QJsonObject body;
        if (isBedrock(settings))
            body.insert(QStringLiteral("anthropic_version"), QStringLiteral("bedrock-2023-05-31"));
        else
            body.insert(QStringLiteral("model"), settings.model);
        body.insert(QStringLiteral("max_tokens"), settings.maxTokens);
        body.insert(QStringLiteral("system"), system);
        body.insert(QStringLiteral("messages"),
                    QJsonArray{QJsonObject{{QStringLiteral("role"), QStringLiteral("user")},
                                           {QStringLiteral("content"), prompt}}});
        request.body = compact(body);
        return request;
    }

    const auto url = wellFormedURL(settings.effectiveBaseURL(endpoints) + QStringLiteral("/chat/completions"));
    if (!url)
        return AIFailure(AIError::networkError(QStringLiteral("invalid base URL")));
    request.url = *url;
    if (auto error = applyBearer(key, request.headers))
        return AIFailure(*error);
    acceptJson(request.headers);
    QJsonObject body;
    body.insert(QStringLiteral("model"), settings.model);
    body.insert(QStringLiteral("messages"),
                QJsonArray{QJsonObject{{QStringLiteral("role"), QStringLiteral("system")},
                                       {QStringLiteral("content"), system}},
                           QJsonObject{{QStringLiteral("role"), QStringLiteral("user")},
                                       {QStringLiteral("content"), prompt}}});
    body.insert(QStringLiteral("temperature"), settings.temperature);
    body.insert(QStringLiteral("max_tokens"), settings.maxTokens);
    request.body = compact(body);
    return request;
}

AIResult<QByteArray> ChatProtocol::perform(const HttpResult& reply)
{
    if (const auto* error = std::get_if<TransportError>(&reply)) {
        if (error->kind == TransportError::Kind::timedOut)
            return AIError::timeout();
        return AIError::networkError(error->localizedDescription());
    }
    const auto& response = std::get<HttpResponse>(reply);
    // Gateways answer 201 or 203 with a whole reply; what decides is the body.
    if (ChatProtocol::isSuccessStatus(response.status))
        return response.body;
    return AIError::apiError(response.status, strictUtf8(response.body).value_or(QString()));
}

AIResult<QString> ChatProtocol::parseReply(const AISettings& settings, const HttpResult& reply)
{
    const AIResult<QByteArray> body = perform(reply);
    if (!body.ok())
        return body.failure();
    if (settings.provider == AIProvider::anthropic)
        return parseAnthropic(body.value());
    return parseCompletion(body.value());
}

} // namespace quillmark
