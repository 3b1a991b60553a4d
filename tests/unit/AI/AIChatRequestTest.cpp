#include "AIHarness.h"
#include "support/RecordingServer.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

#include <algorithm>

using namespace quillmark;
using namespace quillmark::test;

namespace {

const std::string kCompletion = R"({"id":"x","choices":[{"index":0,"message":{"role":"assistant","content":" Hi! \n"}}]})";
const std::string kAnthropicReply = R"({"content":[{"type":"text","text":"Hello there\n"}],"role":"assistant"})";

class AIChatRequestTest : public ::testing::Test {
protected:
    AIChatRequestTest() : harness(server.url())
    {
        server.reply({200, kCompletion});
        ai().setModel("test-model");
        ai().setTemperature(0.5);
        ai().setMaxTokens(256);
    }

    AIService& ai() { return harness.service(); }
    AIResult<QString> generate(const QString& prompt = QStringLiteral("Say hi"))
    {
        return awaitResult(ai().generate(prompt));
    }
    QString failureText(const AIResult<QString>& result)
    {
        return result.ok() ? QStringLiteral("<ok: %1>").arg(result.value()) : result.failure().description();
    }

    RecordingServer server;
    AIHarness harness;
};

QJsonObject openAIBody(const QString& model, const QString& system, const QString& prompt, double temperature,
                       qint64 maxTokens)
{
    return QJsonObject{
        {"model", model},
        {"messages", QJsonArray{QJsonObject{{"role", "system"}, {"content", system}},
                                QJsonObject{{"role", "user"}, {"content", prompt}}}},
        {"temperature", temperature},
        {"max_tokens", maxTokens},
    };
}

} // namespace

TEST_F(AIChatRequestTest, OpenAICompatibleProvidersBuildTheirRequests)
{
    struct Case {
        AIProvider provider;
        std::string path;
        bool withKey;
        std::function<void(AIService&)> setUp;
    };
    const std::vector<Case> cases{
        {AIProvider::openAI, "/openai/v1/chat/completions", true, {}},
        {AIProvider::grok, "/grok/v1/chat/completions", true, {}},
        {AIProvider::custom, "/custom/v1/chat/completions", true,
         [this](AIService& ai) { ai.setCustomBaseURL(server.url("/custom/v1//")); }},
        {AIProvider::ollama, "/v1/chat/completions", false, [this](AIService& ai) { ai.setOllamaPort(server.port()); }},
        {AIProvider::ollama, "/v1/chat/completions", true, [this](AIService& ai) { ai.setOllamaPort(server.port()); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path + (c.withKey ? " with key" : " without key"));
        ai().setProvider(c.provider);
        ai().setModel("m-1");
        ai().setGlobalSystemPrompt("   ");
        harness.setKey(c.provider, c.withKey ? "sk-" + rawValue(c.provider) : "");
        if (!c.withKey)
            harness.secrets().remove(AIService::keychainService(), AIService::keychainAccount(c.provider));
        if (c.setUp)
            c.setUp(ai());
        const std::size_t before = server.requestCount();

        const AIResult<QString> result = generate("Write a haiku");
        ASSERT_TRUE(result.ok()) << failureText(result).toStdString();
        EXPECT_EQ(result.value(), "Hi!");
        ASSERT_EQ(server.requestCount(), before + 1);
        const RecordedRequest request = server.lastRequest();
        EXPECT_EQ(request.method, "POST");
        EXPECT_EQ(request.path, c.path);
        EXPECT_EQ(request.header("Content-Type"), "application/json");
        EXPECT_EQ(request.header("Accept"), "application/json");
        if (c.withKey)
            EXPECT_EQ(request.header("Authorization"), "Bearer sk-" + rawValue(c.provider).toStdString());
        else
            EXPECT_FALSE(request.hasHeader("Authorization"));
        EXPECT_FALSE(request.hasHeader("x-api-key"));
        EXPECT_EQ(request.json(), openAIBody("m-1", AIService::baseSystemMessage() + "\n\n   ", "Write a haiku", 0.5, 256));
        EXPECT_NE(request.body.find("\"max_tokens\":256"), std::string::npos) << "an integer, not 256.0";
    }
}

TEST_F(AIChatRequestTest, AnthropicPublicAPIUsesTheApiKeyHeaders)
{
    server.reply({200, kAnthropicReply});
    ai().setProvider(AIProvider::anthropic);
    ai().setModel("claude-x");
    ai().setAnthropicEnterpriseAuthType(AnthropicEnterpriseAuthType::bearer); // ignored without a gateway
    harness.setKey(AIProvider::anthropic, "sk-ant");

    const AIResult<QString> result = generate("Hi");
    ASSERT_TRUE(result.ok()) << failureText(result).toStdString();
    EXPECT_EQ(result.value(), "Hello there");
    const RecordedRequest request = server.lastRequest();
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.path, "/anthropic/v1/messages");
    EXPECT_EQ(request.header("x-api-key"), "sk-ant");
    EXPECT_EQ(request.header("anthropic-version"), "2023-06-01");
    EXPECT_EQ(request.header("Content-Type"), "application/json");
    EXPECT_EQ(request.header("Accept"), "application/json");
    EXPECT_FALSE(request.hasHeader("Authorization"));
    EXPECT_EQ(request.json(),
              (QJsonObject{{"model", "claude-x"},
                           {"max_tokens", 256},
                           {"system", AIService::baseSystemMessage()},
                           {"messages", QJsonArray{QJsonObject{{"role", "user"}, {"content", "Hi"}}}}}));
}

