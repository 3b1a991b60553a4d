#include "AIHarness.h"
#include "support/RecordingServer.h"

#include <QCoreApplication>
#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace quillmark;
using namespace quillmark::test;

namespace {
std::optional<QByteArray> stored(AIHarness& harness, AIProvider provider)
{
    return harness.secrets().read(AIService::keychainService(), AIService::keychainAccount(provider));
}
} // namespace

TEST(AIServiceKeysTest, AccountsNameTheProvider)
{
    EXPECT_EQ(AIService::keychainService(), "com.fennelstudio.quillmark.ai");
    EXPECT_EQ(AIService::keychainAccount(AIProvider::openAI), "ai_api_key_openai");
    EXPECT_EQ(AIService::keychainAccount(AIProvider::custom), "ai_api_key_custom");
}

TEST(AIServiceKeysTest, KeysArePerProviderAndStoredAsTyped)
{
    AIHarness harness;
    AIService& ai = harness.service();
    EXPECT_EQ(ai.apiKey(), "");

    ai.setApiKey("first");
    ai.setApiKey("  second key \t");
    EXPECT_EQ(ai.apiKey(), "  second key \t");
    EXPECT_EQ(harness.secrets().itemCount(), 1u);
    EXPECT_EQ(stored(harness, AIProvider::openAI), QByteArray("  second key \t"));

    ai.setProvider(AIProvider::anthropic);
    EXPECT_EQ(ai.apiKey(), "") << "the Anthropic item, not the OpenAI one";
    ai.setApiKey("sk-ant");
    ai.setProvider(AIProvider::openAI);
    EXPECT_EQ(ai.apiKey(), "  second key \t");

    ai.setApiKey("");
    EXPECT_EQ(ai.apiKey(), "");
    EXPECT_EQ(stored(harness, AIProvider::openAI), std::nullopt);
    EXPECT_EQ(stored(harness, AIProvider::anthropic), QByteArray("sk-ant")) << "other providers' keys stay";
    EXPECT_TRUE(harness.defaults().keys().filter("key").isEmpty()) << "no key reaches the user defaults";
}

TEST(AIServiceKeysTest, EveryReadGoesToTheStore)
{
    AIHarness harness;
    harness.setKey(AIProvider::openAI, "one");
    EXPECT_EQ(harness.service().apiKey(), "one");
    harness.setKey(AIProvider::openAI, "two");
    EXPECT_EQ(harness.service().apiKey(), "two");
}

TEST(AIServiceKeysTest, UnreadableOrMissingStoreReadsAsNoKey)
{
    AIHarness harness;
    harness.secrets().plant(AIService::keychainService(), AIService::keychainAccount(AIProvider::openAI),
                            QByteArray("\xff\xfe key", 6));
    EXPECT_EQ(harness.service().apiKey(), "");

    harness.setKey(AIProvider::openAI, "kept");
    harness.secrets().setAvailable(false);
    EXPECT_EQ(harness.service().apiKey(), "");
    harness.service().setApiKey("new"); // stores nothing
    ASSERT_TRUE(waitUntil([&] { return harness.service().apiKeySaveFailed(); }));
    harness.secrets().setAvailable(true);
    EXPECT_EQ(harness.service().apiKey(), "kept");
}

TEST(AIServiceKeysTest, FailedSaveKeepsTheEarlierKey)
{
    AIHarness harness;
    harness.service().setApiKey("sk-working");
    ASSERT_EQ(harness.service().apiKey(), "sk-working");
    harness.secrets().setSavesFail(true);
    harness.service().setApiKey("sk-new");
    ASSERT_TRUE(waitUntil([&] { return harness.service().apiKeySaveFailed(); }));
    harness.secrets().setSavesFail(false);
    EXPECT_EQ(harness.service().apiKey(), "sk-working");
}

TEST(AIServiceKeysTest, SavesAndReadsWaitOnTheKeyWorkerNeverOnTheCaller)
{
    AIHarness harness;
    AIService& ai = harness.service();
    harness.secrets().hold(); // a Secret Service that does not answer
    ai.setApiKey("sk-typed");
    std::optional<std::pair<AIProvider, QString>> read;
    QObject context;
    ai.readApiKey(&context, [&](AIProvider provider, const QString& key) { read = {provider, key}; });
    ASSERT_TRUE(waitUntil([&] { return harness.secrets().heldCount() == 1; }));
    QCoreApplication::processEvents();
    EXPECT_FALSE(read.has_value()) << "the read waits behind the save, off the main thread";

    harness.secrets().release();
    ASSERT_TRUE(waitUntil([&] { return read.has_value(); }));
    EXPECT_EQ(read->first, AIProvider::openAI);
    EXPECT_EQ(read->second, "sk-typed") << "a read asked for after a save sees it";
}

TEST(AIServiceKeysTest, ReadForAContextThatIsGoneIsDropped)
{
    AIHarness harness;
    harness.setKey(AIProvider::openAI, "sk");
    harness.secrets().hold();
    bool called = false;
    auto context = std::make_unique<QObject>();
    harness.service().readApiKey(context.get(), [&](AIProvider, const QString&) { called = true; });
    ASSERT_TRUE(waitUntil([&] { return harness.secrets().heldCount() == 1; }));
    context.reset();
    harness.secrets().release();
    ASSERT_TRUE(waitUntil([&] { return harness.secrets().readCount() == 1; }));
    QCoreApplication::processEvents();
    EXPECT_FALSE(called);
}

