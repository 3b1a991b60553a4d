#pragma once

#include "AI/AIProvider.h"
#include "Foundation/Preferences.h"
#include "Foundation/Setting.h"

#include <QString>

namespace quillmark {

// The enums are stored as their raw value texts.
inline void storeSettingValue(UserDefaults& defaults, const QString& key, AIProvider value)
{
    defaults.setString(key, rawValue(value));
}
inline void storeSettingValue(UserDefaults& defaults, const QString& key, AnthropicEnterpriseAuthType value)
{
    defaults.setString(key, rawValue(value));
}
inline void storeSettingValue(UserDefaults& defaults, const QString& key, AnthropicEnterpriseEndpointStyle value)
{
    defaults.setString(key, rawValue(value));
}

// The thirteen AI settings. None is mirrored. The model and the custom base address default to
// the provider's own values, which AIService supplies.
namespace AIKeys {

inline const Setting<AIProvider> provider{QStringLiteral("ai_provider"), AIProvider::openAI};
inline const Setting<QString> model{QStringLiteral("ai_model")};
inline const Setting<QString> customBaseURL{QStringLiteral("ai_base_url")};
inline const Setting<QString> anthropicEnterpriseBaseURL{QStringLiteral("ai_anthropic_enterprise_url")};
inline const Setting<AnthropicEnterpriseAuthType> anthropicEnterpriseAuthType{
    QStringLiteral("ai_anthropic_enterprise_auth"), AnthropicEnterpriseAuthType::bearer};
inline const Setting<QString> anthropicEnterpriseCustomHeader{QStringLiteral("ai_anthropic_enterprise_header")};
inline const Setting<AnthropicEnterpriseEndpointStyle> anthropicEnterpriseEndpointStyle{
    QStringLiteral("ai_anthropic_enterprise_endpoint"), AnthropicEnterpriseEndpointStyle::standard};
inline const Setting<QString> anthropicEnterpriseCustomEndpoint{QStringLiteral("ai_anthropic_enterprise_custom_endpoint")};
inline const Setting<QString> globalSystemPrompt{QStringLiteral("ai_system_prompt")};
inline const Setting<double> temperature{QStringLiteral("ai_temperature"), 0.7};
inline const Setting<qint64> maxTokens{QStringLiteral("ai_max_tokens"), 1024};
inline const Setting<bool> isEnabled{QStringLiteral("ai_enabled"), false};
inline const Setting<qint64> ollamaPort{QStringLiteral("ai_ollama_port"), 11434};

} // namespace AIKeys

} // namespace quillmark
