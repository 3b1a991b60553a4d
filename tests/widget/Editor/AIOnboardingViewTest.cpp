#include "EditorFixture.h"
#include "support/Pixels.h"

#include "Editor/AIOnboardingView.h"
#include "Editor/EditorBody.h"
#include "Editor/FilledDot.h"
#include "Editor/SnippetEditorView.h"
#include "Settings/ConnectionErrorRow.h"
#include "Settings/KeyPageLink.h"
#include "Editor/EditorStyle.h"
#include "Widgets/BusyIndicator.h"
#include "support/TestEnvironment.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace quillmark::test {
namespace {

QByteArray completion(const QString& content)
{
    const QJsonObject choice{{QStringLiteral("message"), QJsonObject{{QStringLiteral("content"), content}}}};
    return QJsonDocument(QJsonObject{{QStringLiteral("choices"), QJsonArray{choice}}}).toJson(QJsonDocument::Compact);
}

QByteArray modelList(const QStringList& ids)
{
    QJsonArray data;
    for (const QString& id : ids)
        data.append(QJsonObject{{QStringLiteral("id"), id}});
    return QJsonDocument(QJsonObject{{QStringLiteral("data"), data}}).toJson(QJsonDocument::Compact);
}

// The sheet over the fixture's AI client, recording its dismissals and the pages it opened.
struct Sheet {
    EditorFixture& f;
    int dismissals = 0;
    QList<QUrl> opened;
    std::unique_ptr<AIOnboardingView> view;

    explicit Sheet(EditorFixture& fixture) : f(fixture)
    {
        view = std::make_unique<AIOnboardingView>([this] { ++dismissals; }, *f.ai, [this](const QUrl& url) { opened << url; });
        view->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(view.get()));
    }

    void storeKey(AIProvider provider, const QString& key)
    {
        f.secrets.plant(AIService::keychainService(), AIService::keychainAccount(provider), key.toUtf8());
    }
    std::optional<QByteArray> storedKey(AIProvider provider)
    {
        return f.secrets.read(AIService::keychainService(), AIService::keychainAccount(provider));
    }
    QAbstractButton* row(AIProvider provider) const
    {
        const QList<QAbstractButton*> rows = view->providerRows();
        const qsizetype index = AIOnboardingView::offeredProviders().indexOf(provider);
        return index < 0 ? nullptr : rows[index];
    }
    // Step 3 for `provider`, through step 2's row and "Next".
    void configure(AIProvider provider)
    {
        QTest::mouseClick(view->getStartedButton(), Qt::LeftButton);
        if (QAbstractButton* r = row(provider))
            QTest::mouseClick(r, Qt::LeftButton);
        QTest::mouseClick(view->nextButton(), Qt::LeftButton);
    }
    // Lets the model refresh that "Next" or an edit started reach the transport (the key is read
    // on the client's worker first), then answers it.
    void answerModelLists(const QStringList& ids)
    {
        ASSERT_TRUE(waitUntil([&] { return f.ai->isFetchingModels(); }));
        ASSERT_TRUE(waitUntil([&] {
            while (f.network.answer(200, modelList(ids))) {
            }
            return !f.ai->isFetchingModels();
        }));
    }
};

bool shown(QWidget* widget)
{
    return widget && widget->isVisibleTo(widget->window());
}

} // namespace

