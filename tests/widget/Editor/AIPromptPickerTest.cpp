#include "EditorFixture.h"

#include "Editor/AIPromptPickerView.h"
#include "Editor/EditorBody.h"
#include "Editor/PlainTextView.h"
#include "Editor/SnippetEditorView.h"
#include "Widgets/TextStyle.h"
#include "support/TestEnvironment.h"

#include <QAbstractButton>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTextCursor>
#include <QToolButton>

#include <gtest/gtest.h>

namespace quillmark::test {
namespace {

QByteArray completion(const QString& content)
{
    const QJsonObject choice{{QStringLiteral("message"), QJsonObject{{QStringLiteral("content"), content}}}};
    return QJsonDocument(QJsonObject{{QStringLiteral("choices"), QJsonArray{choice}}}).toJson(QJsonDocument::Compact);
}

// A picker over the fixture's AI client, recording what it hands back.
struct Picker {
    EditorFixture& f;
    QStringList inserted;
    int dismissals = 0;
    std::unique_ptr<AIPromptPickerView> view;

    explicit Picker(EditorFixture& fixture) : f(fixture)
    {
        view = std::make_unique<AIPromptPickerView>([this](const QString& macro) { inserted << macro; },
                                                    [this] { ++dismissals; }, *f.ai);
        view->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(view.get()));
    }

    QAbstractButton* row(const QString& label) const
    {
        for (QAbstractButton* row : view->exampleRows()) {
            if (row->text() == label)
                return row;
        }
        return nullptr;
    }
};

// The client's connection status brought to each of its four states through a connection test
// the fixture's transport answers.
enum class Status { unknown, testing, ok, error };

void bringTo(EditorFixture& f, Status status)
{
    if (status == Status::unknown)
        return;
    f.secrets.plant(AIService::keychainService(), AIService::keychainAccount(AIProvider::openAI), "sk-test");
    const std::size_t before = f.network.requests().size();
    f.ai->testConnection();
    ASSERT_TRUE(f.network.waitForRequests(before + 1));
    if (status == Status::testing)
        return;
    ASSERT_TRUE(status == Status::ok ? f.network.answer(200, completion(QStringLiteral("ready")))
                                     : f.network.answer(500, R"({"error":{"message":"overloaded"}})"));
    ASSERT_TRUE(waitUntil([&] { return f.ai->connectionStatus().kind() != AIConnectionStatus::Kind::testing; }));
}

} // namespace

