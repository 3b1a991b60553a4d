#include "AIHarness.h"
#include "support/RecordingServer.h"

#include <QJsonArray>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using namespace quillmark;
using namespace quillmark::test;

namespace {

std::string idList(const std::vector<std::string>& ids)
{
    std::string body = R"({"object":"list","data":[)";
    for (std::size_t i = 0; i < ids.size(); ++i)
        body += (i ? "," : "") + std::string(R"({"id":")") + ids[i] + R"(","object":"model"})";
    return body + "]}";
}

std::string tagList(const std::vector<std::string>& names)
{
    std::string body = R"({"models":[)";
    for (std::size_t i = 0; i < names.size(); ++i)
        body += (i ? "," : "") + std::string(R"({"name":")") + names[i] + R"(","size":1})";
    return body + "]}";
}

class AIModelListTest : public ::testing::Test {
protected:
    AIModelListTest() : harness(server.url()) {}

    AIService& ai() { return harness.service(); }
    void refreshAndWait()
    {
        QFuture<void> settled = ai().refreshModels();
        ASSERT_TRUE(waitUntil([&] { return settled.isFinished(); }, 20000));
        EXPECT_FALSE(ai().isFetchingModels());
    }

    RecordingServer server;
    AIHarness harness;
};

} // namespace

TEST_F(AIModelListTest, EachProviderFiltersAndSortsItsList)
{
    const std::vector<std::string> ids{
        "gpt-4o", "GPT-4-Turbo", "gpt-4o-audio-preview", "gpt-4o-realtime", "o3-mini", "o1", "o6-preview",
        "text-embedding-3", "dall-e-3", "whisper-1", "davinci-002", "babbage-002", "chatgpt-4o-latest",
        "gpt-3.5-turbo-instruct", "tts-1", "grok-3", "Zeta", "grok-vision", "grok-2-TTS", "canada-model"};
    struct Case {
        AIProvider provider;
        std::string path;
        QStringList expected;
    };
    const std::vector<Case> cases{
        {AIProvider::openAI, "/openai/v1/models", {"GPT-4-Turbo", "gpt-4o", "o1", "o3-mini"}},
        {AIProvider::grok, "/grok/v1/models",
         {"GPT-4-Turbo", "Zeta", "chatgpt-4o-latest", "gpt-3.5-turbo-instruct", "gpt-4o", "gpt-4o-audio-preview",
          "gpt-4o-realtime", "grok-3", "grok-vision", "o1", "o3-mini", "o6-preview"}},
        {AIProvider::custom, "/my/v1/models",
         {"GPT-4-Turbo", "Zeta", "chatgpt-4o-latest", "gpt-3.5-turbo-instruct", "gpt-4o", "gpt-4o-audio-preview",
          "gpt-4o-realtime", "grok-3", "grok-vision", "o1", "o3-mini", "o6-preview"}},
    };
    server.reply({200, idList(ids)});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        ai().setProvider(c.provider);
        ai().setCustomBaseURL(server.url("/my/v1/"));
        harness.setKey(c.provider, "sk-list");
        const AIResult<QStringList> result = awaitResult(ai().fetchModels());
        ASSERT_TRUE(result.ok()) << result.failure().description().toStdString();
        EXPECT_EQ(result.value(), c.expected);
        const RecordedRequest request = server.lastRequest();
        EXPECT_EQ(request.method, "GET");
        EXPECT_EQ(request.path, c.path);
        EXPECT_EQ(request.header("Authorization"), "Bearer sk-list");
        EXPECT_EQ(request.header("Accept"), "application/json");
    }
}

TEST_F(AIModelListTest, AnthropicListIsSortedUnfilteredWithItsCredentials)
{
    server.reply({200, idList({"claude-b", "claude-A", "embedding-thing", "claude-a"})});
    ai().setProvider(AIProvider::anthropic);
    harness.setKey(AIProvider::anthropic, "sk-ant");
    AIResult<QStringList> result = awaitResult(ai().fetchModels());
    ASSERT_TRUE(result.ok());
    EXPECT_EQ(result.value(), QStringList({"claude-A", "claude-a", "claude-b", "embedding-thing"}));
    EXPECT_EQ(server.lastRequest().path, "/anthropic/v1/models");
    EXPECT_EQ(server.lastRequest().header("x-api-key"), "sk-ant");
    EXPECT_EQ(server.lastRequest().header("anthropic-version"), "2023-06-01");
    EXPECT_EQ(server.lastRequest().header("Accept"), "application/json");

    ai().setAnthropicEnterpriseBaseURL(server.url("/gw/"));
    ai().setAnthropicEnterpriseAuthType(AnthropicEnterpriseAuthType::bearer);
    result = awaitResult(ai().fetchModels());
    ASSERT_TRUE(result.ok());
    EXPECT_EQ(server.lastRequest().path, "/gw/models");
    EXPECT_EQ(server.lastRequest().header("Authorization"), "Bearer sk-ant");
    EXPECT_FALSE(server.lastRequest().hasHeader("x-api-key"));

    // A refused list is an API error without its body.
    server.reply({403, R"({"error":{"message":"nope"}})"});
    result = awaitResult(ai().fetchModels());
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.failure().description(), "API error 403");
}