TEST(AIOnboardingView, TheThreeStepsAndWhatEachButtonDoes)
{
    EditorFixture f;
    f.ai->setProvider(AIProvider::anthropic);
    Sheet s(f);
    const QColor accent = EditorStyle::accent(s.view->palette());
    auto dotsLit = [&] {
        int lit = 0;
        for (FilledDot* dot : s.view->stepDots())
            lit += dot->color() == accent ? 1 : 0;
        return lit;
    };
    EXPECT_EQ(s.view->step(), 1);
    EXPECT_EQ(dotsLit(), 1);
    EXPECT_TRUE(shown(s.view->stepPage(1)));
    EXPECT_FALSE(shown(s.view->stepPage(2)));

    QTest::mouseClick(s.view->getStartedButton(), Qt::LeftButton);
    EXPECT_EQ(s.view->step(), 2);
    EXPECT_EQ(dotsLit(), 2);
    QStringList rows;
    for (QAbstractButton* row : s.view->providerRows())
        rows << row->text();
    EXPECT_EQ(rows, (QStringList{"OpenAI", "Anthropic", "Ollama (Local)", "Custom"})) << "Grok has no row";
    EXPECT_TRUE(s.row(AIProvider::anthropic)->isChecked()) << "the provider in use is selected";

    // A row only selects; the client keeps its provider until "Next".
    QTest::mouseClick(s.row(AIProvider::openAI), Qt::LeftButton);
    EXPECT_EQ(s.view->selectedProvider(), AIProvider::openAI);
    EXPECT_FALSE(s.row(AIProvider::anthropic)->isChecked());
    EXPECT_EQ(f.ai->provider(), AIProvider::anthropic);
    QTest::mouseClick(s.view->backButton(2), Qt::LeftButton);
    EXPECT_EQ(s.view->step(), 1);
    QTest::mouseClick(s.view->getStartedButton(), Qt::LeftButton);
    EXPECT_EQ(s.view->selectedProvider(), AIProvider::openAI) << "going back keeps the choice";

    QTest::mouseClick(s.view->nextButton(), Qt::LeftButton);
    EXPECT_EQ(s.view->step(), 3);
    EXPECT_EQ(dotsLit(), 3);
    EXPECT_EQ(f.ai->provider(), AIProvider::openAI);
    EXPECT_EQ(f.ai->model(), QStringLiteral("gpt-4o-mini")) << "the client's own provider switch";
    QTest::mouseClick(s.view->backButton(3), Qt::LeftButton);
    EXPECT_EQ(s.view->step(), 2);
    EXPECT_EQ(f.ai->provider(), AIProvider::openAI) << "back from step 3 keeps what was stored";

    // Every way out asks the presenter to close the sheet; only "Enable AI Macros" switches on.
    QTest::mouseClick(s.view->closeButton(), Qt::LeftButton);
    QTest::keyClick(s.view.get(), Qt::Key_Escape);
    s.view->setStep(1);
    QTest::mouseClick(s.view->skipButton(), Qt::LeftButton);
    EXPECT_EQ(s.dismissals, 3);
    EXPECT_FALSE(f.ai->isEnabled());
    s.view->setStep(3);
    QTest::mouseClick(s.view->enableButton(), Qt::LeftButton);
    EXPECT_EQ(s.dismissals, 4);
    EXPECT_TRUE(f.ai->isEnabled()) << "without a key or a test";
}

TEST(AIOnboardingView, TheConfigurationStepFollowsTheProvider)
{
    struct Case {
        const char* name;
        AIProvider provider;
        bool fromSettingsPage; // Grok has no row: it can only be the provider in use
        QString title;
        bool keyAsked;
        QString keyPage;
    };
    const std::vector<Case> cases{
        {"OpenAI", AIProvider::openAI, false, "Configure OpenAI", true, "https://platform.openai.com/api-keys"},
        {"Anthropic", AIProvider::anthropic, false, "Configure Anthropic", true, "https://console.anthropic.com/settings/keys"},
        {"Grok", AIProvider::grok, true, "Configure Grok (xAI)", true, "https://console.x.ai/"},
        {"custom", AIProvider::custom, false, "Configure Custom", true, ""},
        {"Ollama", AIProvider::ollama, false, "Configure Ollama (Local)", false, ""},
    };
    for (const Case& c : cases) {
        EditorFixture f;
        if (c.fromSettingsPage)
            f.ai->setProvider(c.provider);
        Sheet s(f);
        QTest::mouseClick(s.view->getStartedButton(), Qt::LeftButton);
        if (c.fromSettingsPage) {
            for (QAbstractButton* row : s.view->providerRows())
                EXPECT_FALSE(row->isChecked()) << c.name << ": no row is selected";
        }
        s.configure(c.provider);
        EXPECT_EQ(f.ai->provider(), c.provider) << c.name;
        EXPECT_EQ(s.view->configureTitle()->text(), c.title) << c.name;
        EXPECT_EQ(shown(s.view->billingNote()), c.keyAsked) << c.name;
        EXPECT_EQ(shown(s.view->keySection()), c.keyAsked) << c.name;
        if (c.keyAsked) {
            EXPECT_TRUE(s.view->billingLabel()->text().startsWith(QStringLiteral("API access is billed separately by ")
                                                                   + displayName(c.provider) + QStringLiteral(" and")))
                << c.name;
            EXPECT_EQ(shown(s.view->keyPageLink()), !c.keyPage.isEmpty()) << c.name;
        }
        if (!c.keyPage.isEmpty()) {
            emit s.view->keyPageLink()->linkActivated(c.keyPage);
            EXPECT_EQ(s.opened, QList<QUrl>{QUrl(c.keyPage)}) << c.name;
            EXPECT_TRUE(s.view->keyPageLink()->text().contains(c.keyPage)) << c.name;
        }
    }
}

