// The AI path of the pipeline: an engine on virtual time whose AI client is real but sends its
// requests to a transport the test answers, from another thread, as the network would.

#include "support/EngineHarness.h"

#include "RichText/AttributedText.h"
#include "RichText/RtfWriter.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

using namespace quillmark;
using namespace std::chrono_literals;
using quillmark::test::EngineHarness;

namespace {

const PasteboardItem kUserItem{{{QStringLiteral("text/plain"), QByteArray("Ada")},
                                {QStringLiteral("text/html"), QByteArray("<b>Ada</b>")}}};

QByteArray completion(const QString& content)
{
    const QJsonObject message{{QStringLiteral("content"), content}};
    const QJsonObject choice{{QStringLiteral("message"), message}};
    return QJsonDocument(QJsonObject{{QStringLiteral("choices"), QJsonArray{choice}}}).toJson(QJsonDocument::Compact);
}

// The user message of a chat request.
QString promptOf(const HttpRequest& request)
{
    const QJsonArray messages = QJsonDocument::fromJson(request.body).object().value(QStringLiteral("messages")).toArray();
    return messages.last().toObject().value(QStringLiteral("content")).toString();
}

// An engine with AI macros on, ready to expand.
struct AIEngine : EngineHarness {
    explicit AIEngine(std::vector<SnippetRecord> list)
    {
        enableAI();
        engine->startEventTap();
        records(std::move(list));
        windows.active = kTargetWindow;
        userClipboard({kUserItem});
    }

    // Types the abbreviation and runs the pipeline up to the request, which the transport holds.
    void typeUntilRequest(const QString& abbreviation, std::size_t requestsBefore = 0)
    {
        type(abbreviation);
        scheduler.advance(110ms);
        ASSERT_TRUE(network.waitForRequests(requestsBefore + 1)) << log.join('\n').toStdString();
    }

    // Answers the request and lets the reply's queued call reach the engine.
    void answer(HttpResult result)
    {
        ASSERT_TRUE(network.answer(std::move(result)));
        ASSERT_TRUE(quillmark::test::waitUntil([this] { return !indicator.shown; })) << "the reply never arrived";
    }

    bool pasted() const
    {
        return std::any_of(log.begin(), log.end(), [](const QString& line) { return line.endsWith("press 9+0x100000"); });
    }
};

} // namespace

TEST(TextExpansionAIPath, TheReplyTakesTheMacroPlaceInTheResolvedTextPastedAsPlainText)
{
    AIEngine h({{"ai", QStringLiteral("Dear {clipboard},\n{ai: \tGreet {clipboard} warmly\n\t }\n{snippet:sig}"), false, {}},
                {"sig", QStringLiteral("Best, {clipboard}"), false, {}}});
    h.typeUntilRequest(QStringLiteral("ai"));
    EXPECT_EQ(h.log, (QStringList{"0: keys held", "0: pasteboard read", "0: pasteboard prepared", "50: tap off",
                                  "50: press 51x2", "110: indicator shown", "110: keys released"}))
        << "keys typed on go to the target while the provider answers, however long it takes";
    EXPECT_EQ(promptOf(h.network.requests()[0]), QStringLiteral("Greet Ada warmly\n"))
        << "spaces and tabs trimmed from the ends, the line break kept, the macros resolved";
    EXPECT_TRUE(h.engine->isExpanding());
    EXPECT_FALSE(h.tap.isEnabled()) << "the user's typing is not watched while the reply is awaited";

    h.log.clear();
    h.answer(HttpResponse{200, completion(QStringLiteral("\n  Hello there, Ada!\n"))});
    h.scheduler.advance(1000ms);
    const QStringList expected{
        "110: indicator hidden",
        "110: tap off",
        "110: pasteboard cleared",
        "110: pasteboard text Dear Ada,\nHello there, Ada!\nBest, Ada",
        "110: press 9+0x100000",
        "110: tap on",
        "110: sound",
        "710: pasteboard cleared",
        "710: pasteboard items 1",
    };
    EXPECT_EQ(h.log, expected) << h.log.join('\n').toStdString();
    EXPECT_EQ(h.pasteboard.contents, std::vector<PasteboardItem>{kUserItem});
    EXPECT_FALSE(h.engine->isExpanding());
}