TEST_F(AIModelListTest, OllamaTagsComeFromTheConfiguredPortWithoutKey)
{
    server.reply({200, tagList({"qwen2:7b", "llama3.2:latest", "embedding-model"})});
    ai().setProvider(AIProvider::ollama);
    ai().setOllamaPort(server.port());
    harness.setKey(AIProvider::ollama, "never-sent");
    AIResult<QStringList> result = awaitResult(ai().fetchModels());
    ASSERT_TRUE(result.ok());
    EXPECT_EQ(result.value(), QStringList({"qwen2:7b", "llama3.2:latest", "embedding-model"}))
        << "the server's order, unfiltered";
    EXPECT_EQ(server.lastRequest().path, "/api/tags");
    EXPECT_FALSE(server.lastRequest().hasHeader("Authorization"));
    EXPECT_EQ(server.lastRequest().header("Accept"), "application/json");

    server.reply({500, "oops"});
    result = awaitResult(ai().fetchModels());
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.failure().description(), "Ollama not running \u2014 open Ollama and try again");

    ai().setOllamaPort(unusedPort());
    result = awaitResult(ai().fetchModels());
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.failure().description(), "Ollama not running \u2014 open Ollama and try again");
}

TEST_F(AIModelListTest, RefreshWithoutKeyUsesTheBuiltInListAndSendsNothing)
{
    for (AIProvider provider : {AIProvider::openAI, AIProvider::anthropic, AIProvider::grok, AIProvider::custom}) {
        SCOPED_TRACE(rawValue(provider).toStdString());
        ai().setProvider(provider);
        QSignalSpy fetching(&ai(), &AIService::isFetchingModelsChanged);
        refreshAndWait();
        EXPECT_EQ(ai().availableModels(), builtInModels(provider));
        EXPECT_EQ(fetching.count(), 0);
        EXPECT_EQ(ai().ollamaDetected(), std::nullopt);
    }
    EXPECT_EQ(server.requestCount(), 0u);
}

TEST_F(AIModelListTest, RefreshPicksAListedModel)
{
    struct Case {
        QString current;
        std::vector<std::string> listed;
        QString expected;
    };
    const std::vector<Case> cases{
        {"grok-3", {"grok-3", "grok-4"}, "grok-3"},
        {"gone", {"grok-4", "grok-3-mini"}, "grok-3-mini"},
        {"gone", {"grok-5", "grok-4"}, "grok-4"},
        {"kept when the list is empty", {}, "kept when the list is empty"},
    };
    ai().setProvider(AIProvider::grok);
    harness.setKey(AIProvider::grok, "k");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected.toStdString());
        ai().setModel(c.current);
        server.reply({200, idList(c.listed)});
        refreshAndWait();
        EXPECT_EQ(ai().model(), c.expected);
        EXPECT_EQ(harness.defaults().stringValue("ai_model"), c.expected);
        EXPECT_EQ(ai().availableModels().size(), qsizetype(c.listed.size()));
        EXPECT_EQ(ai().ollamaDetected(), std::nullopt) << "only the Ollama refresh tells";
    }
}

TEST_F(AIModelListTest, RefreshOllamaRecordsWhetherTheServerListsModels)
{
    ai().setProvider(AIProvider::ollama);
    ai().setModel("mine");

    ai().setOllamaPort(unusedPort());
    refreshAndWait();
    EXPECT_EQ(ai().ollamaDetected(), false);
    EXPECT_TRUE(ai().availableModels().isEmpty());
    EXPECT_EQ(ai().model(), "mine");

    ai().setOllamaPort(server.port());
    server.reply({200, tagList({})});
    refreshAndWait();
    EXPECT_EQ(ai().ollamaDetected(), false);
    EXPECT_TRUE(ai().availableModels().isEmpty());

    server.reply({200, tagList({"phi3", "llama3.2"})});
    refreshAndWait();
    EXPECT_EQ(ai().ollamaDetected(), true);
    EXPECT_EQ(ai().availableModels(), QStringList({"phi3", "llama3.2"}));
    EXPECT_EQ(ai().model(), "llama3.2");
}

