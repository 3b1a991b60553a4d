// Every reply that carries an HTTP status is an API error with that status, whatever Qt's network
// layer makes of the status (400 and 418 are "invalid operation", 407 "proxy authentication
// required" to it), through the real transport against a server on 127.0.0.1.

#include "AIHarness.h"
#include "support/RecordingServer.h"

#include <gtest/gtest.h>

#include <functional>

using namespace quillmark;
using namespace quillmark::test;

namespace {

const std::string kErrorBody = R"({"error":{"message":"Refused by the server"}})";

struct RequestKind {
    const char* name;
    AIProvider provider;
    // The failure's text, given the status.
    std::function<QString(int)> described;
    std::function<AIFailure(AIService&)> failure;

    void setUp(AIHarness& harness) const
    {
        harness.service().setProvider(provider);
        harness.setKey(provider, QStringLiteral("k"));
    }
};

AIFailure chatFailure(AIService& ai)
{
    const AIResult<QString> result = awaitResult(ai.generate(QStringLiteral("Say hi")));
    return result.ok() ? AIFailure::passedOn(QStringLiteral("<succeeded>")) : result.failure();
}

AIFailure modelListFailure(AIService& ai)
{
    const AIResult<QStringList> result = awaitResult(ai.fetchModels());
    return result.ok() ? AIFailure::passedOn(QStringLiteral("<succeeded>")) : result.failure();
}

QString withMessage(int status)
{
    return QStringLiteral("API error %1: Refused by the server").arg(status);
}

QString withoutBody(int status)
{
    // The model lists never read the body of a refusal.
    return QStringLiteral("API error %1").arg(status);
}

const std::vector<RequestKind>& requestKinds()
{
    static const std::vector<RequestKind> kinds{
        {"chat", AIProvider::openAI, withMessage, chatFailure},
        {"Anthropic chat", AIProvider::anthropic, withMessage, chatFailure},
        {"model list", AIProvider::grok, withoutBody, modelListFailure},
        {"Anthropic model list", AIProvider::anthropic, withoutBody, modelListFailure},
    };
    return kinds;
}

} // namespace

TEST(AIHttpStatus, EveryRefusalWithAStatusIsAnAPIErrorWithThatStatus)
{
    RecordingServer server;
    AIHarness harness(server.url());
    const int statuses[] = {400, 401, 403, 404, 405, 407, 409, 410, 413, 418, 422, 429, 500, 501, 502, 503, 504, 599};
    for (const RequestKind& kind : requestKinds()) {
        kind.setUp(harness);
        for (const int status : statuses) {
            SCOPED_TRACE(std::string(kind.name) + " " + std::to_string(status));
            server.reply({status, kErrorBody});
            const AIFailure failure = kind.failure(harness.service());
            EXPECT_TRUE(failure.aiError() && failure.aiError()->kind() == AIError::Kind::apiError);
            EXPECT_EQ(failure.description().toStdString(), kind.described(status).toStdString());
        }
    }
}

TEST(AIHttpStatus, AProxyAuthenticationChallengeFromTheServerIsStillItsReply)
{
    // 407 with the challenge a proxy would send: Qt asks for proxy credentials, finds none and
    // must still hand back the reply.
    RecordingServer server;
    AIHarness harness(server.url());
    for (const RequestKind& kind : requestKinds()) {
        SCOPED_TRACE(kind.name);
        kind.setUp(harness);
        server.reply({407, kErrorBody, "application/json", {{"Proxy-Authenticate", R"(Basic realm="gateway")"}}});
        const AIFailure failure = kind.failure(harness.service());
        EXPECT_TRUE(failure.aiError() && failure.aiError()->kind() == AIError::Kind::apiError);
        EXPECT_EQ(failure.description().toStdString(), kind.described(407).toStdString());
    }
}