TEST(TextExpansionAIPath, AFailureTakesTheMacroPlaceAsTheClientsErrorText)
{
    struct Case {
        const char* name;
        bool withKey;
        std::optional<HttpResult> reply; // none: nothing is sent
        QString pasted;
    };
    const std::vector<Case> cases{
        {"network error", true, HttpResult(TransportError{TransportError::Kind::cannotConnect}),
         QStringLiteral("A [AI error: Network error: Could not connect to the server.] B")},
        {"API error with the provider's message", true,
         HttpResult(HttpResponse{500, R"({"error":{"message":"model overloaded"}})"}),
         QStringLiteral("A [AI error: API error 500: model overloaded] B")},
        {"API error without a body", true, HttpResult(HttpResponse{503, {}}), QStringLiteral("A [AI error: API error 503] B")},
        {"time-out", true, HttpResult(TransportError{TransportError::Kind::timedOut}),
         QStringLiteral("A [AI error: Request timed out] B")},
        {"empty response", true, HttpResult(HttpResponse{200, R"({"choices":[]})"}),
         QStringLiteral("A [AI error: Empty response from model] B")},
        {"no key", false, std::nullopt, QStringLiteral("A [AI error: API key not set] B")},
        {"a reply that does not decode, passed on by the client", true,
         HttpResult(HttpResponse{200, R"({"choices":[{"message":{"content":7}}]})"}),
         QStringLiteral("A [AI error: The data couldn\u2019t be read because it isn\u2019t in the correct format.] B")},
    };
    for (const Case& c : cases) {
        AIEngine h({{"ai", QStringLiteral("A {ai:Say hi} B"), false, {}}});
        if (!c.withKey)
            h.secrets.remove(AIService::keychainService(), AIService::keychainAccount(AIProvider::custom));
        h.type(QStringLiteral("ai"));
        h.scheduler.advance(110ms);
        if (c.reply) {
            ASSERT_TRUE(h.network.waitForRequests(1)) << c.name;
            h.answer(*c.reply);
        } else {
            ASSERT_TRUE(quillmark::test::waitUntil([&] { return !h.indicator.shown; })) << c.name;
            EXPECT_TRUE(h.network.requests().empty()) << c.name;
        }
        EXPECT_TRUE(h.log.contains(QStringLiteral("110: pasteboard text ") + c.pasted)) << c.name << "\n"
                                                                                      << h.log.join('\n').toStdString();
        EXPECT_TRUE(h.log.contains(QStringLiteral("110: indicator hidden"))) << c.name;
        h.scheduler.advance(1000ms);
        EXPECT_EQ(h.pasteboard.contents, std::vector<PasteboardItem>{kUserItem}) << c.name;
    }
}

TEST(TextExpansionAIPath, FillInFieldsOfThePromptAreAskedForAndSent)
{
    struct Case {
        const char* name;
        QString body;
        QStringList form;
        FillInPresenter::Values values;
        QString prompt;
        QString pasted;
    };
    const std::vector<Case> cases{
        // The body's own scan ends the AI macro at its first "}" and so never sees the field.
        {"a field only inside the prompt", QStringLiteral("Tell {ai: a joke about {fill:Topic}} now"), {"Topic"},
         {{"Topic", "cats"}}, QStringLiteral("a joke about cats"), QStringLiteral("Tell REPLY now")},
        {"the ready-made translation prompt", QStringLiteral("{ai: Translate the following to {fill:Language}: {clipboard}}"),
         {"Language"}, {{"Language", "German"}}, QStringLiteral("Translate the following to German: Ada"),
         QStringLiteral("REPLY")},
        {"fields around and inside the macro, in the order they stand",
         QStringLiteral("{ai: thank {fill:Who} for {fill:Gift}}, {fill:Who}. {fill:Sign}"), {"Who", "Gift", "Sign"},
         {{"Who", "Bo"}, {"Gift", "tea"}, {"Sign", "Cy"}}, QStringLiteral("thank Bo for tea"),
         QStringLiteral("REPLY, Bo. Cy")},
    };
    for (const Case& c : cases) {
        AIEngine h({{"ai", c.body, false, {}}});
        h.type(QStringLiteral("ai"));
        h.scheduler.advance(110ms);
        EXPECT_TRUE(h.log.contains(QStringLiteral("110: form ") + c.form.join(','))) << c.name << "\n"
                                                                                    << h.log.join('\n').toStdString();
        EXPECT_FALSE(h.indicator.shown) << c.name << ": nothing is asked of the provider before the form is done";
        h.fillIn.complete(c.values);
        h.scheduler.advance(10ms);
        ASSERT_TRUE(h.network.waitForRequests(1)) << c.name;
        EXPECT_EQ(promptOf(h.network.requests()[0]), c.prompt) << c.name;
        h.answer(HttpResponse{200, completion(QStringLiteral("REPLY"))});
        EXPECT_EQ(h.pasteboard.plainText(), c.pasted) << c.name;
    }
}

