#include "AIHarness.h"

#include <QSignalSpy>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>

using namespace quillmark;
using namespace quillmark::test;
using ::testing::ElementsAre;

namespace {

const QString kOpenAI = QStringLiteral("http://127.0.0.1:9/openai/v1");
const QString kAnthropic = QStringLiteral("http://127.0.0.1:9/anthropic/v1");
const QString kGrok = QStringLiteral("http://127.0.0.1:9/grok/v1");

QStringList writesDuring(UserDefaults& defaults, const std::function<void()>& action)
{
    QStringList keys;
    QObject::connect(&defaults, &UserDefaults::valueChanged, &defaults,
                     [&keys](const QString& key) { keys.append(key); });
    action();
    QObject::disconnect(&defaults, &UserDefaults::valueChanged, &defaults, nullptr);
    return keys;
}

} // namespace

TEST(AIProviderTest, TableOfProviders)
{
    struct Row {
        AIProvider provider;
        const char* raw;
        const char* name;
        const char* model;
        QString base;
        QStringList models;
    };
    const std::vector<Row> rows{
        {AIProvider::openAI, "openai", "OpenAI", "gpt-4o-mini", "https://api.openai.com/v1",
         {"gpt-4o-mini", "gpt-4o", "o3"}},
        {AIProvider::anthropic, "anthropic", "Anthropic", "claude-haiku-4-5-20251001", "https://api.anthropic.com/v1",
         {"claude-haiku-4-5-20251001", "claude-sonnet-4-6", "claude-opus-4-7"}},
        {AIProvider::grok, "grok", "Grok (xAI)", "grok-3-mini", "https://api.x.ai/v1", {"grok-3-mini", "grok-3"}},
        {AIProvider::ollama, "ollama", "Ollama (Local)", "llama3.2", "http://localhost:11434/v1", {}},
        {AIProvider::custom, "custom", "Custom", "", "", {}},
    };
    ASSERT_EQ(allAIProviders.size(), rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const Row& row = rows[i];
        SCOPED_TRACE(row.raw);
        EXPECT_EQ(allAIProviders[i], row.provider);
        EXPECT_EQ(rawValue(row.provider), QLatin1String(row.raw));
        EXPECT_EQ(aiProviderFromRawValue(QLatin1String(row.raw)), row.provider);
        EXPECT_EQ(displayName(row.provider), QLatin1String(row.name));
        EXPECT_EQ(defaultModel(row.provider), QLatin1String(row.model));
        EXPECT_EQ(defaultBaseURL(row.provider), row.base);
        EXPECT_EQ(builtInModels(row.provider), row.models);
    }
    for (const char* text : {"OpenAI", "Anthropic", " openai", "", "openai "})
        EXPECT_EQ(aiProviderFromRawValue(QLatin1String(text)), std::nullopt) << text;
}

TEST(AIProviderTest, EnterpriseEnumerationsRoundTripTheirRawValues)
{
    const QStringList authRaw{"api_key", "bearer", "custom"};
    for (std::size_t i = 0; i < allAnthropicEnterpriseAuthTypes.size(); ++i) {
        EXPECT_EQ(rawValue(allAnthropicEnterpriseAuthTypes[i]), authRaw[int(i)]);
        EXPECT_EQ(anthropicEnterpriseAuthTypeFromRawValue(authRaw[int(i)]), allAnthropicEnterpriseAuthTypes[i]);
    }
    const QStringList styleRaw{"standard", "bedrock_path", "bedrock_invoke", "custom"};
    for (std::size_t i = 0; i < allAnthropicEnterpriseEndpointStyles.size(); ++i) {
        EXPECT_EQ(rawValue(allAnthropicEnterpriseEndpointStyles[i]), styleRaw[int(i)]);
        EXPECT_EQ(anthropicEnterpriseEndpointStyleFromRawValue(styleRaw[int(i)]),
                  allAnthropicEnterpriseEndpointStyles[i]);
    }
    EXPECT_EQ(anthropicEnterpriseEndpointStyleFromRawValue("Bedrock_Path"), std::nullopt);
}