TEST(AIServiceKeysTest, FailedSaveOrDeletionIsReportedUntilOneSucceeds)
{
    struct Step {
        const char* name;
        bool available;
        bool savesFail;
        QString key;
        bool failed;
    };
    const std::vector<Step> steps{
        {"no Secret Service: the save fails", false, false, "sk-1", true},
        {"no Secret Service: the deletion fails", false, false, "", true},
        {"a refused save", true, true, "sk-2", true},
        {"a deletion that works", true, true, "", false},
        {"a save that works", true, false, "sk-3", false},
        {"a refused save again", true, true, "sk-4", true},
        {"it works again", true, false, "sk-5", false},
    };
    AIHarness harness;
    AIService& ai = harness.service();
    EXPECT_FALSE(ai.apiKeySaveFailed());
    QSignalSpy changes(&ai, &AIService::apiKeySaveFailedChanged);
    int expectedChanges = 0;
    bool before = false;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        harness.secrets().setAvailable(step.available);
        harness.secrets().setSavesFail(step.savesFail);
        const int writes = harness.secrets().writeCount();
        ai.setApiKey(step.key);
        ASSERT_TRUE(waitUntil([&] { return harness.secrets().writeCount() == writes + 1; }));
        QCoreApplication::processEvents();
        EXPECT_EQ(ai.apiKeySaveFailed(), step.failed);
        expectedChanges += step.failed != before;
        before = step.failed;
        EXPECT_EQ(changes.count(), expectedChanges);
    }
    EXPECT_EQ(ai.apiKey(), "sk-5");
}

// A key typed and then used at once: the Secret Service takes 150 ms to store it, and the test,
// an expansion and the model list all start meanwhile. Each must send the key just typed, never
// the one before it nor none at all.
TEST(AIServiceKeysTest, WhatIsSentRightAfterTypingAKeyCarriesThatKey)
{
    struct Case {
        const char* name;
        AIProvider provider;
        std::string credentialHeader;
        std::string credentialPrefix;
        std::function<void(AIService&, const RecordingServer&)> setUp;
    };
    const std::vector<Case> cases{
        {"OpenAI", AIProvider::openAI, "Authorization", "Bearer ", {}},
        {"Anthropic", AIProvider::anthropic, "x-api-key", "", {}},
        {"Anthropic gateway", AIProvider::anthropic, "Authorization", "Bearer ",
         [](AIService& ai, const RecordingServer& server) { ai.setAnthropicEnterpriseBaseURL(server.url("/gw")); }},
        {"Grok", AIProvider::grok, "Authorization", "Bearer ", {}},
        {"Custom", AIProvider::custom, "Authorization", "Bearer ",
         [](AIService& ai, const RecordingServer& server) { ai.setCustomBaseURL(server.url("/custom/v1")); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingServer server;
        server.setHandler([](const RecordedRequest& request) -> ScriptedReply {
            if (request.path.ends_with("/models"))
                return {200, R"({"data":[{"id":"gpt-listed"},{"id":"claude-listed"},{"id":"grok-listed"}]})"};
            if (request.path.ends_with("/messages"))
                return {200, R"({"content":[{"type":"text","text":"ready"}]})"};
            return {200, R"({"choices":[{"message":{"content":"ready"}}]})"};
        });
        AIHarness harness(server.url());
        AIService& ai = harness.service();
        ai.setProvider(c.provider);
        if (c.setUp)
            c.setUp(ai, server);
        harness.setKey(c.provider, "sk-before");
        harness.secrets().setSaveDelay(std::chrono::milliseconds(150));

        ai.setApiKey("sk-typed");
        QFuture<void> tested = ai.testConnection();
        QFuture<AIResult<QString>> generated = ai.generate(QStringLiteral("expand me"));
        QFuture<void> refreshed = ai.refreshModels();
        QFuture<AIResult<QStringList>> fetched = ai.fetchModels();

        ASSERT_TRUE(waitUntil([&] {
            return tested.isFinished() && generated.isFinished() && refreshed.isFinished() && fetched.isFinished();
        }, 20000));
        EXPECT_EQ(ai.connectionStatus(), AIConnectionStatus::ok("ready"));
        EXPECT_TRUE(generated.result().ok());
        EXPECT_TRUE(fetched.result().ok());
        EXPECT_FALSE(ai.availableModels().isEmpty());
        const std::vector<RecordedRequest> requests = server.requests();
        EXPECT_EQ(requests.size(), 4u) << "the test, the expansion, the refresh and the fetch";
        for (const RecordedRequest& request : requests)
            EXPECT_EQ(request.header(c.credentialHeader), c.credentialPrefix + "sk-typed") << request.path;
    }
}

TEST(AIServiceKeysTest, ATestRightAfterDeletingTheKeySendsNothing)
{
    RecordingServer server;
    AIHarness harness(server.url());
    AIService& ai = harness.service();
    harness.setKey(AIProvider::openAI, "sk-before");
    harness.secrets().setSaveDelay(std::chrono::milliseconds(150));

    ai.setApiKey("");
    QFuture<void> tested = ai.testConnection();
    QFuture<void> refreshed = ai.refreshModels();
    ASSERT_TRUE(waitUntil([&] { return tested.isFinished() && refreshed.isFinished(); }, 20000));
    EXPECT_EQ(ai.connectionStatus(), AIConnectionStatus::error("API key not set"));
    EXPECT_EQ(ai.availableModels(), QStringList({"gpt-4o-mini", "gpt-4o", "o3"}));
    EXPECT_EQ(server.requestCount(), 0u);
}