TEST_F(AIChatRequestTest, AnthropicGatewayEveryEndpointStyleAndAuthType)
{
    server.reply({200, kAnthropicReply});
    ai().setProvider(AIProvider::anthropic);
    ai().setModel("anthropic.claude-v3");
    ai().setAnthropicEnterpriseBaseURL(server.url("/gw//"));
    ai().setAnthropicEnterpriseCustomHeader(" \tX-Gateway-Key\t ");
    ai().setAnthropicEnterpriseCustomEndpoint("deploy/{model}/chat/{model}");
    ai().setGlobalSystemPrompt("Be terse.");
    harness.setKey(AIProvider::anthropic, "gw-key");
    const QString system = AIService::baseSystemMessage() + "\n\nBe terse.";
    const QJsonArray messages{QJsonObject{{"role", "user"}, {"content", "Q"}}};

    const std::map<AnthropicEnterpriseEndpointStyle, std::string> paths{
        {AnthropicEnterpriseEndpointStyle::standard, "/gw/messages"},
        {AnthropicEnterpriseEndpointStyle::bedrockPath, "/gw/model/anthropic.claude-v3/messages"},
        {AnthropicEnterpriseEndpointStyle::bedrockInvoke, "/gw/model/anthropic.claude-v3/invoke"},
        {AnthropicEnterpriseEndpointStyle::custom, "/gw/deploy/anthropic.claude-v3/chat/anthropic.claude-v3"},
    };
    for (AnthropicEnterpriseEndpointStyle style : allAnthropicEnterpriseEndpointStyles) {
        for (AnthropicEnterpriseAuthType auth : allAnthropicEnterpriseAuthTypes) {
            SCOPED_TRACE(rawValue(style).toStdString() + " / " + rawValue(auth).toStdString());
            ai().setAnthropicEnterpriseEndpointStyle(style);
            ai().setAnthropicEnterpriseAuthType(auth);
            const AIResult<QString> result = generate("Q");
            ASSERT_TRUE(result.ok()) << failureText(result).toStdString();
            const RecordedRequest request = server.lastRequest();
            EXPECT_EQ(request.path, paths.at(style));

            const bool apiKey = auth == AnthropicEnterpriseAuthType::apiKey;
            EXPECT_EQ(request.header("x-api-key"), apiKey ? std::optional<std::string>("gw-key") : std::nullopt);
            EXPECT_EQ(request.header("anthropic-version"),
                      apiKey ? std::optional<std::string>("2023-06-01") : std::nullopt);
            EXPECT_EQ(request.header("Authorization"), auth == AnthropicEnterpriseAuthType::bearer
                                                           ? std::optional<std::string>("Bearer gw-key")
                                                           : std::nullopt);
            EXPECT_EQ(request.header("X-Gateway-Key"), auth == AnthropicEnterpriseAuthType::custom
                                                           ? std::optional<std::string>("gw-key")
                                                           : std::nullopt);
            EXPECT_EQ(request.header("Accept"), "application/json");

            const bool bedrock = style == AnthropicEnterpriseEndpointStyle::bedrockPath
                                 || style == AnthropicEnterpriseEndpointStyle::bedrockInvoke;
            QJsonObject expected{{"max_tokens", 256}, {"system", system}, {"messages", messages}};
            if (bedrock)
                expected.insert("anthropic_version", "bedrock-2023-05-31");
            else
                expected.insert("model", "anthropic.claude-v3");
            EXPECT_EQ(request.json(), expected);
        }
    }
}