TEST(AIOnboardingView, TheOllamaWarningShowsOnlyOnceTheLocalServerWasNotFound)
{
    EditorFixture f;
    Sheet s(f);
    s.configure(AIProvider::ollama);
    EXPECT_FALSE(shown(s.view->ollamaWarning())) << "not while nothing is known";
    ASSERT_TRUE(f.network.waitForRequests(1));
    EXPECT_TRUE(f.network.requests().back().url.path().endsWith(QLatin1String("/api/tags")));
    ASSERT_TRUE(f.network.answer(HttpResult(TransportError{TransportError::Kind::cannotConnect})));
    ASSERT_TRUE(waitUntil([&] { return f.ai->ollamaDetected() == std::optional<bool>(false); }));
    EXPECT_TRUE(shown(s.view->ollamaWarning()));
    EXPECT_TRUE(shown(s.view->modelField())) << "no models: the name is typed";
}

TEST(AIOnboardingView, TheKeyFieldStoresEveryEditAsTypedButNeverAKeyTheClientWouldRefuse)
{
    EditorFixture f;
    Sheet s(f);
    s.storeKey(AIProvider::openAI, QStringLiteral("sk-old"));
    s.storeKey(AIProvider::anthropic, QStringLiteral("sk-ant"));
    s.configure(AIProvider::openAI);
    ASSERT_TRUE(waitUntil([&] { return s.view->apiKeyInput() == QLatin1String("sk-old"); })) << "the stored key is shown";
    const int writesAfterShowing = f.secrets.writeCount();
    EXPECT_EQ(writesAfterShowing, 0) << "showing the key stores nothing";

    QTest::keyClicks(s.view->keyField(), QStringLiteral("12"));
    EXPECT_TRUE(waitUntil([&] { return s.storedKey(AIProvider::openAI) == QByteArray("sk-old12"); }));
    EXPECT_EQ(f.secrets.writeCount(), 2) << "one store per keystroke";
    s.view->keyField()->selectAll();
    QTest::keyClick(s.view->keyField(), Qt::Key_Backspace);
    EXPECT_TRUE(waitUntil([&] { return !s.storedKey(AIProvider::openAI); })) << "clearing the field deletes the key";
    EXPECT_EQ(s.storedKey(AIProvider::anthropic), QByteArray("sk-ant")) << "other providers' keys stay";

    // A key pasted with its line break would be refused at every request: the client's reason
    // shows at once and nothing is stored or sent.
    s.storeKey(AIProvider::openAI, QStringLiteral("sk-kept"));
    s.view->apiKeyChanged(QStringLiteral("sk-new\n"));
    ASSERT_TRUE(shown(s.view->keyProblemLine()));
    EXPECT_EQ(s.view->keyProblemLine()->text(),
              QStringLiteral("Network error: the API key contains a line break or NUL character"));
    QTest::qWait(50);
    EXPECT_EQ(s.storedKey(AIProvider::openAI), QByteArray("sk-kept"));
    // The fetches the edits above asked for may still go out, on a slow machine even now; none
    // of them may carry the refused key.
    for (const HttpRequest& request : f.network.requests())
        EXPECT_FALSE(request.header("Authorization").contains("sk-new")) << request.url.toString().toStdString();
    s.view->apiKeyChanged(QStringLiteral("sk-new"));
    EXPECT_FALSE(shown(s.view->keyProblemLine()));
    EXPECT_TRUE(waitUntil([&] { return s.storedKey(AIProvider::openAI) == QByteArray("sk-new"); }));
}