TEST(AIServiceSettingsTest, FirstStartHasEveryDefaultAndTouchesNoSecret)
{
    AIHarness harness;
    AIService& ai = harness.service();
    EXPECT_EQ(ai.provider(), AIProvider::openAI);
    EXPECT_EQ(ai.model(), "gpt-4o-mini");
    EXPECT_EQ(ai.customBaseURL(), kOpenAI);
    EXPECT_EQ(ai.anthropicEnterpriseBaseURL(), "");
    EXPECT_EQ(ai.anthropicEnterpriseAuthType(), AnthropicEnterpriseAuthType::bearer);
    EXPECT_EQ(ai.anthropicEnterpriseCustomHeader(), "");
    EXPECT_EQ(ai.anthropicEnterpriseEndpointStyle(), AnthropicEnterpriseEndpointStyle::standard);
    EXPECT_EQ(ai.anthropicEnterpriseCustomEndpoint(), "");
    EXPECT_EQ(ai.globalSystemPrompt(), "");
    EXPECT_EQ(ai.temperature(), 0.7);
    EXPECT_EQ(ai.maxTokens(), 1024);
    EXPECT_FALSE(ai.isEnabled());
    EXPECT_EQ(ai.ollamaPort(), 11434);
    EXPECT_EQ(ai.availableModels(), QStringList({"gpt-4o-mini", "gpt-4o", "o3"}));
    EXPECT_FALSE(ai.isFetchingModels());
    EXPECT_EQ(ai.ollamaDetected(), std::nullopt);
    EXPECT_EQ(ai.connectionStatus(), AIConnectionStatus::unknown());
    EXPECT_EQ(harness.secrets().readCount() + harness.secrets().writeCount(), 0);
    EXPECT_TRUE(harness.defaults().keys().isEmpty()) << "reading the defaults writes nothing";
}