TEST_F(AIChatRequestTest, AnthropicGatewayEdgeForms)
{
    server.reply({200, kAnthropicReply});
    ai().setProvider(AIProvider::anthropic);
    ai().setModel("m");
    ai().setAnthropicEnterpriseBaseURL(server.url("/gw"));
    harness.setKey(AIProvider::anthropic, "gw-key");

    // A custom path that already begins with "/" is used as it is.
    ai().setAnthropicEnterpriseEndpointStyle(AnthropicEnterpriseEndpointStyle::custom);
    ai().setAnthropicEnterpriseCustomEndpoint("/v2/{model}/chat");
    ASSERT_TRUE(generate().ok());
    EXPECT_EQ(server.lastRequest().path, "/gw/v2/m/chat");

    // A gateway whose credential header is named Accept gets the key there, once.
    ai().setAnthropicEnterpriseAuthType(AnthropicEnterpriseAuthType::custom);
    ai().setAnthropicEnterpriseCustomHeader("accept");
    ASSERT_TRUE(generate().ok());
    const RecordedRequest accepting = server.lastRequest();
    EXPECT_EQ(accepting.header("Accept"), "gw-key");
    EXPECT_EQ(std::count_if(accepting.headers.begin(), accepting.headers.end(),
                            [](const auto& header) { return QByteArray::fromStdString(header.first).toLower() == "accept"; }),
              1);

    // A custom header name of blanks only: no credential at all.
    ai().setAnthropicEnterpriseAuthType(AnthropicEnterpriseAuthType::custom);
    ai().setAnthropicEnterpriseCustomHeader("  \t ");
    ASSERT_TRUE(generate().ok());
    const RecordedRequest request = server.lastRequest();
    for (const char* header : {"Authorization", "x-api-key", "anthropic-version"})
        EXPECT_FALSE(request.hasHeader(header)) << header;
    for (const auto& [name, value] : request.headers)
        EXPECT_EQ(value.find("gw-key"), std::string::npos) << name;
}

TEST_F(AIChatRequestTest, RepliesAreReducedToOneTrimmedText)
{
    struct Case {
        AIProvider provider;
        std::string body;
        std::optional<QString> text; // none: the failure below
        QString failure;
        bool clientError;
    };
    const QString missing = QStringLiteral("The data couldn\u2019t be read because it is missing.");
    const QString format = QStringLiteral("The data couldn\u2019t be read because it isn\u2019t in the correct format.");
    const std::string longText = std::string(150, 'a') + std::string(200, 'b');
    QString accented;
    for (int i = 0; i < 350; ++i)
        accented += QString::fromUtf8("e\xCC\x81"); // two code points, one character
    const std::vector<Case> cases{
        {AIProvider::openAI, R"({"choices":[{"message":{"content":"\n  spaced out \n"}}],"extra":1})", "spaced out", {}, true},
        {AIProvider::openAI, R"({"choices":[{"message":{"content":""}}]})", "", {}, true},
        {AIProvider::openAI, R"({"choices":[]})", std::nullopt, "Empty response from model", true},
        {AIProvider::openAI, R"({"choices":[{"message":{"content":null}}]})", std::nullopt, "Empty response from model", true},
        {AIProvider::openAI, R"({"choices":[{"message":{"role":"assistant","refusal":"no"}},{"message":{"content":"b"}}]})",
         std::nullopt, "Empty response from model", true},
        {AIProvider::openAI, R"({"choices":[{"message":{"content":"a"}},{"message":{}}]})", "a", {}, true},
        {AIProvider::openAI, R"({"choices":[{"index":0}]})", std::nullopt, missing, false},
        {AIProvider::openAI, R"({"choices":[{"message":{"content":5}}]})", std::nullopt, format, false},
        {AIProvider::openAI, "<html>busy</html>", std::nullopt, format, false},
        {AIProvider::anthropic,
         R"({"content":[{"type":"tool_use","id":"t"},{"type":"text","text":"  second \n"},{"type":"text","text":"third"}]})",
         "second", {}, true},
        {AIProvider::anthropic, R"({"content":[{"type":"thinking","thinking":"hm"}]})", std::nullopt,
         "Empty response from model", true},
        {AIProvider::anthropic, R"({"content":[{"type":"text","text":null}]})", std::nullopt,
         "Empty response from model", true},
        {AIProvider::anthropic, R"({"content":[]})", std::nullopt, "Empty response from model", true},
        {AIProvider::anthropic, R"({"content":[{"text":"no type"}]})", std::nullopt,
         R"(Network error: Unexpected response format: {"content":[{"text":"no type"}]})", true},
        {AIProvider::anthropic, longText, std::nullopt,
         "Network error: Unexpected response format: " + QString::fromStdString(longText.substr(0, 300)), true},
        {AIProvider::anthropic, accented.toStdString(), std::nullopt,
         "Network error: Unexpected response format: " + accented.left(600), true},
        {AIProvider::anthropic, "\xff\xfe not json", std::nullopt,
         "Network error: Unexpected response format: (unreadable)", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body.substr(0, 80));
        ai().setProvider(c.provider);
        harness.setKey(c.provider, "k");
        server.reply({200, c.body});
        const AIResult<QString> result = generate();
        if (c.text) {
            ASSERT_TRUE(result.ok()) << failureText(result).toStdString();
            EXPECT_EQ(result.value(), *c.text);
        } else {
            ASSERT_FALSE(result.ok());
            EXPECT_EQ(result.failure().description(), c.failure);
            EXPECT_EQ(result.failure().aiError() != nullptr, c.clientError);
        }
    }
}