TEST(AIOnboardingView, TheModelSectionShowsTheFetchTheListOrTheNameField)
{
    EditorFixture f;
    Sheet s(f);
    s.storeKey(AIProvider::custom, QStringLiteral("sk-c"));
    f.ai->setCustomBaseURL(QStringLiteral("http://127.0.0.1:9/v1"));
    s.configure(AIProvider::custom);
    ASSERT_TRUE(waitUntil([&] { return f.ai->isFetchingModels(); }));
    EXPECT_TRUE(shown(s.view->fetchingRow()));
    EXPECT_FALSE(shown(s.view->modelPicker()));
    EXPECT_FALSE(shown(s.view->modelField()));
    s.answerModelLists({"llama-3", "mistral"});
    EXPECT_FALSE(shown(s.view->fetchingRow()));
    ASSERT_TRUE(shown(s.view->modelPicker()));
    EXPECT_EQ(s.view->modelPicker()->count(), 2);
    EXPECT_EQ(f.ai->model(), QStringLiteral("llama-3")) << "the client picked the first listed model";
    EXPECT_EQ(s.view->modelPicker()->currentText(), QStringLiteral("llama-3"));
    s.view->modelPicker()->setCurrentIndex(1);
    emit s.view->modelPicker()->activated(1);
    EXPECT_EQ(f.ai->model(), QStringLiteral("mistral"));

    // Without a key the custom provider has no built-in list: the model name is typed.
    s.view->keyField()->selectAll();
    QTest::keyClick(s.view->keyField(), Qt::Key_Backspace);
    ASSERT_TRUE(waitUntil([&] { return shown(s.view->modelField()); }));
    s.view->modelField()->selectAll();
    QTest::keyClicks(s.view->modelField(), QStringLiteral("phi"));
    EXPECT_EQ(f.ai->model(), QStringLiteral("phi"));
}

TEST(AIOnboardingView, TheConnectionTestAndItsResultLine)
{
    EditorFixture f;
    Sheet s(f);
    s.storeKey(AIProvider::openAI, QStringLiteral("sk-o"));
    s.configure(AIProvider::openAI);
    s.answerModelLists({"gpt-4o-mini"});
    EXPECT_FALSE(shown(s.view->connectedRow()));
    EXPECT_FALSE(shown(s.view->errorRow()));

    QTest::mouseClick(s.view->testButton(), Qt::LeftButton);
    EXPECT_FALSE(s.view->testButton()->isEnabled());
    EXPECT_TRUE(shown(s.view->testingIndicator()));
    ASSERT_TRUE(waitUntil([&] { return f.network.answer(200, completion(QStringLiteral("ready"))); }));
    ASSERT_TRUE(waitUntil([&] { return shown(s.view->connectedRow()); }));
    EXPECT_EQ(s.view->connectedText()->text(), QStringLiteral("Connected \u2014 model replied: \"ready\""));
    EXPECT_TRUE(s.view->testButton()->isEnabled());
    EXPECT_FALSE(shown(s.view->testingIndicator()));

    const QString longMessage = QString(QStringLiteral("the gateway refused the request ")).repeated(8).trimmed();
    QTest::mouseClick(s.view->testButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] {
        return f.network.answer(401, QJsonDocument(QJsonObject{{"message", longMessage}}).toJson(QJsonDocument::Compact));
    }));
    ASSERT_TRUE(waitUntil([&] { return shown(s.view->errorRow()); }));
    EXPECT_FALSE(shown(s.view->connectedRow()));
    EXPECT_EQ(s.view->errorRow()->message(), QStringLiteral("API error 401: ") + longMessage) << "the whole message";
    EXPECT_LE(s.view->width(), AIOnboardingView::kWidth + 2) << "a long message wraps within the sheet";
    // The row grows to its wrapped height once the layout has run, which a busy machine delays.
    EXPECT_TRUE(waitUntil([&] { return s.view->errorRow()->height() > 2 * s.view->errorRow()->fontMetrics().height(); }))
        << "a long message takes several lines: " << s.view->errorRow()->height();
}