TEST(TextExpansionAIPath, TheReplyGoesToTheWindowTheAbbreviationWasTypedIn)
{
    // The user went on in another window while the provider answered: the target gets the focus
    // back before the paste.
    {
        AIEngine h({{"ai", QStringLiteral("{ai:Say hi}"), false, {}}});
        h.typeUntilRequest(QStringLiteral("ai"));
        h.windows.active = 99;
        h.windows.delayPolls = 3;
        h.log.clear();
        h.answer(HttpResponse{200, completion(QStringLiteral("Hi"))});
        EXPECT_FALSE(h.pasted()) << "nothing goes to the window the user is in now";
        EXPECT_TRUE(h.log.contains(QStringLiteral("110: activate %1").arg(EngineHarness::kTargetWindow)));
        h.scheduler.advance(200ms);
        EXPECT_TRUE(h.log.contains("170: pasteboard text Hi")) << h.log.join('\n').toStdString();
        EXPECT_TRUE(h.log.contains("170: press 9+0x100000"));
    }
    // The window was closed meanwhile: nothing is pasted anywhere and the clipboard is the user's.
    {
        AIEngine h({{"ai", QStringLiteral("{ai:Say hi}"), false, {}}, {"sig", "Best", false, {}}});
        h.typeUntilRequest(QStringLiteral("ai"));
        h.windows.active = 99;
        h.windows.closed.insert(EngineHarness::kTargetWindow);
        h.log.clear();
        h.answer(HttpResponse{200, completion(QStringLiteral("Hi"))});
        h.scheduler.advance(2000ms);
        EXPECT_EQ(h.log, (QStringList{"110: indicator hidden", "110: tap off", "110: tap on"}));
        EXPECT_EQ(h.pasteboard.contents, std::vector<PasteboardItem>{kUserItem});
        EXPECT_FALSE(h.engine->isExpanding());
        h.windows.active = 99;
        h.type(QStringLiteral("sig"));
        h.scheduler.advance(200ms);
        EXPECT_TRUE(h.pasted()) << "the next abbreviation expands";
    }
    // Closed while the engine waited for it to take the focus.
    {
        AIEngine h({{"ai", QStringLiteral("{ai:Say hi}"), false, {}}});
        h.typeUntilRequest(QStringLiteral("ai"));
        h.windows.active = 99;
        h.windows.refuse = true;
        h.answer(HttpResponse{200, completion(QStringLiteral("Hi"))});
        h.scheduler.advance(100ms);
        h.windows.closed.insert(EngineHarness::kTargetWindow);
        h.scheduler.advance(2000ms);
        EXPECT_FALSE(h.pasted());
        EXPECT_EQ(h.pasteboard.contents, std::vector<PasteboardItem>{kUserItem});
        EXPECT_FALSE(h.engine->isExpanding());
    }
}

TEST(TextExpansionAIPath, NothingIsPastedOnceTheEngineIsGone)
{
    AIEngine h({{"ai", QStringLiteral("A {ai:Say hi} B"), false, {}}});
    h.typeUntilRequest(QStringLiteral("ai"));
    EXPECT_TRUE(h.indicator.shown);
    h.engine.reset();
    EXPECT_FALSE(h.indicator.shown) << "the sign goes with the engine";
    h.log.clear();
    ASSERT_TRUE(h.network.answer(HttpResponse{200, completion(QStringLiteral("Hi"))}));
    quillmark::test::waitUntil([] { return false; }, 200);
    h.scheduler.advance(2000ms);
    EXPECT_TRUE(h.log.isEmpty()) << h.log.join('\n').toStdString();
    EXPECT_EQ(h.pasteboard.contents, std::vector<PasteboardItem>{kUserItem});
}

