// Every reply whose status is not a 2xx is an API error with that status, whatever Qt's network
// layer makes of the status (400 and 418 are "invalid operation", 407 "proxy authentication
// required" to it), and every 2xx is judged by its body alone, through the real transport against
// a server on 127.0.0.1.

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

namespace {

void pointAt(AIHarness& harness, const RecordingServer& server, AIProvider provider)
{
    AIService& ai = harness.service();
    ai.setProvider(provider);
    ai.setCustomBaseURL(server.url("/custom/v1"));
    ai.setOllamaPort(server.port());
    harness.setKey(provider, QStringLiteral("k"));
}

} // namespace

TEST(AIHttpStatus, EveryTwoHundredIsJudgedByItsBody)
{
    const QString empty = QStringLiteral("Empty response from model");
    const QString unreadable = QStringLiteral("The data couldn\u2019t be read because it isn\u2019t in the correct format.");
    const std::string completion = R"({"choices":[{"message":{"content":" ready "}}]})";
    const std::string nullContent = R"({"choices":[{"message":{"role":"assistant","content":null}}]})";
    const std::string anthropic = R"({"content":[{"type":"text","text":"ready"}]})";
    struct Case {
        AIProvider provider;
        bool modelList;
        int status;
        std::string body;
        QString outcome; // the text or the list joined by commas, else the failure's description
        bool succeeds;
    };
    const std::vector<Case> cases{
        {AIProvider::openAI, false, 200, completion, "ready", true},
        {AIProvider::openAI, false, 201, completion, "ready", true},
        {AIProvider::grok, false, 203, completion, "ready", true},
        {AIProvider::custom, false, 202, completion, "ready", true},
        {AIProvider::ollama, false, 206, completion, "ready", true},
        {AIProvider::anthropic, false, 201, anthropic, "ready", true},
        {AIProvider::anthropic, false, 299, anthropic, "ready", true},
        // A success status without a reply in it.
        {AIProvider::openAI, false, 204, "", unreadable, false},
        {AIProvider::openAI, false, 201, R"({"error":{"message":"queued"}})",
         QStringLiteral("The data couldn\u2019t be read because it is missing."), false},
        {AIProvider::anthropic, false, 204, "", "Network error: Unexpected response format: ", false},
        // A reply without text means the same, and says it in the same words, for every provider.
        {AIProvider::openAI, false, 200, nullContent, empty, false},
        {AIProvider::grok, false, 200, nullContent, empty, false},
        {AIProvider::custom, false, 201, nullContent, empty, false},
        {AIProvider::ollama, false, 200, R"({"choices":[{"message":{"role":"assistant"}}]})", empty, false},
        {AIProvider::anthropic, false, 200, R"({"content":[{"type":"text","text":null}]})", empty, false},
        {AIProvider::anthropic, false, 200, R"({"content":[{"type":"text"}]})", empty, false},
        // The model lists.
        {AIProvider::openAI, true, 201, R"({"data":[{"id":"gpt-b"},{"id":"gpt-a"}]})", "gpt-a,gpt-b", true},
        {AIProvider::anthropic, true, 203, R"({"data":[{"id":"claude-x"}]})", "claude-x", true},
        {AIProvider::ollama, true, 202, R"({"models":[{"name":"llama3.2"}]})", "llama3.2", true},
        {AIProvider::grok, true, 204, "", unreadable, false},
        {AIProvider::openAI, true, 300, R"({"data":[]})", "API error 300", false},
        {AIProvider::ollama, true, 300, R"({"models":[]})", "Ollama not running \u2014 open Ollama and try again", false},
    };
    RecordingServer server;
    AIHarness harness(server.url());
    for (const Case& c : cases) {
        SCOPED_TRACE(rawValue(c.provider).toStdString() + (c.modelList ? " list " : " chat ") + std::to_string(c.status)
                     + " " + c.body);
        pointAt(harness, server, c.provider);
        server.reply({c.status, c.body});
        AIService& ai = harness.service();
        QString outcome;
        bool succeeded = false;
        if (c.modelList) {
            const AIResult<QStringList> result = awaitResult(ai.fetchModels());
            succeeded = result.ok();
            outcome = succeeded ? result.value().join(',') : result.failure().description();
        } else {
            const AIResult<QString> result = awaitResult(ai.generate(QStringLiteral("Say hi")));
            succeeded = result.ok();
            outcome = succeeded ? result.value() : result.failure().description();
        }
        EXPECT_EQ(succeeded, c.succeeds);
        EXPECT_EQ(outcome.toStdString(), c.outcome.toStdString());
    }
}