TEST(AIOnboardingView, AGatewayHeaderNameThatIsNoHttpTokenIsReportedAndNothingIsSent)
{
    EditorFixture f;
    f.ai->setProvider(AIProvider::anthropic);
    f.ai->setAnthropicEnterpriseBaseURL(QStringLiteral("http://127.0.0.1:9/gateway"));
    f.ai->setAnthropicEnterpriseAuthType(AnthropicEnterpriseAuthType::custom);
    f.ai->setAnthropicEnterpriseCustomHeader(QStringLiteral("X Api: Key"));
    Sheet s(f);
    s.storeKey(AIProvider::anthropic, QStringLiteral("sk-g"));
    s.configure(AIProvider::anthropic);
    waitUntil([&] { return !f.ai->isFetchingModels(); });
    const std::size_t sent = f.network.requests().size();
    QTest::mouseClick(s.view->testButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return shown(s.view->errorRow()); }));
    EXPECT_EQ(s.view->errorRow()->message(),
              QStringLiteral("Network error: the custom header name is not a valid HTTP header name"));
    EXPECT_EQ(f.network.requests().size(), sent) << "the key went nowhere";
}

TEST(AIOnboardingView, TheAIButtonOpensItWhileAIIsOffAndEnablingTurnsTheButtonIntoThePickersOne)
{
    EditorFixture f;
    Pane pane(f, f.snippet(QStringLiteral("T"), QStringLiteral("t"), QStringLiteral("Hi")));
    EditorBody& body = *pane->body();
    QTest::mouseClick(body.aiButton(), Qt::LeftButton, Qt::ShiftModifier);
    AIOnboardingView* sheet = body.aiOnboarding();
    ASSERT_TRUE(sheet) << "Shift changes nothing while AI macros are off";
    EXPECT_EQ(body.plainText(), QStringLiteral("Hi"));
    EXPECT_EQ(sheet->windowModality(), Qt::WindowModal);
    EXPECT_EQ(sheet->step(), 1);
    sheet->setStep(3);
    QTest::mouseClick(sheet->enableButton(), Qt::LeftButton);
    EXPECT_TRUE(waitUntil([&] { return !body.aiOnboarding(); })) << "the sheet closes";
    EXPECT_TRUE(f.ai->isEnabled());
    EXPECT_EQ(body.aiButton()->toolTip(), QStringLiteral("Insert AI macro (Shift-click to insert without picker)"));
    QTest::mouseClick(body.aiButton(), Qt::LeftButton);
    EXPECT_TRUE(body.aiPromptPicker());
}

TEST(AIOnboardingView, ASheetBuiltLightLooksLikeOneBuiltDarkOnceTheDesktopTurnsDark)
{
    for (const int step : {1, 2}) {
        SCOPED_TRACE(step);
        EditorFixture f;
        const auto open = [&] {
            auto sheet = std::make_unique<Sheet>(f);
            if (step == 2)
                QTest::mouseClick(sheet->view->getStartedButton(), Qt::LeftButton);
            return sheet;
        };
        const std::unique_ptr<Sheet> turned = open();
        const DarkPalette dark;
        const std::unique_ptr<Sheet> built = open();
        QApplication::processEvents();
        // The sheet shown last is the active one: its focused button would show a focus frame.
        for (QWidget* window : {static_cast<QWidget*>(turned->view.get()), static_cast<QWidget*>(built->view.get())}) {
            if (QWidget* focused = window->focusWidget())
                focused->clearFocus();
        }
        EXPECT_EQ(differingWidgets(turned->view.get(), built->view.get()), QStringList());
    }
}

TEST(AIOnboardingView, Screenshots)
{
    for (const bool dark : {false, true}) {
        std::optional<DarkPalette> palette;
        if (dark)
            palette.emplace();
        EditorFixture f;
        Sheet s(f);
        const QString suffix = dark ? QStringLiteral("-dark") : QString();
        saveScreenshot(s.view.get(), QStringLiteral("ai-onboarding-1-introduction") + suffix);
        QTest::mouseClick(s.view->getStartedButton(), Qt::LeftButton);
        saveScreenshot(s.view.get(), QStringLiteral("ai-onboarding-2-provider") + suffix);
        s.storeKey(AIProvider::openAI, QStringLiteral("sk-screenshot"));
        QTest::mouseClick(s.view->nextButton(), Qt::LeftButton);
        s.answerModelLists({"gpt-4o", "gpt-4o-mini"});
        QTest::mouseClick(s.view->testButton(), Qt::LeftButton);
        ASSERT_TRUE(waitUntil([&] { return f.network.answer(200, completion(QStringLiteral("ready"))); }));
        ASSERT_TRUE(waitUntil([&] { return shown(s.view->connectedRow()); }));
        saveScreenshot(s.view.get(), QStringLiteral("ai-onboarding-3-configuration") + suffix);
    }
}

} // namespace quillmark::test