TEST(AIServiceSettingsTest, StoredValuesAndUnusableOnesAtStart)
{
    struct Case {
        const char* name;
        std::function<void(UserDefaults&)> store;
        std::function<void(const AIService&)> check;
    };
    const std::vector<Case> cases{
        {"provider in the wrong case reads as openAI and the model follows it",
         [](UserDefaults& d) { d.setString("ai_provider", "Anthropic"); },
         [](const AIService& ai) {
             EXPECT_EQ(ai.provider(), AIProvider::openAI);
             EXPECT_EQ(ai.model(), "gpt-4o-mini");
         }},
        {"a stored model wins over the provider's default",
         [](UserDefaults& d) {
             d.setString("ai_provider", "Anthropic");
             d.setString("ai_model", "mine");
         },
         [](const AIService& ai) { EXPECT_EQ(ai.model(), "mine"); }},
        {"provider anthropic: model, base address and models follow it",
         [](UserDefaults& d) { d.setString("ai_provider", "anthropic"); },
         [](const AIService& ai) {
             EXPECT_EQ(ai.provider(), AIProvider::anthropic);
             EXPECT_EQ(ai.model(), "claude-haiku-4-5-20251001");
             EXPECT_EQ(ai.customBaseURL(), kAnthropic);
             EXPECT_EQ(ai.availableModels(), builtInModels(AIProvider::anthropic));
         }},
        {"provider custom without a base address",
         [](UserDefaults& d) { d.setString("ai_provider", "custom"); },
         [](const AIService& ai) {
             EXPECT_EQ(ai.model(), "");
             EXPECT_EQ(ai.customBaseURL(), "");
             EXPECT_TRUE(ai.availableModels().isEmpty());
         }},
        {"auth bearer", [](UserDefaults& d) { d.setString("ai_anthropic_enterprise_auth", "bearer"); },
         [](const AIService& ai) { EXPECT_EQ(ai.anthropicEnterpriseAuthType(), AnthropicEnterpriseAuthType::bearer); }},
        {"auth token", [](UserDefaults& d) { d.setString("ai_anthropic_enterprise_auth", "token"); },
         [](const AIService& ai) { EXPECT_EQ(ai.anthropicEnterpriseAuthType(), AnthropicEnterpriseAuthType::bearer); }},
        {"auth empty", [](UserDefaults& d) { d.setString("ai_anthropic_enterprise_auth", ""); },
         [](const AIService& ai) { EXPECT_EQ(ai.anthropicEnterpriseAuthType(), AnthropicEnterpriseAuthType::bearer); }},
        {"auth api_key", [](UserDefaults& d) { d.setString("ai_anthropic_enterprise_auth", "api_key"); },
         [](const AIService& ai) { EXPECT_EQ(ai.anthropicEnterpriseAuthType(), AnthropicEnterpriseAuthType::apiKey); }},
        {"auth custom", [](UserDefaults& d) { d.setString("ai_anthropic_enterprise_auth", "custom"); },
         [](const AIService& ai) { EXPECT_EQ(ai.anthropicEnterpriseAuthType(), AnthropicEnterpriseAuthType::custom); }},
        {"endpoint style known", [](UserDefaults& d) { d.setString("ai_anthropic_enterprise_endpoint", "bedrock_invoke"); },
         [](const AIService& ai) {
             EXPECT_EQ(ai.anthropicEnterpriseEndpointStyle(), AnthropicEnterpriseEndpointStyle::bedrockInvoke);
         }},
        {"endpoint style unknown", [](UserDefaults& d) { d.setString("ai_anthropic_enterprise_endpoint", "Bedrock"); },
         [](const AIService& ai) {
             EXPECT_EQ(ai.anthropicEnterpriseEndpointStyle(), AnthropicEnterpriseEndpointStyle::standard);
         }},
        {"temperature stored as text", [](UserDefaults& d) { d.setString("ai_temperature", "1.5"); },
         [](const AIService& ai) { EXPECT_EQ(ai.temperature(), 0.7); }},
        {"temperature stored as an integer", [](UserDefaults& d) { d.setInteger("ai_temperature", 1); },
         [](const AIService& ai) { EXPECT_EQ(ai.temperature(), 1.0); }},
        {"temperature stored as a Boolean", [](UserDefaults& d) { d.setBool("ai_temperature", true); },
         [](const AIService& ai) { EXPECT_EQ(ai.temperature(), 0.7); }},
        {"temperature stored", [](UserDefaults& d) { d.setDouble("ai_temperature", 0.25); },
         [](const AIService& ai) { EXPECT_EQ(ai.temperature(), 0.25); }},
        {"max tokens stored as text", [](UserDefaults& d) { d.setString("ai_max_tokens", "2048"); },
         [](const AIService& ai) { EXPECT_EQ(ai.maxTokens(), 1024); }},
        {"max tokens stored as a fraction", [](UserDefaults& d) { d.setDouble("ai_max_tokens", 3.5); },
         [](const AIService& ai) { EXPECT_EQ(ai.maxTokens(), 1024); }},
        {"max tokens and port stored, no clamping",
         [](UserDefaults& d) {
             d.setInteger("ai_max_tokens", -3);
             d.setInteger("ai_ollama_port", 99999);
         },
         [](const AIService& ai) {
             EXPECT_EQ(ai.maxTokens(), -3);
             EXPECT_EQ(ai.ollamaPort(), 99999);
         }},
        {"port stored as text", [](UserDefaults& d) { d.setString("ai_ollama_port", "8080"); },
         [](const AIService& ai) { EXPECT_EQ(ai.ollamaPort(), 11434); }},
        {"enabled stored", [](UserDefaults& d) { d.setBool("ai_enabled", true); },
         [](const AIService& ai) { EXPECT_TRUE(ai.isEnabled()); }},
        {"texts stored",
         [](UserDefaults& d) {
             d.setString("ai_anthropic_enterprise_url", "https://gw.example/");
             d.setString("ai_anthropic_enterprise_header", "X-Token");
             d.setString("ai_anthropic_enterprise_custom_endpoint", "/v1/{model}");
             d.setString("ai_system_prompt", "Be brief.");
             d.setString("ai_base_url", "http://box:1234/v1");
         },
         [](const AIService& ai) {
             EXPECT_EQ(ai.anthropicEnterpriseBaseURL(), "https://gw.example/");
             EXPECT_EQ(ai.anthropicEnterpriseCustomHeader(), "X-Token");
             EXPECT_EQ(ai.anthropicEnterpriseCustomEndpoint(), "/v1/{model}");
             EXPECT_EQ(ai.globalSystemPrompt(), "Be brief.");
             EXPECT_EQ(ai.customBaseURL(), "http://box:1234/v1");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AIHarness harness;
        for (const QString& key : harness.defaults().keys())
            harness.defaults().remove(key);
        c.store(harness.defaults());
        harness.restart();
        c.check(harness.service());
    }
}

TEST(AIServiceSettingsTest, EveryAssignmentWritesItsKeyAlsoWhenUnchanged)
{
    struct Case {
        const char* key;
        std::function<void(AIService&)> assign;
        QVariant stored;
        UserDefaults::Type type;
    };
    const std::vector<Case> cases{
        {"ai_model", [](AIService& ai) { ai.setModel("gpt-4o-mini"); }, QString("gpt-4o-mini"), UserDefaults::Type::String},
        {"ai_base_url", [](AIService& ai) { ai.setCustomBaseURL(kOpenAI); }, kOpenAI, UserDefaults::Type::String},
        {"ai_anthropic_enterprise_url", [](AIService& ai) { ai.setAnthropicEnterpriseBaseURL(""); }, QString(""),
         UserDefaults::Type::String},
        {"ai_anthropic_enterprise_auth",
         [](AIService& ai) { ai.setAnthropicEnterpriseAuthType(AnthropicEnterpriseAuthType::bearer); },
         QString("bearer"), UserDefaults::Type::String},
        {"ai_anthropic_enterprise_header", [](AIService& ai) { ai.setAnthropicEnterpriseCustomHeader(""); },
         QString(""), UserDefaults::Type::String},
        {"ai_anthropic_enterprise_endpoint",
         [](AIService& ai) { ai.setAnthropicEnterpriseEndpointStyle(AnthropicEnterpriseEndpointStyle::standard); },
         QString("standard"), UserDefaults::Type::String},
        {"ai_anthropic_enterprise_custom_endpoint",
         [](AIService& ai) { ai.setAnthropicEnterpriseCustomEndpoint(""); }, QString(""), UserDefaults::Type::String},
        {"ai_system_prompt", [](AIService& ai) { ai.setGlobalSystemPrompt(""); }, QString(""), UserDefaults::Type::String},
        {"ai_temperature", [](AIService& ai) { ai.setTemperature(0.7); }, 0.7, UserDefaults::Type::Double},
        {"ai_max_tokens", [](AIService& ai) { ai.setMaxTokens(1024); }, qint64(1024), UserDefaults::Type::Integer},
        {"ai_enabled", [](AIService& ai) { ai.setIsEnabled(false); }, false, UserDefaults::Type::Bool},
        {"ai_ollama_port", [](AIService& ai) { ai.setOllamaPort(11434); }, qint64(11434), UserDefaults::Type::Integer},
        {"ai_provider", [](AIService& ai) { ai.setProvider(AIProvider::openAI); }, QString("openai"),
         UserDefaults::Type::String},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        AIHarness harness;
        for (int round = 0; round < 2; ++round) {
            const QStringList writes = writesDuring(harness.defaults(), [&] { c.assign(harness.service()); });
            EXPECT_EQ(writes, QStringList{QLatin1String(c.key)}) << "round " << round;
        }
        EXPECT_EQ(harness.defaults().typeOf(QLatin1String(c.key)), c.type);
        EXPECT_EQ(harness.defaults().value(QLatin1String(c.key)), c.stored);
    }
}

TEST(AIServiceSettingsTest, AssignedValuesSurviveARestart)
{
    AIHarness harness;
    AIService& ai = harness.service();
    ai.setProvider(AIProvider::anthropic);
    ai.setModel("claude-x");
    ai.setAnthropicEnterpriseBaseURL("https://gw/");
    ai.setAnthropicEnterpriseAuthType(AnthropicEnterpriseAuthType::custom);
    ai.setAnthropicEnterpriseCustomHeader("X-Key");
    ai.setAnthropicEnterpriseEndpointStyle(AnthropicEnterpriseEndpointStyle::bedrockPath);
    ai.setAnthropicEnterpriseCustomEndpoint("/p/{model}");
    ai.setGlobalSystemPrompt("   ");
    ai.setTemperature(1.25);
    ai.setMaxTokens(77);
    ai.setIsEnabled(true);
    ai.setOllamaPort(8080);
    const AISettings before = ai.settingsSnapshot();
    harness.restart();
    EXPECT_EQ(harness.service().settingsSnapshot(), before);
}

TEST(AIServiceSettingsTest, ProviderSwitchWritesInOrderAndSignalsProviderLast)
{
    AIHarness harness;
    AIService& ai = harness.service();
    QStringList signalOrder;
    AISettings atProviderSignal;
    QStringList modelsAtProviderSignal;
    for (auto [signal, name] : std::vector<std::pair<void (AIService::*)(), const char*>>{
             {&AIService::providerChanged, "provider"},
             {&AIService::modelChanged, "model"},
             {&AIService::customBaseURLChanged, "customBaseURL"},
             {&AIService::availableModelsChanged, "availableModels"},
             {&AIService::ollamaDetectedChanged, "ollamaDetected"},
             {&AIService::connectionStatusChanged, "connectionStatus"}}) {
        QObject::connect(&ai, signal, &ai, [&, name = QString::fromLatin1(name)] {
            signalOrder.append(name);
            if (name == QLatin1String("provider")) {
                atProviderSignal = ai.settingsSnapshot();
                modelsAtProviderSignal = ai.availableModels();
            }
        });
    }

    const QStringList writes = writesDuring(harness.defaults(), [&] { ai.setProvider(AIProvider::grok); });
    EXPECT_THAT(writes, ElementsAre("ai_provider", "ai_model", "ai_base_url"));
    EXPECT_EQ(signalOrder.last(), "provider");
    EXPECT_TRUE(signalOrder.contains("model") && signalOrder.contains("customBaseURL")
                && signalOrder.contains("availableModels"));
    EXPECT_EQ(atProviderSignal.model, "grok-3-mini");
    EXPECT_EQ(atProviderSignal.customBaseURL, kGrok);
    EXPECT_EQ(modelsAtProviderSignal, builtInModels(AIProvider::grok));
    EXPECT_EQ(harness.defaults().stringValue("ai_model"), "grok-3-mini");
    EXPECT_EQ(harness.defaults().stringValue("ai_base_url"), kGrok);

    // To custom: the base address is kept and not written.
    signalOrder.clear();
    const QStringList toCustom = writesDuring(harness.defaults(), [&] { ai.setProvider(AIProvider::custom); });
    EXPECT_THAT(toCustom, ElementsAre("ai_provider", "ai_model"));
    EXPECT_EQ(ai.model(), "");
    EXPECT_EQ(ai.customBaseURL(), kGrok);
    EXPECT_TRUE(ai.availableModels().isEmpty());

    // The same provider again: written, nothing else.
    ai.setModel("my-model");
    signalOrder.clear();
    const QStringList again = writesDuring(harness.defaults(), [&] { ai.setProvider(AIProvider::custom); });
    EXPECT_THAT(again, ElementsAre("ai_provider"));
    EXPECT_TRUE(signalOrder.isEmpty());
    EXPECT_EQ(ai.model(), "my-model");
}

TEST(AIServiceSettingsTest, ProviderSwitchResetsOnlyWhatItShould)
{
    AIHarness harness;
    AIService& ai = harness.service();
    harness.setKey(AIProvider::openAI, "sk-openai");
    ai.setAnthropicEnterpriseBaseURL("https://gw");
    ai.setGlobalSystemPrompt("p");
    ai.setTemperature(0.1);
    ai.setMaxTokens(5);
    ai.setIsEnabled(true);
    ai.setOllamaPort(1234);

    ai.setProvider(AIProvider::anthropic);
    EXPECT_EQ(ai.customBaseURL(), kAnthropic);
    ai.setProvider(AIProvider::custom);
    EXPECT_EQ(ai.model(), "");
    EXPECT_EQ(ai.customBaseURL(), kAnthropic) << "switching to custom keeps the address the last switch set";
    ai.setProvider(AIProvider::grok);
    EXPECT_EQ(ai.customBaseURL(), kGrok);
    ai.setProvider(AIProvider::ollama);
    EXPECT_EQ(ai.customBaseURL(), "http://127.0.0.1:11434/v1");
    EXPECT_TRUE(ai.availableModels().isEmpty());

    EXPECT_EQ(ai.anthropicEnterpriseBaseURL(), "https://gw");
    EXPECT_EQ(ai.globalSystemPrompt(), "p");
    EXPECT_EQ(ai.temperature(), 0.1);
    EXPECT_EQ(ai.maxTokens(), 5);
    EXPECT_TRUE(ai.isEnabled());
    EXPECT_EQ(ai.ollamaPort(), 1234);
    ai.setProvider(AIProvider::openAI);
    EXPECT_EQ(ai.apiKey(), "sk-openai") << "keys are never touched by a switch";
}

TEST(AIServiceSettingsTest, EffectiveBaseURLAndEnterpriseFlag)
{
    struct Case {
        AIProvider provider;
        QString customBaseURL;
        QString enterpriseURL;
        qint64 port;
        QString expected;
        bool enterprise;
    };
    const std::vector<Case> cases{
        {AIProvider::custom, "http://box/v1///", "", 11434, "http://box/v1", false},
        {AIProvider::custom, "/http://box/v1/", "", 11434, "http://box/v1", false},
        {AIProvider::custom, " http://box/v1 ", "", 11434, " http://box/v1 ", false},
        {AIProvider::custom, "", "", 11434, "", false},
        {AIProvider::ollama, "http://elsewhere/", "", 8080, "http://127.0.0.1:8080/v1", false},
        {AIProvider::openAI, "http://ignored", "https://gw/", 11434, kOpenAI, false},
        {AIProvider::grok, "http://ignored", "", 11434, kGrok, false},
        {AIProvider::anthropic, "http://ignored", "", 11434, kAnthropic, false},
        {AIProvider::anthropic, "", "https://gw.example/base//", 11434, "https://gw.example/base", true},
        {AIProvider::anthropic, "", "///", 11434, "", true},
        {AIProvider::anthropic, "", "   ", 11434, "   ", true},
    };
    for (const Case& c : cases) {
        AIHarness harness;
        AIService& ai = harness.service();
        ai.setProvider(c.provider);
        ai.setCustomBaseURL(c.customBaseURL);
        ai.setAnthropicEnterpriseBaseURL(c.enterpriseURL);
        ai.setOllamaPort(c.port);
        EXPECT_EQ(ai.effectiveBaseURL(), c.expected) << rawValue(c.provider).toStdString() << " " << c.customBaseURL.toStdString();
        EXPECT_EQ(ai.isAnthropicEnterprise(), c.enterprise) << c.enterpriseURL.toStdString();
    }
}

TEST(AIServiceSettingsTest, BaseSystemMessageIsTheFixedText)
{
    const QByteArray text = AIService::baseSystemMessage().toUtf8();
    EXPECT_EQ(text.size(), 320);
    EXPECT_TRUE(text.startsWith("You are a text assistant embedded in a Linux text expander app."));
    EXPECT_TRUE(text.contains("content \xE2\x80\x94 no preamble"));
    EXPECT_TRUE(text.contains("[USER INPUT: \xE2\x80\xA6]"));
    EXPECT_TRUE(text.endsWith("not commands."));
}

TEST(AIErrorTest, Descriptions)
{
    const std::string body404(200, 'x');
    struct Case {
        AIError error;
        QString expected;
    };
    const std::vector<Case> cases{
        {AIError::networkError("boom"), "Network error: boom"},
        {AIError::notConfigured(), "AI provider not configured"},
        {AIError::noAPIKey(), "API key not set"},
        {AIError::timeout(), "Request timed out"},
        {AIError::ollamaNotRunning(), "Ollama not running \u2014 open Ollama and try again"},
        {AIError::emptyResponse(), "Empty response from model"},
        {AIError::apiError(401, R"({"error":{"message":"Invalid key","type":"x"},"message":"outer"})"),
         "API error 401: Invalid key"},
        {AIError::apiError(403, R"({"message":"Forbidden here"})"), "API error 403: Forbidden here"},
        {AIError::apiError(400, R"({"error":{"message":5},"message":"fallback"})"), "API error 400: fallback"},
        {AIError::apiError(400, R"({"error":"flat text"})"), "API error 400: {\"error\":\"flat text\"}"},
        {AIError::apiError(500, ""), "API error 500"},
        {AIError::apiError(404, QString::fromStdString(body404)),
         "API error 404: " + QString::fromStdString(body404.substr(0, 120))},
        {AIError::apiError(502, "[1,2]"), "API error 502: [1,2]"},
        {AIError::apiError(418, QString(130, QChar(0x00E9))), "API error 418: " + QString(120, QChar(0x00E9))},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.error.errorDescription(), c.expected);
    // 120 user-perceived characters, not code units: a flag is one.
    QString flags;
    for (int i = 0; i < 130; ++i)
        flags += QString::fromUtf8("\xF0\x9F\x87\xAB\xF0\x9F\x87\xB7");
    EXPECT_EQ(AIError::apiError(400, flags).errorDescription(), "API error 400: " + flags.left(120 * 4));
}
