#include "AI/AIEndpoints.h"

namespace quillmark {

AIEndpoints AIEndpoints::production()
{
    return AIEndpoints{QStringLiteral("https://api.openai.com/v1"),
                       QStringLiteral("https://api.anthropic.com/v1"),
                       QStringLiteral("https://api.x.ai/v1"), QStringLiteral("localhost")};
}

QString AIEndpoints::defaultBaseURL(AIProvider provider) const
{
    switch (provider) {
    case AIProvider::openAI: return openAIBaseURL;
    case AIProvider::anthropic: return anthropicBaseURL;
    case AIProvider::grok: return grokBaseURL;
    case AIProvider::ollama: return QStringLiteral("http://%1:11434/v1").arg(loopbackHost);
    case AIProvider::custom: return QString();
    }
    return {};
}

} // namespace quillmark
