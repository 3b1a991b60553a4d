#include "AIHarness.h"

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
