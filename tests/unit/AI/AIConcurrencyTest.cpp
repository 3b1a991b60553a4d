#include "AIHarness.h"
#include "support/RecordingServer.h"

#include <QCoreApplication>
#include <QDeadlineTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <thread>

using namespace quillmark;
using namespace quillmark::test;

// Requests are built on worker threads while the main thread keeps switching provider and model.
// A request that mixed two snapshots would send one provider's key, or model, to another's host.
TEST(AIConcurrencyTest, EveryRequestCarriesTheKeyOfTheProviderWhoseServerGetsIt)
{
    RecordingServer openAI;
    RecordingServer grok;
    RecordingServer anthropic;
    const std::string completion = R"({"choices":[{"message":{"content":"ok"}}]})";
    openAI.reply({200, completion});
    grok.reply({200, completion});
    anthropic.reply({200, R"({"content":[{"type":"text","text":"ok"}]})"});
    AIHarness harness(AIEndpoints{openAI.url("/v1"), anthropic.url("/v1"), grok.url("/v1"), "127.0.0.1"});
    harness.setKey(AIProvider::openAI, "key-openai");
    harness.setKey(AIProvider::grok, "key-grok");
    harness.setKey(AIProvider::anthropic, "key-anthropic");
    harness.secrets().setReadDelay(std::chrono::milliseconds(2));
    AIService& ai = harness.service();

    constexpr int kCalls = 120;
    std::mutex mutex;
    std::vector<QFuture<AIResult<QString>>> futures;
    std::atomic<bool> launched{false};
    std::atomic<int> turn{0};
    std::thread caller([&] {
        for (int i = 0; i < kCalls; ++i) {
            // Keep pace with the switches so that the calls spread over all providers.
            while (turn.load() < i)
                std::this_thread::yield();
            QFuture<AIResult<QString>> future = ai.generate(QStringLiteral("prompt %1").arg(i));
            std::lock_guard lock(mutex);
            futures.push_back(future);
        }
        launched = true;
    });

    const std::vector<std::pair<AIProvider, QString>> rotation{
        {AIProvider::openAI, "gpt-"}, {AIProvider::grok, "grok-"}, {AIProvider::anthropic, "claude-"}};
    auto allFinished = [&] {
        std::lock_guard lock(mutex);
        return futures.size() == std::size_t(kCalls)
               && std::all_of(futures.begin(), futures.end(), [](const auto& f) { return f.isFinished(); });
    };
    // Switching goes on until the last answer is in: the key reads happen meanwhile.
    const QDeadlineTimer deadline(60000);
    while (!(launched && allFinished()) && !deadline.hasExpired()) {
        const auto& [provider, prefix] = rotation[std::size_t(turn.load()) % rotation.size()];
        ai.setProvider(provider);
        ai.setModel(prefix + QString::number(turn.load()));
        ++turn;
        QCoreApplication::processEvents();
    }
    caller.join();
    for (const auto& future : futures) {
        const AIResult<QString> result = awaitResult(future);
        ASSERT_TRUE(result.ok()) << result.failure().description().toStdString();
        EXPECT_EQ(result.value(), "ok");
    }

    EXPECT_EQ(openAI.requestCount() + grok.requestCount() + anthropic.requestCount(), std::size_t(kCalls));
    for (const RecordedRequest& request : openAI.requests()) {
        EXPECT_EQ(request.header("Authorization"), "Bearer key-openai");
        EXPECT_TRUE(request.json()["model"].toString().startsWith("gpt-")) << request.body;
    }
    for (const RecordedRequest& request : grok.requests()) {
        EXPECT_EQ(request.header("Authorization"), "Bearer key-grok");
        EXPECT_TRUE(request.json()["model"].toString().startsWith("grok-")) << request.body;
    }
    for (const RecordedRequest& request : anthropic.requests()) {
        EXPECT_EQ(request.header("x-api-key"), "key-anthropic");
        EXPECT_FALSE(request.hasHeader("Authorization"));
        EXPECT_TRUE(request.json()["model"].toString().startsWith("claude-")) << request.body;
    }
    EXPECT_GT(openAI.requestCount(), 0u);
    EXPECT_GT(grok.requestCount(), 0u);
    EXPECT_GT(anthropic.requestCount(), 0u);
}