TEST(AIPromptPicker, EveryChoiceHandsBackItsAIMacroOnce)
{
    EditorFixture f;
    Picker p(f);
    const QStringList labels{"Rewrite in a professional tone", "Summarize clipboard", "Write a reply about a topic",
                             "Translate clipboard", "Fix grammar and spelling", "Make it shorter"};
    QStringList shown;
    for (QAbstractButton* row : p.view->exampleRows())
        shown << row->text();
    EXPECT_EQ(shown, labels);

    struct Case {
        QString label;
        QString macro;
    };
    const std::vector<Case> cases{
        {"Translate clipboard", QStringLiteral("{ai: Translate the following to {fill:Language}: {clipboard}}")},
        {"Summarize clipboard", QStringLiteral("{ai: Summarize this in 2\u20133 sentences: {clipboard}}")},
        {"Write a reply about a topic", QStringLiteral("{ai: Write a brief, friendly reply about {fill:Topic}}")},
    };
    for (const Case& c : cases) {
        p.inserted.clear();
        QAbstractButton* row = p.row(c.label);
        ASSERT_TRUE(row) << c.label.toStdString();
        QTest::mouseClick(row, Qt::LeftButton);
        EXPECT_EQ(p.inserted, QStringList{c.macro}) << c.label.toStdString();
    }

    p.inserted.clear();
    QTest::mouseClick(p.view->insertButton(), Qt::LeftButton);
    EXPECT_EQ(p.inserted, QStringList{"{ai: }"});
    p.inserted.clear();
    QTest::keyClick(p.view.get(), Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(p.inserted, QStringList{"{ai: }"}) << "Ctrl+Return inserts the blank macro";

    p.inserted.clear();
    QTest::mouseClick(p.view->closeButton(), Qt::LeftButton);
    EXPECT_EQ(p.dismissals, 1);
    EXPECT_TRUE(p.inserted.isEmpty()) << "closing inserts nothing";

    // The examples are one table for the life of the process.
    EXPECT_EQ(AIPromptExample::examples()[0].id, AIPromptExample::examples()[0].id);
    EXPECT_FALSE(AIPromptExample::examples()[0].id.isNull());
}

TEST(AIPromptPicker, TheHeaderNamesProviderAndModelAndFollowsTheClient)
{
    EditorFixture f;
    Picker p(f);
    EXPECT_EQ(p.view->providerLine()->text(), QStringLiteral("OpenAI \u00B7 gpt-4o-mini"));
    f.ai->setProvider(AIProvider::custom);
    EXPECT_EQ(p.view->providerLine()->text(), QStringLiteral("Custom \u00B7 ")) << "an empty model leaves nothing after the dot";
    f.ai->setModel(QStringLiteral("my-model"));
    EXPECT_EQ(p.view->providerLine()->text(), QStringLiteral("Custom \u00B7 my-model"));
}

TEST(AIPromptPicker, TheIndicatorShowsTheLastConnectionTest)
{
    struct Case {
        const char* name;
        Status status;
        bool spinner;
        QString help;
    };
    const std::vector<Case> cases{
        {"unknown", Status::unknown, false, QStringLiteral("Not yet tested \u2014 use Test Connection in Settings \u2192 AI Macros")},
        {"testing", Status::testing, true, QString()},
        {"ok", Status::ok, false, QStringLiteral("Connected")},
        {"error", Status::error, false, QStringLiteral("Connection error \u2014 check Settings \u2192 AI Macros")},
    };
    for (const bool dark : {false, true}) {
        for (const Case& c : cases) {
            std::optional<DarkPalette> palette;
            if (dark)
                palette.emplace();
            EditorFixture f;
            Picker p(f);
            bringTo(f, c.status);
            EXPECT_EQ(p.view->showsSpinner(), c.spinner) << c.name;
            EXPECT_EQ(p.view->connectionIndicator()->toolTip(), c.help) << c.name;
            if (c.status == Status::ok) {
                EXPECT_EQ(p.view->dotColor(), TextStyle::green(p.view->palette())) << c.name;
            } else if (c.status == Status::error) {
                EXPECT_EQ(p.view->dotColor(), TextStyle::red(p.view->palette())) << c.name;
            } else if (c.status == Status::unknown) {
                EXPECT_LT(p.view->dotColor().alphaF(), 0.5) << c.name << ": a faint dot";
            }
            saveScreenshot(p.view.get(), QStringLiteral("ai-prompt-picker-%1%2").arg(QLatin1String(c.name), dark ? "-dark" : ""));
        }
    }
    // A provider change puts the faint dot back.
    EditorFixture f;
    Picker p(f);
    bringTo(f, Status::ok);
    f.ai->setProvider(AIProvider::anthropic);
    EXPECT_EQ(p.view->connectionIndicator()->toolTip(),
              QStringLiteral("Not yet tested \u2014 use Test Connection in Settings \u2192 AI Macros"));
}

TEST(AIPromptPicker, TheAIButtonOpensItAndAChoiceClosesItAndGoesInAtTheCaret)
{
    struct Case {
        const char* name;
        std::function<void(AIPromptPickerView&)> choose;
        QString body;
        int caret;
    };
    const std::vector<Case> cases{
        {"an example: the caret after its brace",
         [](AIPromptPickerView& v) { QTest::mouseClick(v.exampleRows()[5], Qt::LeftButton); },
         QStringLiteral("Hi {ai: Rewrite this more concisely, keeping the same meaning: {clipboard}}!"), 75},
        {"the blank macro: the caret before its brace", [](AIPromptPickerView& v) { QTest::mouseClick(v.insertButton(), Qt::LeftButton); },
         QStringLiteral("Hi {ai: }!"), 8},
    };
    for (const Case& c : cases) {
        EditorFixture f;
        f.ai->setIsEnabled(true);
        Pane pane(f, f.snippet(QStringLiteral("T"), QStringLiteral("t"), QStringLiteral("Hi !")));
        EditorBody& body = *pane->body();
        QTextCursor cursor = body.plainTextView()->textCursor();
        cursor.setPosition(3);
        body.plainTextView()->setTextCursor(cursor);

        QTest::mouseClick(body.aiButton(), Qt::LeftButton);
        AIPromptPickerView* picker = body.aiPromptPicker();
        ASSERT_TRUE(picker) << c.name;
        ASSERT_TRUE(QTest::qWaitForWindowExposed(picker));
        const QPoint below = body.aiButton()->mapToGlobal(QPoint(0, body.aiButton()->height()));
        EXPECT_GE(picker->geometry().top(), below.y()) << c.name << ": under the button";
        c.choose(*picker);
        EXPECT_TRUE(waitUntil([&] { return !body.aiPromptPicker(); })) << c.name << ": the picker closes";
        EXPECT_EQ(body.plainText(), c.body) << c.name;
        EXPECT_EQ(body.plainTextView()->textCursor().position(), c.caret) << c.name;
        EXPECT_TRUE(pane->isDirty()) << c.name;
    }
    // Its close button inserts nothing.
    EditorFixture f;
    f.ai->setIsEnabled(true);
    Pane pane(f, f.snippet(QStringLiteral("T"), QStringLiteral("t"), QStringLiteral("Hi")));
    QTest::mouseClick(pane->body()->aiButton(), Qt::LeftButton);
    ASSERT_TRUE(pane->body()->aiPromptPicker());
    QTest::mouseClick(pane->body()->aiPromptPicker()->closeButton(), Qt::LeftButton);
    EXPECT_TRUE(waitUntil([&] { return !pane->body()->aiPromptPicker(); }));
    EXPECT_EQ(pane->body()->plainText(), QStringLiteral("Hi"));
    EXPECT_FALSE(pane->isDirty());
}

} // namespace quillmark::test
