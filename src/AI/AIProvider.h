#pragma once

#include <QString>
#include <QStringList>

#include <array>
#include <optional>

namespace quillmark {

// The providers, in declaration order (also the order of allAIProviders()).
enum class AIProvider { openAI, anthropic, grok, ollama, custom };

// How the API key is presented to an Anthropic enterprise gateway.
enum class AnthropicEnterpriseAuthType { apiKey, bearer, custom };

// Which path and body form an Anthropic enterprise gateway expects.
enum class AnthropicEnterpriseEndpointStyle { standard, bedrockPath, bedrockInvoke, custom };

inline constexpr std::array<AIProvider, 5> allAIProviders{
    AIProvider::openAI, AIProvider::anthropic, AIProvider::grok, AIProvider::ollama, AIProvider::custom};
inline constexpr std::array<AnthropicEnterpriseAuthType, 3> allAnthropicEnterpriseAuthTypes{
    AnthropicEnterpriseAuthType::apiKey, AnthropicEnterpriseAuthType::bearer,
    AnthropicEnterpriseAuthType::custom};
inline constexpr std::array<AnthropicEnterpriseEndpointStyle, 4> allAnthropicEnterpriseEndpointStyles{
    AnthropicEnterpriseEndpointStyle::standard, AnthropicEnterpriseEndpointStyle::bedrockPath,
    AnthropicEnterpriseEndpointStyle::bedrockInvoke, AnthropicEnterpriseEndpointStyle::custom};

// The stored raw value texts ("openai", "api_key", "bedrock_path", ...).
QString rawValue(AIProvider provider);
QString rawValue(AnthropicEnterpriseAuthType type);
QString rawValue(AnthropicEnterpriseEndpointStyle style);

// Exactly the raw values, case-sensitive; none for anything else.
std::optional<AIProvider> aiProviderFromRawValue(const QString& text);
std::optional<AnthropicEnterpriseAuthType> anthropicEnterpriseAuthTypeFromRawValue(const QString& text);
std::optional<AnthropicEnterpriseEndpointStyle> anthropicEnterpriseEndpointStyleFromRawValue(const QString& text);

QString displayName(AIProvider provider);
QString defaultModel(AIProvider provider);
// The public base address (see AIEndpoints for the injectable form).
QString defaultBaseURL(AIProvider provider);
QStringList builtInModels(AIProvider provider);
// The provider's web page where a user makes an API key; empty for a provider without one.
QString apiKeyPageURL(AIProvider provider);

} // namespace quillmark