TEST_F(AIModelListTest, FailedRefreshFallsBackOnlyWhereItShould)
{
    server.reply({500, ""});
    ai().setProvider(AIProvider::openAI);
    harness.setKey(AIProvider::openAI, "k");
    refreshAndWait();
    EXPECT_EQ(ai().availableModels(), builtInModels(AIProvider::openAI)) << "a filled list is kept";

    server.reply({200, idList({})});
    refreshAndWait();
    ASSERT_TRUE(ai().availableModels().isEmpty());
    server.reply({500, ""});
    refreshAndWait();
    EXPECT_EQ(ai().availableModels(), builtInModels(AIProvider::openAI)) << "an empty list gets the built-in one";

    ai().setProvider(AIProvider::custom);
    ai().setCustomBaseURL(server.url("/v1"));
    harness.setKey(AIProvider::custom, "k");
    server.reply({200, idList({"local-a"})});
    refreshAndWait();
    server.reply({401, ""});
    refreshAndWait();
    EXPECT_EQ(ai().availableModels(), QStringList{"local-a"}) << "a failed custom refresh leaves the list";
    EXPECT_EQ(ai().connectionStatus(), AIConnectionStatus::unknown());
}

TEST_F(AIModelListTest, OnlyOneRefreshFetchesAtATime)
{
    ai().setProvider(AIProvider::grok);
    harness.setKey(AIProvider::grok, "k");
    server.reply({200, idList({"grok-9"}), "application/json", {}, ScriptedReply::Behaviour::hang});
    QSignalSpy fetching(&ai(), &AIService::isFetchingModelsChanged);

    QFuture<void> first = ai().refreshModels();
    ASSERT_TRUE(waitUntil([&] { return server.requestCount() == 1; }));
    EXPECT_TRUE(ai().isFetchingModels());
    QFuture<void> second = ai().refreshModels();
    QFuture<void> third = ai().refreshModels();
    QTest::qWait(50); // their key reads come back while the first list is still on its way
    EXPECT_FALSE(second.isFinished()) << "a refresh made meanwhile waits for the list under way";
    server.release();
    ASSERT_TRUE(waitUntil([&] { return first.isFinished() && second.isFinished() && third.isFinished(); }));
    EXPECT_FALSE(ai().isFetchingModels());
    EXPECT_EQ(server.requestCount(), 1u);
    EXPECT_EQ(ai().availableModels(), QStringList{"grok-9"});
    EXPECT_EQ(fetching.count(), 2) << "true once, false once";
}

TEST_F(AIModelListTest, StaleListIsDroppedAndFetchedAgainOnlyWhenAskedFor)
{
    // The reply tells which key asked for it; the first exchange hangs until released.
    std::atomic<int> calls{0};
    server.setHandler([&](const RecordedRequest& request) {
        const std::string auth = request.header("Authorization").value_or("none");
        ScriptedReply reply{200, idList({"model-for-" + auth.substr(auth.find(' ') + 1)})};
        if (calls++ == 0)
            reply.behaviour = ScriptedReply::Behaviour::hang;
        return reply;
    });
    ai().setProvider(AIProvider::grok);
    harness.setKey(AIProvider::grok, "old");
    ai().refreshModels();
    ASSERT_TRUE(waitUntil([&] { return server.requestCount() == 1; }));

    ai().setApiKey("new");
    QFuture<void> joined = ai().refreshModels(); // the guard holds while the stale one runs
    server.release();
    ASSERT_TRUE(waitUntil([&] { return joined.isFinished(); }));
    EXPECT_FALSE(ai().isFetchingModels());
    EXPECT_EQ(ai().availableModels(), QStringList{"model-for-new"});
    EXPECT_EQ(ai().model(), "model-for-new");
    ASSERT_EQ(server.requestCount(), 2u);

    // A provider switch while the list is on its way: the list of the provider that is gone is
    // never shown; the new provider's comes with the refresh asked for after the switch.
    calls = 0;
    harness.setKey(AIProvider::openAI, "sk-openai");
    ai().refreshModels();
    ASSERT_TRUE(waitUntil([&] { return server.requestCount() == 3; }));
    ai().setProvider(AIProvider::openAI);
    QFuture<void> afterSwitch = ai().refreshModels();
    QStringList seen;
    QObject::connect(&ai(), &AIService::availableModelsChanged, &ai(), [&] { seen.append(ai().availableModels()); });
    server.release();
    ASSERT_TRUE(waitUntil([&] { return afterSwitch.isFinished(); }));
    EXPECT_FALSE(seen.contains("model-for-new"));
    EXPECT_EQ(server.lastRequest().path, "/openai/v1/models");
    EXPECT_EQ(ai().provider(), AIProvider::openAI);
}

