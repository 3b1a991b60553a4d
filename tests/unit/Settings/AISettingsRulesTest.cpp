#include "Settings/AISettingsView.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

using namespace quillmark;

namespace {

TEST(AISettingsRules, PortTextIsAWholeDecimalNumberWithinThePortRange)
{
    struct Case {
        QString text;
        std::optional<qint64> port;
    };
    const std::vector<Case> cases = {
        {QStringLiteral("8080"), 8080},
        {QStringLiteral("+8080"), 8080},
        {QStringLiteral("08080"), 8080},
        {QStringLiteral("1"), 1},
        {QStringLiteral("65535"), 65535},
        {QStringLiteral("0000000000000000000000011434"), 11434},
        {QStringLiteral("0"), std::nullopt},
        {QStringLiteral("-0"), std::nullopt},
        {QStringLiteral("65536"), std::nullopt},
        {QStringLiteral("-1"), std::nullopt},
        {QStringLiteral("-8080"), std::nullopt},
        {QStringLiteral("80a"), std::nullopt},
        {QStringLiteral(""), std::nullopt},
        {QStringLiteral("+"), std::nullopt},
        {QStringLiteral("+-80"), std::nullopt},
        {QStringLiteral(" 8080"), std::nullopt},
        {QStringLiteral("8080 "), std::nullopt},
        {QStringLiteral("8,080"), std::nullopt},
        {QStringLiteral("8080.0"), std::nullopt},
        {QStringLiteral("0x1F90"), std::nullopt},
        // Digits of other scripts are digits to a locale-aware parser, not to a port field.
        {QString::fromUtf8("\xd9\xa8\xd9\xa0\xd9\xa8\xd9\xa0"), std::nullopt},
        {QString::fromUtf8("\xef\xbc\x98\xef\xbc\x90\xef\xbc\x98\xef\xbc\x90"), std::nullopt},
        // Larger than any 64-bit integer: refused, not wrapped round into the range.
        {QStringLiteral("18446744073709559696"), std::nullopt},
        {QStringLiteral("99999999999999999999999999999999998080"), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(AISettingsView::parsePort(c.text), c.port);
    }
}

TEST(AISettingsRules, CustomSettingsAreAKeyOrAnythingDifferentFromTheProvidersDefaults)
{
    const auto settingsOf = [](AIProvider provider) {
        AISettings s;
        s.provider = provider;
        s.model = defaultModel(provider);
        s.customBaseURL = provider == AIProvider::custom ? QString() : QStringLiteral("https://api.example/v1");
        return s;
    };
    struct Case {
        const char* name;
        AIProvider provider;
        std::function<void(AISettings&)> change;
        QString key;
        bool custom;
    };
    const std::vector<Case> cases = {
        {"defaults, no key", AIProvider::openAI, {}, {}, false},
        {"a stored key", AIProvider::openAI, {}, QStringLiteral("sk"), true},
        {"a key of blanks", AIProvider::grok, {}, QStringLiteral("  "), true},
        {"a key counts for ollama too", AIProvider::ollama, {}, QStringLiteral("k"), true},
        {"another model", AIProvider::openAI, [](AISettings& s) { s.model = QStringLiteral("gpt-4o"); }, {}, true},
        {"the model in other case", AIProvider::grok, [](AISettings& s) { s.model = QStringLiteral("Grok-3-mini"); }, {}, true},
        {"the model with a blank", AIProvider::anthropic,
         [](AISettings& s) { s.model = QStringLiteral("claude-haiku-4-5-20251001 "); }, {}, true},
        {"anthropic defaults", AIProvider::anthropic, {}, {}, false},
        {"a gateway address", AIProvider::anthropic,
         [](AISettings& s) { s.anthropicEnterpriseBaseURL = QStringLiteral("https://gw"); }, {}, true},
        {"a gateway address of blanks", AIProvider::anthropic,
         [](AISettings& s) { s.anthropicEnterpriseBaseURL = QStringLiteral(" "); }, {}, true},
        {"a gateway address is not openai's", AIProvider::openAI,
         [](AISettings& s) { s.anthropicEnterpriseBaseURL = QStringLiteral("https://gw"); }, {}, false},
        {"ollama defaults", AIProvider::ollama, {}, {}, false},
        {"another port", AIProvider::ollama, [](AISettings& s) { s.ollamaPort = 8080; }, {}, true},
        {"a port is not grok's", AIProvider::grok, [](AISettings& s) { s.ollamaPort = 8080; }, {}, false},
        {"custom defaults", AIProvider::custom, {}, {}, false},
        {"a custom base address", AIProvider::custom,
         [](AISettings& s) { s.customBaseURL = QStringLiteral("http://localhost:1234/v1"); }, {}, true},
        {"any custom model", AIProvider::custom, [](AISettings& s) { s.model = QStringLiteral("x"); }, {}, true},
        {"a base address is not anthropic's", AIProvider::anthropic,
         [](AISettings& s) { s.customBaseURL = QStringLiteral("http://elsewhere"); }, {}, false},
        {"sampling is never a reason", AIProvider::openAI,
         [](AISettings& s) {
             s.temperature = 1.5;
             s.maxTokens = 64;
             s.globalSystemPrompt = QStringLiteral("Be brief.");
         },
         {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AISettings settings = settingsOf(c.provider);
        if (c.change)
            c.change(settings);
        EXPECT_EQ(AISettingsView::hasCustomSettings(settings, c.key), c.custom);
    }
}

TEST(AISettingsRules, ProviderSwitchAlertTexts)
{
    EXPECT_EQ(AISettingsView::providerSwitchTitle(AIProvider::grok), "Switch to Grok (xAI)?");
    EXPECT_EQ(AISettingsView::providerSwitchTitle(AIProvider::ollama), "Switch to Ollama (Local)?");
    EXPECT_EQ(AISettingsView::providerSwitchTitle(std::nullopt), "Switch Provider?");
    EXPECT_EQ(AISettingsView::keepProviderText(AIProvider::openAI), "Keep OpenAI");
    EXPECT_EQ(AISettingsView::providerSwitchMessage(AIProvider::anthropic),
              "Your Anthropic model and connection settings will be reset to defaults for the new provider. Your API "
              "key is saved separately and won't be lost.");
}

} // namespace
