#include "AI/AIError.h"

#include "Foundation/TextHelpers.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace quillmark {

namespace {

// The message a provider put in an error body: {"error": {"message": …}}, else {"message": …},
// else the body's first 120 characters.
QString apiErrorMessage(const QString& body)
{
    const QJsonDocument document = QJsonDocument::fromJson(body.toUtf8());
    if (document.isObject()) {
        const QJsonObject root = document.object();
        const QJsonValue nested = root.value(QStringLiteral("error")).toObject().value(QStringLiteral("message"));
        if (nested.isString())
            return nested.toString();
        const QJsonValue top = root.value(QStringLiteral("message"));
        if (top.isString())
            return top.toString();
    }
    return TextHelpers::graphemePrefix(body, 120);
}

} // namespace

QString AIError::errorDescription() const
{
    switch (m_kind) {
    case Kind::networkError:
        return QStringLiteral("Network error: ") + m_text;
    case Kind::apiError:
        if (m_text.isEmpty())
            return QStringLiteral("API error %1").arg(m_status);
        return QStringLiteral("API error %1: %2").arg(m_status).arg(apiErrorMessage(m_text));
    case Kind::notConfigured:
        return QStringLiteral("AI provider not configured");
    case Kind::noAPIKey:
        return QStringLiteral("API key not set");
    case Kind::timeout:
        return QStringLiteral("Request timed out");
    case Kind::ollamaNotRunning:
        return QStringLiteral("Ollama not running \u2014 open Ollama and try again");
    case Kind::emptyResponse:
        return QStringLiteral("Empty response from model");
    }
    return QStringLiteral("AI provider not configured");
}

QString AIFailure::description() const
{
    if (const auto* error = std::get_if<AIError>(&m_failure))
        return error->errorDescription();
    return std::get<QString>(m_failure);
}

} // namespace quillmark