TEST_F(AIChatRequestTest, StatusesOutsideThe200sAreAPIErrors)
{
    struct Case {
        int status;
        std::string body;
        QString expected;
    };
    const std::vector<Case> cases{
        {401, R"({"error":{"message":"Incorrect API key provided","type":"invalid_request_error"}})",
         "API error 401: Incorrect API key provided"},
        {429, R"({"message":"Slow down"})", "API error 429: Slow down"},
        {500, "", "API error 500"},
        {502, "\xc3\x28 broken", "API error 502"},
        {300, "choose", "API error 300: choose"},
        {404, std::string(200, 'z'), "API error 404: " + QString(120, 'z')},
    };
    harness.setKey(AIProvider::openAI, "k");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        server.reply({c.status, c.body, "text/plain"});
        const AIResult<QString> result = generate();
        ASSERT_FALSE(result.ok());
        ASSERT_NE(result.failure().aiError(), nullptr);
        EXPECT_EQ(result.failure().aiError()->kind(), AIError::Kind::apiError);
        EXPECT_EQ(result.failure().description(), c.expected);
    }
}

TEST(AIChatTransportTest, TimeoutRefusedAndLostConnectionAreTold)
{
    RecordingServer server;
    AIService::Timeouts timeouts;
    timeouts.chat = std::chrono::milliseconds(300);
    AIHarness harness(server.url(), timeouts);
    AIService& ai = harness.service();
    ai.setProvider(AIProvider::custom);
    harness.setKey(AIProvider::custom, "k");

    struct Case {
        const char* name;
        std::function<void()> setUp;
        QString expected;
    };
    const std::vector<Case> cases{
        {"time-out",
         [&] {
             ai.setCustomBaseURL(server.url("/v1"));
             server.reply({200, kCompletion, "application/json", {}, ScriptedReply::Behaviour::hang});
         },
         "Request timed out"},
        {"refused", [&] { ai.setCustomBaseURL(QStringLiteral("http://127.0.0.1:%1/v1").arg(unusedPort())); },
         "Network error: Could not connect to the server."},
        {"closed mid-body",
         [&] {
             ai.setCustomBaseURL(server.url("/v1"));
             server.reply({200, kCompletion, "application/json", {}, ScriptedReply::Behaviour::closeMidBody});
         },
         "Network error: The network connection was lost."},
        {"no scheme or host", [&] { ai.setCustomBaseURL(""); }, "Network error: unsupported URL"},
        {"another scheme", [&] { ai.setCustomBaseURL("ftp://127.0.0.1/v1"); }, "Network error: unsupported URL"},
        {"not a URL", [&] { ai.setCustomBaseURL("http://bad host/v1"); }, "Network error: invalid base URL"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.setUp();
        const AIResult<QString> result = awaitResult(ai.generate("p"));
        ASSERT_FALSE(result.ok());
        EXPECT_EQ(result.failure().description(), c.expected);
    }
    // The call returns at once; the answer comes later.
    ai.setCustomBaseURL(server.url("/v1"));
    server.reply({200, kCompletion, "application/json", {}, ScriptedReply::Behaviour::hang});
    QFuture<AIResult<QString>> pending = ai.generate("p");
    EXPECT_FALSE(pending.isFinished());
    EXPECT_EQ(awaitResult(pending).failure().description(), "Request timed out");
}

TEST(AIChatTransportTest, SelfSignedCertificateIsRefused)
{
    RecordingServer server(RecordingServer::Security::selfSignedTLS);
    AIHarness harness;
    harness.service().setProvider(AIProvider::custom);
    harness.service().setCustomBaseURL(server.url("/v1"));
    ASSERT_TRUE(server.url().startsWith("https://"));
    harness.setKey(AIProvider::custom, "secret-key");

    const AIResult<QString> result = awaitResult(harness.service().generate("p"));
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.failure().description(),
              "Network error: An SSL error has occurred and a secure connection to the server cannot be made.");
    EXPECT_EQ(server.requestCount(), 0u) << "nothing, and so no key, crossed the unverified connection";
}

