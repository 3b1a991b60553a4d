#include "AI/AIProvider.h"

#include "AI/AIEndpoints.h"

namespace quillmark {

QString rawValue(AIProvider provider)
{
    switch (provider) {
    case AIProvider::openAI: return QStringLiteral("openai");
    case AIProvider::anthropic: return QStringLiteral("anthropic");
    case AIProvider::grok: return QStringLiteral("grok");
    case AIProvider::ollama: return QStringLiteral("ollama");
    case AIProvider::custom: return QStringLiteral("custom");
    }
    return {};
}

QString rawValue(AnthropicEnterpriseAuthType type)
{
    switch (type) {
    case AnthropicEnterpriseAuthType::apiKey: return QStringLiteral("api_key");
    case AnthropicEnterpriseAuthType::bearer: return QStringLiteral("bearer");
    case AnthropicEnterpriseAuthType::custom: return QStringLiteral("custom");
    }
    return {};
}

QString rawValue(AnthropicEnterpriseEndpointStyle style)
{
    switch (style) {
    case AnthropicEnterpriseEndpointStyle::standard: return QStringLiteral("standard");
    case AnthropicEnterpriseEndpointStyle::bedrockPath: return QStringLiteral("bedrock_path");
    case AnthropicEnterpriseEndpointStyle::bedrockInvoke: return QStringLiteral("bedrock_invoke");
    case AnthropicEnterpriseEndpointStyle::custom: return QStringLiteral("custom");
    }
    return {};
}

namespace {
template <typename Enum, std::size_t N>
std::optional<Enum> fromRaw(const std::array<Enum, N>& all, const QString& text)
{
    for (Enum value : all) {
        if (rawValue(value) == text)
            return value;
    }
    return std::nullopt;
}
} // namespace

std::optional<AIProvider> aiProviderFromRawValue(const QString& text)
{
    return fromRaw(allAIProviders, text);
}

std::optional<AnthropicEnterpriseAuthType> anthropicEnterpriseAuthTypeFromRawValue(const QString& text)
{
    return fromRaw(allAnthropicEnterpriseAuthTypes, text);
}

std::optional<AnthropicEnterpriseEndpointStyle> anthropicEnterpriseEndpointStyleFromRawValue(const QString& text)
{
    return fromRaw(allAnthropicEnterpriseEndpointStyles, text);
}

QString displayName(AIProvider provider)
{
    switch (provider) {
    case AIProvider::openAI: return QStringLiteral("OpenAI");
    case AIProvider::anthropic: return QStringLiteral("Anthropic");
    case AIProvider::grok: return QStringLiteral("Grok (xAI)");
    case AIProvider::ollama: return QStringLiteral("Ollama (Local)");
    case AIProvider::custom: return QStringLiteral("Custom");
    }
    return {};
}

QString defaultModel(AIProvider provider)
{
    switch (provider) {
    case AIProvider::openAI: return QStringLiteral("gpt-4o-mini");
    case AIProvider::anthropic: return QStringLiteral("claude-haiku-4-5-20251001");
    case AIProvider::grok: return QStringLiteral("grok-3-mini");
    case AIProvider::ollama: return QStringLiteral("llama3.2");
    case AIProvider::custom: return QString();
    }
    return {};
}

QString defaultBaseURL(AIProvider provider)
{
    return AIEndpoints::production().defaultBaseURL(provider);
}

QStringList builtInModels(AIProvider provider)
{
    switch (provider) {
    case AIProvider::openAI:
        return {QStringLiteral("gpt-4o-mini"), QStringLiteral("gpt-4o"), QStringLiteral("o3")};
    case AIProvider::anthropic:
        return {QStringLiteral("claude-haiku-4-5-20251001"), QStringLiteral("claude-sonnet-4-6"),
                QStringLiteral("claude-opus-4-7")};
    case AIProvider::grok:
        return {QStringLiteral("grok-3-mini"), QStringLiteral("grok-3")};
    case AIProvider::ollama:
    case AIProvider::custom:
        return {};
    }
    return {};
}

QString apiKeyPageURL(AIProvider provider)
{
    switch (provider) {
    case AIProvider::openAI:
        return QStringLiteral("https://platform.openai.com/api-keys");
    case AIProvider::anthropic:
        return QStringLiteral("https://console.anthropic.com/settings/keys");
    case AIProvider::grok:
        return QStringLiteral("https://console.x.ai/");
    case AIProvider::ollama:
    case AIProvider::custom:
        break;
    }
    return {};
}

} // namespace quillmark