TEST_F(AIModelListTest, StaleListWithoutARefreshAskedForSendsNothingMore)
{
    // An address typed while a list is on its way may be half written: nothing goes to it unasked.
    server.reply({200, idList({"claude-x"}), "application/json", {}, ScriptedReply::Behaviour::hang});
    ai().setProvider(AIProvider::anthropic);
    harness.setKey(AIProvider::anthropic, "sk-ant");
    QFuture<void> settled = ai().refreshModels();
    ASSERT_TRUE(waitUntil([&] { return server.requestCount() == 1; }));
    ai().setAnthropicEnterpriseBaseURL(server.url("/gat"));
    server.release();
    ASSERT_TRUE(waitUntil([&] { return settled.isFinished(); }));
    EXPECT_FALSE(ai().isFetchingModels());
    EXPECT_EQ(ai().availableModels(), builtInModels(AIProvider::anthropic)) << "the stale list is dropped";
    QTest::qWait(100);
    EXPECT_EQ(server.requestCount(), 1u);
}

TEST_F(AIModelListTest, ConnectionTestStates)
{
    std::vector<AIConnectionStatus> statuses;
    QObject::connect(&ai(), &AIService::connectionStatusChanged, &ai(),
                     [&] { statuses.push_back(ai().connectionStatus()); });

    ai().setProvider(AIProvider::grok);
    ai().testConnection();
    ASSERT_TRUE(waitUntil([&] { return ai().connectionStatus() != AIConnectionStatus::testing(); }));
    EXPECT_EQ(ai().connectionStatus(), AIConnectionStatus::error("API key not set"));

    harness.setKey(AIProvider::grok, "k");
    server.reply({200, R"({"choices":[{"message":{"content":"  Ready.\n"}}]})"});
    ai().testConnection();
    ASSERT_TRUE(waitUntil([&] { return ai().connectionStatus() != AIConnectionStatus::testing(); }));
    EXPECT_EQ(ai().connectionStatus(), AIConnectionStatus::ok("Ready."));
    const RecordedRequest probe = server.lastRequest();
    EXPECT_EQ(probe.json()["messages"].toArray()[1].toObject()["content"].toString(),
              "Reply with only the single word: ready");
    EXPECT_EQ(probe.json()["temperature"].toDouble(), ai().temperature());

    server.reply({200, R"({"choices":[]})"});
    ai().testConnection();
    ASSERT_TRUE(waitUntil([&] { return ai().connectionStatus() != AIConnectionStatus::testing(); }));
    EXPECT_EQ(ai().connectionStatus(), AIConnectionStatus::error("Empty response from model"));

    const std::vector<AIConnectionStatus> expected{
        AIConnectionStatus::testing(), AIConnectionStatus::error("API key not set"),
        AIConnectionStatus::testing(), AIConnectionStatus::ok("Ready."),
        AIConnectionStatus::testing(), AIConnectionStatus::error("Empty response from model")};
    EXPECT_EQ(statuses, expected);
}

TEST_F(AIModelListTest, ConnectionTestEndingAfterAProviderSwitchIsDropped)
{
    harness.setKey(AIProvider::openAI, "k");
    server.reply({200, R"({"choices":[{"message":{"content":"ready"}}]})", "application/json", {},
                  ScriptedReply::Behaviour::hang});
    QFuture<void> test = ai().testConnection();
    ASSERT_TRUE(waitUntil([&] { return server.requestCount() == 1; }));
    ai().setProvider(AIProvider::grok);
    EXPECT_EQ(ai().connectionStatus(), AIConnectionStatus::unknown());
    server.release();
    ASSERT_TRUE(waitUntil([&] { return test.isFinished(); }));
    EXPECT_EQ(ai().connectionStatus(), AIConnectionStatus::unknown());
}

TEST_F(AIModelListTest, RefreshReadsTheKeyOffTheMainThread)
{
    ai().setProvider(AIProvider::grok);
    harness.setKey(AIProvider::grok, "k");
    server.reply({200, idList({"grok-9"})});
    harness.secrets().hold(); // a Secret Service that does not answer
    QFuture<void> settled = ai().refreshModels();
    ASSERT_TRUE(waitUntil([&] { return harness.secrets().heldCount() == 1; }))
        << "the main thread went on while the key was being read";
    EXPECT_FALSE(settled.isFinished());
    harness.secrets().release();
    ASSERT_TRUE(waitUntil([&] { return settled.isFinished(); }));
    EXPECT_EQ(ai().availableModels(), QStringList{"grok-9"});
}
