// {ai:…} macros expanded for real: the engine against the test's X server, its AI client talking
// to an OpenAI-compatible server of ours on 127.0.0.1.

#include "RealEngine.h"

#include "Expansion/Panels/AIGeneratingPanel.h"
#include "Expansion/Panels/FillInPanel.h"
#include "support/RecordingServer.h"
#include "support/TargetWindow.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

using namespace quillmark;
using namespace quillmark::e2e;
using quillmark::test::RecordingServer;
using quillmark::test::ScriptedReply;

namespace {

std::string completion(const QString& content)
{
    const QJsonObject message{{QStringLiteral("content"), content}};
    const QJsonObject choice{{QStringLiteral("message"), message}};
    return QJsonDocument(QJsonObject{{QStringLiteral("choices"), QJsonArray{choice}}}).toJson(QJsonDocument::Compact).toStdString();
}

// The user message of the last chat request the server received.
QString lastPrompt(const RecordingServer& server)
{
    const QJsonArray messages = server.lastRequest().json().value(QStringLiteral("messages")).toArray();
    return messages.last().toObject().value(QStringLiteral("content")).toString();
}

// AI macros on, answered by the server as a custom OpenAI-compatible endpoint.
void connect(RealEngine& real, const RecordingServer& server)
{
    real.ai.setProvider(AIProvider::custom);
    real.ai.setCustomBaseURL(server.url(QStringLiteral("/v1")));
    real.ai.setModel(QStringLiteral("test-model"));
    real.secrets.plant(AIService::keychainService(), AIService::keychainAccount(AIProvider::custom), "sk-e2e");
    real.ai.setIsEnabled(true);
}

} // namespace

TEST(AIExpansionEndToEnd, TheServersReplyOrItsErrorTakesTheMacrosPlace)
{
    TargetWindow target;
    ASSERT_TRUE(target.start());
    RecordingServer server;
    RealEngine real({{"aig", QStringLiteral("Dear {clipboard}, {ai: greet {clipboard}} Bye"), false, {}}});
    connect(real, server);
    ASSERT_TRUE(setForeignClipboard("Ada"));

    // The reply is held back until the indicator has been seen.
    server.reply(ScriptedReply(200, completion(QStringLiteral("Hello there!")), "application/json", {},
                               ScriptedReply::Behaviour::hang));
    ASSERT_TRUE(typeText(QStringLiteral("hi aig")));
    ASSERT_TRUE(eventually([] { return AIGeneratingPanel::current() && AIGeneratingPanel::current()->isVisible(); }))
        << "the indicator shows while the reply is awaited";
    EXPECT_TRUE(target.waitForText(QStringLiteral("hi "))) << "the abbreviation is erased first";
    EXPECT_EQ(server.requestCount(), 1u);
    EXPECT_EQ(server.lastRequest().path, "/v1/chat/completions");
    EXPECT_EQ(lastPrompt(server), QStringLiteral("greet Ada"));
    server.release();
    EXPECT_TRUE(target.waitForText(QStringLiteral("hi Dear Ada, Hello there! Bye"))) << target.text().toStdString();
    ASSERT_TRUE(real.idle());
    EXPECT_TRUE(eventually([] { return AIGeneratingPanel::current() == nullptr; }));
    EXPECT_EQ(clipboard(QStringLiteral("UTF8_STRING")), QByteArray("Ada")) << "the user's clipboard is back";

    server.reply(ScriptedReply(500, R"({"error":{"message":"model overloaded"}})"));
    EXPECT_TRUE(typeAndLand(target, real, QStringLiteral(" aig"),
                            QStringLiteral("hi Dear Ada, Hello there! Bye Dear Ada, [AI error: API error 500: model overloaded] Bye")))
        << target.text().toStdString();
}

TEST(AIExpansionEndToEnd, AFillInFieldInThePromptSendsTheTypedValue)
{
    TargetWindow target;
    ASSERT_TRUE(target.start());
    RecordingServer server;
    server.reply(ScriptedReply(200, completion(QStringLiteral("Leaves drift and fall"))));
    RealEngine real({{"haiku", QStringLiteral("{ai: a haiku about {fill:Topic}}"), false, {}}});
    connect(real, server);

    ASSERT_TRUE(typeText(QStringLiteral("haiku")));
    ASSERT_TRUE(eventually([] { return FillInPanel::current() && FillInPanel::current()->isActiveWindow(); }))
        << "the prompt's field is asked for";
    ASSERT_EQ(FillInPanel::current()->fields().size(), 1);
    EXPECT_EQ(FillInPanel::current()->fields()[0].label, QStringLiteral("Topic"));
    ASSERT_TRUE(typeText(QStringLiteral("autumn")));
    ASSERT_TRUE(pressKeys({QStringLiteral("Return")}));
    EXPECT_TRUE(target.waitForText(QStringLiteral("Leaves drift and fall"))) << target.text().toStdString();
    ASSERT_TRUE(real.idle());
    EXPECT_EQ(lastPrompt(server), QStringLiteral("a haiku about autumn"));
}