TEST(TextExpansionAIPath, WithoutABalancedAIMacroTheNormalPasteTakesTheBody)
{
    for (const QString& body : {QStringLiteral("{ai} and {AI}"), QStringLiteral("{ai:x {y} z"),
                                QStringLiteral("{ai:open {ai:Say hi}")}) {
        AIEngine h({{"ai", body, false, {}}});
        h.type(QStringLiteral("ai"));
        h.scheduler.advance(110ms);
        EXPECT_TRUE(h.pasted()) << body.toStdString();
        EXPECT_FALSE(h.log.contains("110: indicator shown")) << body.toStdString();
        EXPECT_TRUE(h.network.requests().empty()) << body.toStdString();
    }
    AIEngine h({{"ai", QStringLiteral("{ai} and {AI}"), false, {}}});
    h.type(QStringLiteral("ai"));
    h.scheduler.advance(110ms);
    EXPECT_EQ(h.pasteboard.plainText(), QStringLiteral("{ai} and {ai}")) << "re-emitted";
}

TEST(TextExpansionAIPath, ARichBodyIsSentAndPastedAsItsPlainText)
{
    AttributedText rich(QStringLiteral("Bold {ai:Say hi}!"), TextAttributes{});
    rich.setFont({0, 4}, FontAttributes{QStringLiteral("Sans"), 13, true, false});
    AIEngine h({{"ai", QStringLiteral("stale plain copy"), true, RtfWriter::write(rich)}});
    h.typeUntilRequest(QStringLiteral("ai"));
    EXPECT_EQ(promptOf(h.network.requests()[0]), QStringLiteral("Say hi"));
    h.answer(HttpResponse{200, completion(QStringLiteral("Hi"))});
    ASSERT_EQ(h.pasteboard.contents.size(), 1u);
    EXPECT_EQ(h.pasteboard.contents[0].representations,
              (std::vector<std::pair<QString, QByteArray>>{{QStringLiteral("text/plain"), QByteArray("Bold Hi!")}}));
}

TEST(TextExpansionAIPath, TheCaretGoesWhereTheCursorMacroStandsOnceTheReplyIsIn)
{
    struct Case {
        const char* name;
        QString body;
        QString caretLine; // empty: the caret stays at the end
    };
    const std::vector<Case> cases{
        {"after the macro", QStringLiteral("{ai:p} a{cursor}bc"), "460: caret back 2 refused"},
        {"before the macro: the reply and what follows it count", QStringLiteral("x{cursor}y {ai:p}!"),
         "460: caret back 8 refused"}, // "y " + "Hello" + "!"
        {"at the very end", QStringLiteral("{ai:p} tail{cursor}"), ""},
        {"none", QStringLiteral("{ai:p} tail"), ""},
    };
    for (const Case& c : cases) {
        AIEngine h({{"ai", c.body, false, {}}});
        h.typeUntilRequest(QStringLiteral("ai"));
        h.answer(HttpResponse{200, completion(QStringLiteral("Hello"))});
        h.scheduler.advance(2000ms);
        const bool moved = std::any_of(h.log.begin(), h.log.end(), [](const QString& l) { return l.contains("caret"); });
        EXPECT_EQ(moved, !c.caretLine.isEmpty()) << c.name << "\n" << h.log.join('\n').toStdString();
        if (!c.caretLine.isEmpty()) {
            EXPECT_TRUE(h.log.contains(c.caretLine)) << c.name << "\n" << h.log.join('\n').toStdString();
        }
        EXPECT_FALSE(h.pasteboard.plainText().value_or(QString()).contains(QLatin1String("cursor"))) << c.name;
    }
}

TEST(TextExpansionAIPath, KeysTypedWhileTheReplyIsAwaitedAreNeitherWatchedNorMatched)
{
    AIEngine h({{"ai", QStringLiteral("{ai:Say hi}"), false, {}}, {"sig", "Best", false, {}}});
    h.typeUntilRequest(QStringLiteral("ai"));
    h.type(QStringLiteral("sig"));
    h.scheduler.advance(2000ms);
    EXPECT_FALSE(h.pasted());
    EXPECT_FALSE(h.tap.isHolding()) << "nothing is held back while the reply is awaited";
    EXPECT_TRUE(h.engine->typingBufferText().isEmpty());
    h.answer(HttpResponse{200, completion(QStringLiteral("Hi"))});
    h.scheduler.advance(1000ms);
    EXPECT_EQ(h.pasteboard.contents, std::vector<PasteboardItem>{kUserItem});
    // Afterwards the engine watches again.
    h.log.clear();
    h.type(QStringLiteral("sig"));
    h.scheduler.advance(200ms);
    EXPECT_TRUE(h.log.contains(QStringLiteral("3220: pasteboard text Best"))) << h.log.join('\n').toStdString();
}
