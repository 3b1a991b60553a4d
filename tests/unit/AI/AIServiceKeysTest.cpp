#include "AIHarness.h"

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
    harness.service().setApiKey("new"); // silently stores nothing
    harness.secrets().setAvailable(true);
    EXPECT_EQ(harness.service().apiKey(), "kept");
}

TEST(AIServiceKeysTest, FailedSaveKeepsTheEarlierKey)
{
    AIHarness harness;
    harness.service().setApiKey("sk-working");
    harness.secrets().setSavesFail(true);
    harness.service().setApiKey("sk-new");
    EXPECT_EQ(harness.service().apiKey(), "sk-working");
}