TEST(AIChatTransportTest, RedirectsStayWithinTheOrigin)
{
    RecordingServer server;
    RecordingServer elsewhere;
    elsewhere.reply({200, kCompletion});
    AIHarness harness(server.url());
    harness.setKey(AIProvider::openAI, "sk-secret");
    AIService& ai = harness.service();

    // Another port is another origin: the key must not follow.
    server.replyTo("/openai/v1/chat/completions",
                   {307, "moved", "text/plain", {{"Location", elsewhere.url("/v1/chat/completions").toStdString()}}});
    AIResult<QString> result = awaitResult(ai.generate("p"));
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.failure().description(), "API error 307: moved");
    EXPECT_EQ(elsewhere.requestCount(), 0u);

    // Within the origin the request is repeated, with its key and body.
    server.replyTo("/openai/v1/chat/completions",
                   {308, "", "text/plain", {{"Location", "/openai/v2/chat/completions"}}});
    server.replyTo("/openai/v2/chat/completions", {200, kCompletion});
    result = awaitResult(ai.generate("p"));
    ASSERT_TRUE(result.ok()) << result.failure().description().toStdString();
    const std::vector<RecordedRequest> requests = server.requests();
    ASSERT_GE(requests.size(), 3u);
    const RecordedRequest& followed = requests.back();
    EXPECT_EQ(followed.path, "/openai/v2/chat/completions");
    EXPECT_EQ(followed.method, "POST");
    EXPECT_EQ(followed.header("Authorization"), "Bearer sk-secret");
    EXPECT_EQ(followed.body, requests[requests.size() - 2].body);
}

TEST(AIChatTransportTest, MissingKeyOrUnsafeHeadersSendNothing)
{
    RecordingServer server;
    AIHarness harness(server.url());
    AIService& ai = harness.service();

    struct Case {
        const char* name;
        std::function<void()> setUp;
        QString expected;
    };
    const std::vector<Case> cases{
        {"grok without a key", [&] { ai.setProvider(AIProvider::grok); }, "API key not set"},
        {"key with a line break",
         [&] {
             ai.setProvider(AIProvider::openAI);
             harness.setKey(AIProvider::openAI, "sk-1\r\nX-Injected: yes");
         },
         "Network error: the API key contains a line break or NUL character"},
        {"key with NUL",
         [&] {
             ai.setProvider(AIProvider::anthropic);
             harness.setKey(AIProvider::anthropic, QString("sk") + QChar(0) + "x");
         },
         "Network error: the API key contains a line break or NUL character"},
        {"header name with a line break",
         [&] {
             ai.setAnthropicEnterpriseBaseURL(server.url("/gw"));
             ai.setAnthropicEnterpriseAuthType(AnthropicEnterpriseAuthType::custom);
             ai.setAnthropicEnterpriseCustomHeader("X-Key\r\nX-Injected: yes");
             harness.setKey(AIProvider::anthropic, "k");
         },
         "Network error: the custom header name is not a valid HTTP header name"},
        {"header name with a blank inside", [&] { ai.setAnthropicEnterpriseCustomHeader("X Key"); },
         "Network error: the custom header name is not a valid HTTP header name"},
        {"bedrock model that breaks the address",
         [&] {
             ai.setAnthropicEnterpriseAuthType(AnthropicEnterpriseAuthType::bearer);
             ai.setAnthropicEnterpriseEndpointStyle(AnthropicEnterpriseEndpointStyle::bedrockPath);
             ai.setModel("claude 3");
         },
         "Network error: invalid Anthropic URL"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.setUp();
        const AIResult<QString> result = awaitResult(ai.generate("p"));
        ASSERT_FALSE(result.ok());
        EXPECT_EQ(result.failure().description(), c.expected);
    }
    EXPECT_EQ(server.requestCount(), 0u);
}
