#include "Settings/AISettingsView.h"

#include "AI/AIKeys.h"
#include "AI/AIService.h"
#include "Settings/AIAdvancedSettingsView.h"
#include "Settings/ConnectionErrorRow.h"
#include "SettingsPageHost.h"
#include "Widgets/BusyIndicator.h"
#include "Widgets/Stepper.h"
#include "Widgets/ToggleSwitch.h"
#include "support/RecordingServer.h"
#include "support/SettingsTestServices.h"
#include "support/TestEnvironment.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QSlider>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace quillmark;
using namespace quillmark::test;

namespace {

AIEndpoints endpointsAt(const QString& host)
{
    return AIEndpoints{host + QStringLiteral("/openai/v1"), host + QStringLiteral("/anthropic/v1"),
                       host + QStringLiteral("/grok/v1"), QStringLiteral("127.0.0.1")};
}

std::string idList(const std::vector<std::string>& ids)
{
    std::string body = R"({"object":"list","data":[)";
    for (std::size_t i = 0; i < ids.size(); ++i)
        body += (i ? "," : "") + std::string(R"({"id":")") + ids[i] + R"("})";
    return body + "]}";
}

QStringList itemTexts(const QComboBox* picker)
{
    QStringList texts;
    for (int i = 0; i < picker->count(); ++i)
        texts << picker->itemText(i);
    return texts;
}

// Whether the widget would be seen on the page (itself and every parent shown).
bool shown(const QWidget* widget)
{
    return widget && widget->isVisibleTo(widget->window());
}

QStringList buttonTexts(QMessageBox* box)
{
    QStringList texts;
    for (QAbstractButton* button : box->buttons())
        texts << button->text() + (box->buttonRole(button) == QMessageBox::DestructiveRole ? QStringLiteral(" (destructive)")
                                   : box->buttonRole(button) == QMessageBox::RejectRole    ? QStringLiteral(" (cancel)")
                                                                                           : QString());
    return texts;
}

// The page over services built from fakes; the AI client's public providers are `aiEndpoints`.
struct PageHarness {
    SettingsTestServices services;
    SettingsPageHost host;
    AISettingsView* page = nullptr;

    AIService& ai() { return *services.ai; }

    // Builds the services over what the test stored so far and shows the page, once its first key
    // read and model refresh are done.
    void open()
    {
        if (!services.ai)
            services.build();
        page = host.show([this](QWidget* parent) {
            return new AISettingsView(*services.ai, [this](const QUrl& url) { services.openedUrls << url; }, parent);
        });
        settle();
    }

    // Waits until the key reads and saves asked for so far have come back and no model list is
    // being fetched.
    void settle()
    {
        (void)ai().apiKey(); // queued behind every key read and save asked for before it
        QApplication::processEvents();
        ASSERT_TRUE(waitUntil([&] { return !ai().isFetchingModels(); }, 20000));
        QApplication::processEvents();
    }

    AIAdvancedSettingsView* openAdvanced()
    {
        QTest::mouseClick(page->advancedToggle(), Qt::LeftButton);
        EXPECT_TRUE(page->showAdvanced());
        return page->advanced();
    }

    QMessageBox* waitForAlert()
    {
        QMessageBox* box = nullptr;
        waitUntil([&] {
            box = page->providerSwitchAlert();
            return box && box->isVisible();
        });
        return box;
    }

    void answer(QMessageBox* box, const QString& text)
    {
        for (QAbstractButton* button : box->buttons()) {
            if (button->text() == text) {
                QTest::mouseClick(button, Qt::LeftButton);
                QApplication::processEvents();
                return;
            }
        }
        ADD_FAILURE() << "no button " << text.toStdString();
    }

    void typeInto(QWidget* field, const QString& text)
    {
        field->setFocus();
        QTest::keyClicks(field, text);
    }
};

class AIPage : public ::testing::Test, public PageHarness {};

} // namespace

// ---- the provider

TEST_F(AIPage, ProviderSwitchAsksFirstWhenCustomSettingsWouldBeLost)
{
    struct Case {
        const char* name;
        std::function<void(PageHarness&)> arrange;
        QString pick;
        std::optional<QString> answer; // none: no alert expected
        AIProvider after;
    };
    const std::vector<Case> cases{
        {"nothing custom: switches at once", {}, QStringLiteral("Grok (xAI)"), std::nullopt, AIProvider::grok},
        {"a stored key, kept", [](PageHarness& t) { t.services.storeKey(AIProvider::openAI, QStringLiteral("sk-openai")); },
         QStringLiteral("Grok (xAI)"), QStringLiteral("Keep OpenAI"), AIProvider::openAI},
        {"a stored key, switched", [](PageHarness& t) { t.services.storeKey(AIProvider::openAI, QStringLiteral("sk-openai")); },
         QStringLiteral("Grok (xAI)"), QStringLiteral("Switch Provider"), AIProvider::grok},
        {"a model of the user's own, switched",
         [](PageHarness& t) { t.services.defaults.setString(AIKeys::model.key, QStringLiteral("o3")); },
         QStringLiteral("Ollama (Local)"), QStringLiteral("Switch Provider"), AIProvider::ollama},
        {"the provider in use: nothing", [](PageHarness& t) { t.services.storeKey(AIProvider::openAI, QStringLiteral("sk")); },
         QStringLiteral("OpenAI"), std::nullopt, AIProvider::openAI},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PageHarness t;
        t.services.defaults.setString(AIKeys::model.key, QStringLiteral("gpt-4o-mini"));
        if (c.arrange)
            c.arrange(t);
        t.open();
        const QString modelBefore = t.ai().model();
        const int writes = t.services.secrets.writeCount();

        chooseItem(t.page->providerPicker(), c.pick);
        if (c.answer) {
            QMessageBox* box = t.waitForAlert();
            ASSERT_NE(box, nullptr);
            EXPECT_TRUE(t.page->showingProviderSwitchConfirm());
            EXPECT_EQ(box->text(), QStringLiteral("Switch to %1?").arg(c.pick));
            EXPECT_EQ(box->informativeText(),
                      "Your OpenAI model and connection settings will be reset to defaults for the new provider. Your API "
                      "key is saved separately and won't be lost.");
            QStringList buttons = buttonTexts(box);
            buttons.sort(); // the order on screen is the alert's own
            EXPECT_EQ(buttons, QStringList({"Keep OpenAI (cancel)", "Switch Provider (destructive)"}));
            EXPECT_EQ(t.ai().provider(), AIProvider::openAI) << "nothing changes while the alert is up";
            EXPECT_EQ(t.page->providerPicker()->currentText(), "OpenAI") << "the picker keeps the provider in use";
            t.answer(box, *c.answer);
        } else {
            QApplication::processEvents();
            EXPECT_EQ(t.page->providerSwitchAlert(), nullptr);
        }
        t.settle();
        EXPECT_FALSE(t.page->showingProviderSwitchConfirm());
        EXPECT_EQ(t.page->pendingProvider(), std::nullopt);
        EXPECT_EQ(t.ai().provider(), c.after);
        EXPECT_EQ(t.page->providerPicker()->currentText(), displayName(c.after));
        EXPECT_EQ(t.services.defaults.stringValue(AIKeys::provider.key).value_or(QString()),
                  c.after == AIProvider::openAI ? QString() : rawValue(c.after))
            << "a kept provider is not even written again";
        EXPECT_EQ(t.ai().model(), c.after == AIProvider::openAI ? modelBefore : defaultModel(c.after));
        EXPECT_EQ(t.services.secrets.writeCount(), writes) << "a switch never touches a stored key";
    }
}

TEST_F(AIPage, ReloadAfterAProviderChangeShowsTheNewProvidersKeyPortAndModels)
{
    services.storeKey(AIProvider::openAI, QStringLiteral("sk-openai"));
    services.storeKey(AIProvider::anthropic, QStringLiteral("sk-ant"));
    services.defaults.setInteger(AIKeys::ollamaPort.key, 8080);
    open();
    ASSERT_EQ(page->keyField()->text(), "sk-openai");
    struct Case {
        AIProvider provider;
        QString key;
        bool keyBlock;
        QString keyPage; // empty: no link
        QStringList models;
    };
    const std::vector<Case> cases{
        {AIProvider::custom, QString(), true, QString(), {}},
        {AIProvider::anthropic, QStringLiteral("sk-ant"), true, QStringLiteral("https://console.anthropic.com/settings/keys"),
         builtInModels(AIProvider::anthropic)},
        {AIProvider::ollama, QString(), false, QString(), {}},
        {AIProvider::grok, QString(), true, QStringLiteral("https://console.x.ai/"), builtInModels(AIProvider::grok)},
        {AIProvider::openAI, QStringLiteral("sk-openai"), true, QStringLiteral("https://platform.openai.com/api-keys"),
         builtInModels(AIProvider::openAI)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(rawValue(c.provider).toStdString());
        // From elsewhere (the set-up sheet, a restore): the page follows all the same.
        ai().setProvider(c.provider);
        settle();
        EXPECT_EQ(page->keyField()->text(), c.key);
        EXPECT_EQ(page->portField()->text(), "8080");
        EXPECT_EQ(shown(page->keyBlock()), c.keyBlock);
        EXPECT_EQ(shown(page->billingNote()), c.keyBlock);
        EXPECT_EQ(shown(page->portBlock()), !c.keyBlock);
        EXPECT_EQ(shown(page->keyPageLink()), !c.keyPage.isEmpty());
        if (!c.keyPage.isEmpty()) {
            services.openedUrls.clear();
            emit page->keyPageLink()->linkActivated(page->keyPageLink()->text().section(QLatin1Char('"'), 1, 1));
            EXPECT_EQ(services.openedUrls, QList<QUrl>{QUrl(c.keyPage)});
        }
        if (c.keyBlock) {
            EXPECT_TRUE(page->billingText()->text().contains(displayName(c.provider).toHtmlEscaped()));
        }
        EXPECT_TRUE(page->privacyText()->text().contains(displayName(c.provider).toHtmlEscaped()));
        EXPECT_EQ(itemTexts(page->modelPicker()), c.models);
        EXPECT_EQ(shown(page->modelPicker()), !c.models.isEmpty());
        EXPECT_EQ(shown(page->modelField()), c.models.isEmpty()) << "no list: the Model ID field";
    }
    EXPECT_EQ(services.secrets.writeCount(), 0) << "showing keys stores nothing";
}

TEST_F(AIPage, ProviderSwitchWhoseKeyReadFailsKeepsEveryStoredKey)
{
    services.storeKey(AIProvider::openAI, QStringLiteral("sk-openai"));
    services.storeKey(AIProvider::anthropic, QStringLiteral("sk-ant"));
    open();
    ASSERT_EQ(page->keyField()->text(), "sk-openai");

    services.secrets.setReadsFail(true); // the Secret Service fails to answer the next lookups
    chooseItem(page->providerPicker(), QStringLiteral("Anthropic"));
    answer(waitForAlert(), QStringLiteral("Switch Provider"));
    settle();
    ASSERT_EQ(ai().provider(), AIProvider::anthropic);
    EXPECT_EQ(page->keyField()->text(), "") << "the key could not be read";

    services.secrets.setReadsFail(false);
    EXPECT_EQ(services.secrets.writeCount(), 0);
    EXPECT_EQ(services.storedKey(AIProvider::anthropic), QByteArray("sk-ant"));
    EXPECT_EQ(services.storedKey(AIProvider::openAI), QByteArray("sk-openai"));
}

// ---- the key and the port

TEST_F(AIPage, KeyFieldStoresEachEditForTheProviderInUse)
{
    services.storeKey(AIProvider::grok, QStringLiteral("xai-kept"));
    open();
    typeInto(page->keyField(), QStringLiteral("sk-1"));
    settle();
    EXPECT_EQ(services.storedKey(AIProvider::openAI), QByteArray("sk-1"));
    EXPECT_EQ(services.secrets.writeCount(), 4) << "one save per keystroke";

    // Cleared: the key is deleted and the model list falls back to the built-in one.
    page->keyField()->selectAll();
    QTest::keyClick(page->keyField(), Qt::Key_Backspace);
    settle();
    EXPECT_EQ(services.storedKey(AIProvider::openAI), std::nullopt);
    EXPECT_EQ(ai().availableModels(), builtInModels(AIProvider::openAI));
    EXPECT_EQ(services.storedKey(AIProvider::grok), QByteArray("xai-kept"));

    // A read that comes back after the user started typing never overwrites the typing.
    services.secrets.hold();
    page->reloadFromService();
    typeInto(page->keyField(), QStringLiteral("x"));
    services.secrets.release();
    settle();
    EXPECT_EQ(page->keyField()->text(), "x");
    EXPECT_EQ(services.storedKey(AIProvider::openAI), QByteArray("x"));
}

TEST_F(AIPage, WithoutASecretServiceTheKeyFieldSaysKeysCannotBeStored)
{
    services.secrets.setAvailable(false);
    open();
    EXPECT_FALSE(shown(page->keyNotStoredLine())) << "nothing is said before anything fails";
    typeInto(page->keyField(), QStringLiteral("sk"));
    settle();
    ASSERT_TRUE(shown(page->keyNotStoredLine()));
    EXPECT_EQ(page->keyNotStoredLine()->text(),
              "API keys cannot be stored on this system: no Secret Service (such as GNOME Keyring or KWallet) "
              "accepted the key.");
    EXPECT_EQ(page->keyNotStoredLine()->textFormat(), Qt::PlainText);

    services.secrets.setAvailable(true);
    typeInto(page->keyField(), QStringLiteral("k"));
    settle();
    EXPECT_FALSE(shown(page->keyNotStoredLine()));
    EXPECT_EQ(services.storedKey(AIProvider::openAI), QByteArray("skk"));
}

TEST_F(AIPage, PortFieldStoresOnlyValidPortsAndKeepsWhatWasTyped)
{
    services.defaults.setString(AIKeys::provider.key, QStringLiteral("ollama"));
    open();
    ASSERT_EQ(page->portField()->text(), "11434");
    // Every keystroke commits: each valid prefix is stored on the way.
    page->portField()->selectAll();
    typeInto(page->portField(), QStringLiteral("8080"));
    EXPECT_EQ(ai().ollamaPort(), 8080);
    struct Case {
        QString text;
        qint64 stored;
    };
    const std::vector<Case> cases{
        {QStringLiteral("+8081"), 8081}, {QStringLiteral("08082"), 8082}, {QStringLiteral("0"), 8082},
        {QStringLiteral("65536"), 8082}, {QStringLiteral("-1"), 8082},    {QStringLiteral("80a"), 8082},
        {QString(), 8082},               {QStringLiteral(" 9000"), 8082},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        page->portField()->setText(c.text);
        QTest::keyClick(page->portField(), Qt::Key_Return);
        EXPECT_EQ(ai().ollamaPort(), c.stored);
        EXPECT_EQ(page->portField()->text(), c.text) << "an invalid text stays as typed";
    }
}

TEST_F(AIPage, OllamaWarningShowsOnlyAfterARefreshFoundNoServer)
{
    services.defaults.setString(AIKeys::provider.key, QStringLiteral("ollama"));
    const int port = unusedPort();
    services.defaults.setInteger(AIKeys::ollamaPort.key, port);
    services.build();
    EXPECT_EQ(ai().ollamaDetected(), std::nullopt);
    open(); // the page's refresh asks the port where nothing listens
    ASSERT_EQ(ai().ollamaDetected(), false);
    ASSERT_TRUE(shown(page->ollamaWarning()));
    EXPECT_EQ(page->ollamaWarningText()->text(),
              QStringLiteral("Ollama doesn't appear to be running on port %1. Open the Ollama app first.").arg(port));

    ai().setProvider(AIProvider::openAI);
    settle();
    EXPECT_FALSE(shown(page->ollamaWarning()));
}

// ---- the model

TEST_F(AIPage, ModelPickerFillsWithoutTouchingAModelOfTheUsersOwn)
{
    // A model typed as an override is not in the built-in list the picker is filled with.
    services.defaults.setString(AIKeys::provider.key, QStringLiteral("anthropic"));
    services.defaults.setString(AIKeys::model.key, QStringLiteral("claude-opus-5-0"));
    services.build();
    QSignalSpy modelChanges(&ai(), &AIService::modelChanged);
    open();
    ai().setProvider(AIProvider::openAI);
    ai().setProvider(AIProvider::anthropic); // refills the picker twice more
    settle();
    ai().setModel(QStringLiteral("claude-opus-5-0"));
    modelChanges.clear();
    ai().refreshModels(); // no key: the built-in list again
    settle();
    EXPECT_EQ(itemTexts(page->modelPicker()), builtInModels(AIProvider::anthropic));
    EXPECT_EQ(modelChanges.count(), 0);
    EXPECT_EQ(services.defaults.stringValue(AIKeys::model.key), "claude-opus-5-0");
    EXPECT_EQ(page->modelPicker()->currentIndex(), -1) << "an unlisted model selects no row";

    chooseItem(page->modelPicker(), QStringLiteral("claude-sonnet-4-6"));
    EXPECT_EQ(ai().model(), "claude-sonnet-4-6");
    EXPECT_EQ(services.defaults.stringValue(AIKeys::model.key), "claude-sonnet-4-6");
    EXPECT_EQ(page->modelPicker()->currentText(), "claude-sonnet-4-6");
}

TEST_F(AIPage, WhileAListIsFetchedTheModelControlIsTheProgressRow)
{
    RecordingServer server;
    server.reply({200, idList({"grok-3", "grok-4"})});
    services.aiEndpoints = endpointsAt(server.url());
    services.defaults.setString(AIKeys::provider.key, QStringLiteral("grok"));
    services.storeKey(AIProvider::grok, QStringLiteral("xai"));
    open();
    ASSERT_EQ(itemTexts(page->modelPicker()), QStringList({"grok-3", "grok-4"}));
    EXPECT_EQ(page->modelPicker()->currentText(), "grok-3") << "the client moved the model to a listed one";

    server.reply({200, idList({"grok-3"}), "application/json", {}, ScriptedReply::Behaviour::hang});
    QTest::mouseClick(page->refreshButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return ai().isFetchingModels(); }));
    EXPECT_TRUE(shown(page->fetchingRow()));
    EXPECT_FALSE(shown(page->modelPicker()));
    EXPECT_FALSE(shown(page->modelField()));
    EXPECT_FALSE(page->refreshButton()->isEnabled());
    server.release();
    settle();
    EXPECT_FALSE(shown(page->fetchingRow()));
    EXPECT_TRUE(page->refreshButton()->isEnabled());
    EXPECT_EQ(itemTexts(page->modelPicker()), QStringList({"grok-3"}));
}

TEST_F(AIPage, ModelIdFieldAssignsEveryKeystroke)
{
    services.defaults.setString(AIKeys::provider.key, QStringLiteral("custom"));
    open();
    ASSERT_TRUE(shown(page->modelField()));
    typeInto(page->modelField(), QStringLiteral("qwen"));
    EXPECT_EQ(ai().model(), "qwen");
    EXPECT_EQ(services.defaults.stringValue(AIKeys::model.key), "qwen");
    EXPECT_EQ(page->modelField()->cursorPosition(), 4);
}

// ---- the connection test

TEST_F(AIPage, ConnectionTestShowsItsStatesAndRepliesAsPlainText)
{
    RecordingServer server;
    services.aiEndpoints = endpointsAt(server.url());
    services.storeKey(AIProvider::openAI, QStringLiteral("sk"));
    open();
    EXPECT_FALSE(shown(page->connectedRow()));
    EXPECT_FALSE(shown(page->errorRow()));
    EXPECT_FALSE(shown(page->testingIndicator()));

    server.reply({200, R"({"choices":[{"message":{"content":"<b>ready</b> &amp;"}}]})", "application/json", {},
                  ScriptedReply::Behaviour::hang});
    QTest::mouseClick(page->testButton(), Qt::LeftButton);
    EXPECT_FALSE(page->testButton()->isEnabled());
    EXPECT_TRUE(shown(page->testingIndicator()));
    server.release();
    ASSERT_TRUE(waitUntil([&] { return page->testButton()->isEnabled(); }));
    EXPECT_FALSE(shown(page->testingIndicator()));
    ASSERT_TRUE(shown(page->connectedRow()));
    EXPECT_EQ(page->connectedText()->text(), "Connected — \"<b>ready</b> &amp;\"");
    EXPECT_EQ(page->connectedText()->textFormat(), Qt::PlainText);

    server.reply({401, R"({"error":{"message":"<i>Invalid</i> key"}})"});
    QTest::mouseClick(page->testButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return page->testButton()->isEnabled(); }));
    EXPECT_FALSE(shown(page->connectedRow()));
    ASSERT_TRUE(shown(page->errorRow()));
    EXPECT_EQ(page->errorRow()->message(), "API error 401: <i>Invalid</i> key");
    EXPECT_EQ(page->errorRow()->label()->textFormat(), Qt::PlainText);

    ai().setProvider(AIProvider::grok);
    EXPECT_FALSE(shown(page->errorRow())) << "a provider change forgets the result";
}

// The Secret Service takes 150 ms to store each keystroke's key; Test, pressed at once, sends
// the key as typed to its end.
TEST_F(AIPage, TestConnectionRightAfterTypingAKeySendsThatKey)
{
    RecordingServer server;
    server.reply({200, R"({"choices":[{"message":{"content":"ready"}}]})"});
    services.aiEndpoints = endpointsAt(server.url());
    services.storeKey(AIProvider::openAI, QStringLiteral("sk-old"));
    open();
    services.secrets.setSaveDelay(std::chrono::milliseconds(150));

    page->keyField()->selectAll();
    typeInto(page->keyField(), QStringLiteral("sk-new"));
    QTest::mouseClick(page->testButton(), Qt::LeftButton);

    ASSERT_TRUE(waitUntil([&] { return shown(page->connectedRow()) || shown(page->errorRow()); }, 20000));
    EXPECT_EQ(page->connectedText()->text(), "Connected — \"ready\"");
    std::optional<RecordedRequest> test;
    for (const RecordedRequest& request : server.requests())
        if (request.path.ends_with("/chat/completions"))
            test = request;
    ASSERT_TRUE(test.has_value());
    EXPECT_EQ(test->header("Authorization"), "Bearer sk-new");
    settle();
}

// ---- the other fields

TEST_F(AIPage, SwitchAndSystemPromptWriteOnlyWhatTheUserDoes)
{
    services.defaults.setString(AIKeys::globalSystemPrompt.key, QStringLiteral("Be brief."));
    services.build();
    const QStringList keysBefore = services.defaults.keys();
    open();
    EXPECT_EQ(page->systemPromptEditor()->toPlainText(), "Be brief.");
    EXPECT_FALSE(page->enabledSwitch()->isChecked());
    EXPECT_EQ(services.defaults.keys(), keysBefore) << "showing the page stores nothing";

    QTest::mouseClick(page->enabledSwitch(), Qt::LeftButton);
    EXPECT_TRUE(ai().isEnabled());
    EXPECT_EQ(services.defaults.boolValue(AIKeys::isEnabled.key), true);
    page->systemPromptEditor()->moveCursor(QTextCursor::End);
    typeInto(page->systemPromptEditor(), QStringLiteral(" Use British spelling."));
    EXPECT_EQ(services.defaults.stringValue(AIKeys::globalSystemPrompt.key), "Be brief. Use British spelling.");
}

// ---- Advanced

TEST_F(AIPage, AdvancedStartsClosedAndShowsSamplingWithoutWritingBack)
{
    struct Case {
        double stored;
        QString shown;
        int slider;
    };
    const std::vector<Case> cases{
        {0.7, QStringLiteral("0.7"), 7}, {2, QStringLiteral("2.0"), 20}, {0.75, QStringLiteral("0.8"), 8},
        {5, QStringLiteral("5.0"), 20},  {-1, QStringLiteral("-1.0"), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        PageHarness t;
        t.services.defaults.setDouble(AIKeys::temperature.key, c.stored);
        t.open();
        EXPECT_FALSE(t.page->showAdvanced());
        EXPECT_EQ(t.page->advanced(), nullptr);
        AIAdvancedSettingsView* advanced = t.openAdvanced();
        ASSERT_NE(advanced, nullptr);
        EXPECT_EQ(advanced->temperatureValue()->text(), c.shown);
        EXPECT_EQ(advanced->temperatureSlider()->value(), c.slider);
        EXPECT_EQ(t.services.defaults.doubleValue(AIKeys::temperature.key), c.stored) << "no write-back of a clamped value";
    }

    open();
    AIAdvancedSettingsView* advanced = openAdvanced();
    QSlider* slider = advanced->temperatureSlider();
    slider->setFocus();
    QTest::keyClick(slider, Qt::Key_Right);
    EXPECT_DOUBLE_EQ(ai().temperature(), 0.8);
    EXPECT_EQ(advanced->temperatureValue()->text(), "0.8");
    QTest::keyClick(slider, Qt::Key_End);
    EXPECT_DOUBLE_EQ(ai().temperature(), 2.0);
    QTest::keyClick(slider, Qt::Key_Home);
    EXPECT_DOUBLE_EQ(ai().temperature(), 0.0);

    QTest::mouseClick(page->advancedToggle(), Qt::LeftButton);
    EXPECT_FALSE(page->showAdvanced());
    EXPECT_FALSE(shown(advanced));
    EXPECT_DOUBLE_EQ(ai().temperature(), 0.0) << "collapsing changes no setting";
}

TEST_F(AIPage, TokenStepperStopsAtItsEnds)
{
    struct Case {
        qint64 stored;
        Qt::Key key;
        qint64 after;
        bool written;
    };
    const std::vector<Case> cases{
        {1024, Qt::Key_Up, 1088, true},   {4096, Qt::Key_Up, 4096, false}, {64, Qt::Key_Down, 64, false},
        {4090, Qt::Key_Up, 4096, true},   {100, Qt::Key_Down, 64, true},   {128, Qt::Key_Down, 64, true},
        {10000, Qt::Key_Down, 4096, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        PageHarness t;
        t.services.defaults.setInteger(AIKeys::maxTokens.key, c.stored);
        t.open();
        Stepper* stepper = t.openAdvanced()->tokenStepper();
        EXPECT_EQ(stepper->label()->text(), QString::number(c.stored)) << "shown as stored, without grouping";
        EXPECT_EQ(stepper->upButton()->isEnabled(), c.stored < 4096);
        EXPECT_EQ(stepper->downButton()->isEnabled(), c.stored > 64);
        QSignalSpy writes(&t.ai(), &AIService::maxTokensChanged);
        stepper->setFocus();
        QTest::keyClick(stepper, c.key);
        EXPECT_EQ(t.ai().maxTokens(), c.after);
        EXPECT_EQ(t.services.defaults.integerValue(AIKeys::maxTokens.key), c.after);
        EXPECT_EQ(writes.count(), c.written ? 1 : 0);
        EXPECT_EQ(stepper->label()->text(), QString::number(c.after));
    }
    // And by the arrow buttons.
    open();
    Stepper* stepper = openAdvanced()->tokenStepper();
    QTest::mouseClick(stepper->upButton(), Qt::LeftButton);
    QTest::mouseClick(stepper->upButton(), Qt::LeftButton);
    QTest::mouseClick(stepper->downButton(), Qt::LeftButton);
    EXPECT_EQ(ai().maxTokens(), 1088);
}

TEST_F(AIPage, GatewayGroupShowsTheFieldsOfTheProviderAndAddress)
{
    struct Case {
        const char* name;
        AIProvider provider;
        QString gateway;
        bool customBaseURL;
        bool enterprise;
        bool gatewayBlock;
        bool modelOverride;
        bool modelField; // the Model section's field instead of its picker
    };
    const std::vector<Case> cases{
        {"openai", AIProvider::openAI, QStringLiteral("https://gw"), false, false, false, false, false},
        {"grok", AIProvider::grok, {}, false, false, false, false, false},
        {"ollama", AIProvider::ollama, {}, false, false, false, false, true},
        {"custom", AIProvider::custom, {}, true, false, false, false, true},
        {"anthropic without a gateway", AIProvider::anthropic, {}, false, true, false, true, false},
        {"anthropic with a gateway", AIProvider::anthropic, QStringLiteral("https://gw.example"), false, true, true, false, true},
        {"a gateway of blanks counts", AIProvider::anthropic, QStringLiteral("  "), false, true, true, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PageHarness t;
        t.services.defaults.setString(AIKeys::provider.key, rawValue(c.provider));
        t.services.defaults.setString(AIKeys::anthropicEnterpriseBaseURL.key, c.gateway);
        t.services.defaults.setString(AIKeys::anthropicEnterpriseCustomHeader.key, QStringLiteral("X-Token"));
        t.open();
        AIAdvancedSettingsView* advanced = t.openAdvanced();
        EXPECT_EQ(shown(advanced->customBaseURLBlock()), c.customBaseURL);
        EXPECT_EQ(shown(advanced->enterpriseGroup()), c.enterprise);
        EXPECT_EQ(shown(advanced->gatewayBlock()), c.gatewayBlock);
        EXPECT_EQ(shown(advanced->modelOverride()), c.modelOverride);
        EXPECT_EQ(shown(t.page->modelField()), c.modelField);
        if (!c.gatewayBlock)
            continue;
        // Nothing stored for the gateway's pickers: the client's defaults.
        EXPECT_EQ(itemTexts(advanced->authPicker()),
                  QStringList({"x-api-key (Anthropic default)", "Authorization: Bearer", "Custom header"}));
        EXPECT_EQ(itemTexts(advanced->endpointPicker()),
                  QStringList({"Standard  (/messages)", "Bedrock path  (/model/{model}/messages)",
                               "Bedrock invoke  (/model/{model}/invoke)", "Custom path"}));
        EXPECT_EQ(advanced->authPicker()->currentText(), "Authorization: Bearer");
        EXPECT_EQ(advanced->endpointPicker()->currentText(), "Standard  (/messages)");
        EXPECT_FALSE(shown(advanced->customHeaderField()));
        EXPECT_FALSE(shown(advanced->customEndpointField()));

        // The custom choices show their fields; another choice hides them and keeps what they hold.
        chooseItem(advanced->authPicker(), QStringLiteral("Custom header"));
        EXPECT_EQ(t.ai().anthropicEnterpriseAuthType(), AnthropicEnterpriseAuthType::custom);
        ASSERT_TRUE(shown(advanced->customHeaderField()));
        EXPECT_EQ(advanced->customHeaderField()->text(), "X-Token");
        chooseItem(advanced->authPicker(), QStringLiteral("x-api-key (Anthropic default)"));
        EXPECT_FALSE(shown(advanced->customHeaderField()));
        EXPECT_EQ(t.ai().anthropicEnterpriseCustomHeader(), "X-Token");
        chooseItem(advanced->endpointPicker(), QStringLiteral("Custom path"));
        ASSERT_TRUE(shown(advanced->customEndpointField()));
        t.typeInto(advanced->customEndpointField(), QStringLiteral(" /v1/{model} "));
        EXPECT_EQ(t.ai().anthropicEnterpriseCustomEndpoint(), " /v1/{model} ") << "stored as typed";
        chooseItem(advanced->endpointPicker(), QStringLiteral("Bedrock invoke  (/model/{model}/invoke)"));
        EXPECT_EQ(t.ai().anthropicEnterpriseEndpointStyle(), AnthropicEnterpriseEndpointStyle::bedrockInvoke);
        EXPECT_FALSE(shown(advanced->customEndpointField()));
        EXPECT_EQ(t.ai().anthropicEnterpriseCustomEndpoint(), " /v1/{model} ");
    }
}

TEST_F(AIPage, TypingTheFirstGatewayCharacterSwitchesToTheEnterpriseForm)
{
    services.defaults.setString(AIKeys::provider.key, QStringLiteral("anthropic"));
    open();
    AIAdvancedSettingsView* advanced = openAdvanced();
    ASSERT_TRUE(shown(page->modelPicker()));
    ASSERT_TRUE(shown(advanced->modelOverride()));
    typeInto(advanced->gatewayURLField(), QStringLiteral("h"));
    EXPECT_EQ(services.defaults.stringValue(AIKeys::anthropicEnterpriseBaseURL.key), "h");
    EXPECT_TRUE(shown(advanced->gatewayBlock()));
    EXPECT_FALSE(shown(advanced->modelOverride()));
    EXPECT_TRUE(shown(page->modelField()));
    QTest::keyClick(advanced->gatewayURLField(), Qt::Key_Backspace);
    EXPECT_FALSE(shown(advanced->gatewayBlock()));
    EXPECT_TRUE(shown(advanced->modelOverride()));
    EXPECT_TRUE(shown(page->modelPicker()));

    // The model override is the same setting as the Model section's control.
    typeInto(advanced->modelOverrideField(), QStringLiteral("-x"));
    EXPECT_EQ(ai().model(), "claude-haiku-4-5-20251001-x");
    EXPECT_EQ(page->modelPicker()->currentIndex(), -1);
}

TEST_F(AIPage, CustomBaseURLFieldEditsTheCustomAddress)
{
    services.defaults.setString(AIKeys::provider.key, QStringLiteral("custom"));
    open();
    AIAdvancedSettingsView* advanced = openAdvanced();
    ASSERT_TRUE(shown(advanced->customBaseURLBlock()));
    typeInto(advanced->customBaseURLField(), QStringLiteral("http://localhost:1234/v1 "));
    EXPECT_EQ(ai().customBaseURL(), "http://localhost:1234/v1 ");
    EXPECT_EQ(services.defaults.stringValue(AIKeys::customBaseURL.key), "http://localhost:1234/v1 ");
}

TEST_F(AIPage, GatewayAddressIsAskedForModelsOnlyOnceEditingEnds)
{
    struct Case {
        const char* name;
        bool releaseBeforeEditingEnds; // the list asked for when the page opened comes back meanwhile
    };
    for (const Case c : {Case{"the first list comes back while typing", true},
                         Case{"the first list is still on its way when editing ends", false}}) {
        SCOPED_TRACE(c.name);
        RecordingServer publicApi;
        RecordingServer gateway;
        publicApi.reply({200, idList({"claude-public"}), "application/json", {}, ScriptedReply::Behaviour::hang});
        gateway.reply({200, idList({"claude-gateway"})});
        PageHarness t;
        t.services.aiEndpoints = endpointsAt(publicApi.url());
        t.services.defaults.setString(AIKeys::provider.key, QStringLiteral("anthropic"));
        t.services.storeKey(AIProvider::anthropic, QStringLiteral("sk-ant"));
        t.services.build();
        t.page = t.host.show([&](QWidget* parent) { return new AISettingsView(t.ai(), {}, parent); });
        ASSERT_TRUE(waitUntil([&] { return publicApi.requestCount() == 1; }));
        AIAdvancedSettingsView* advanced = t.openAdvanced();

        // Typed one character at a time: each partial address is stored, none is sent anything.
        const QString address = gateway.url(QStringLiteral("/gw"));
        QLineEdit* field = advanced->gatewayURLField();
        field->setFocus();
        for (const QChar ch : address) {
            QTest::keyClicks(field, QString(ch));
            QApplication::processEvents();
        }
        EXPECT_EQ(t.ai().anthropicEnterpriseBaseURL(), address);
        if (c.releaseBeforeEditingEnds) {
            publicApi.release();
            ASSERT_TRUE(waitUntil([&] { return !t.ai().isFetchingModels(); }));
        }
        QTest::qWait(100);
        EXPECT_EQ(gateway.requestCount(), 0u) << "nothing is sent while the address is being typed";
        EXPECT_EQ(publicApi.requestCount(), 1u);

        QTest::keyClick(field, Qt::Key_Return);
        if (!c.releaseBeforeEditingEnds)
            publicApi.release();
        ASSERT_TRUE(waitUntil([&] { return gateway.requestCount() == 1; }));
        t.settle();
        EXPECT_EQ(t.ai().availableModels(), QStringList{"claude-gateway"});
        // Leaving the field without another change asks for nothing more.
        t.page->testButton()->setFocus();
        QApplication::processEvents();
        t.settle();
        EXPECT_EQ(gateway.requestCount(), 1u);
        EXPECT_EQ(gateway.lastRequest().path, "/gw/models");
        EXPECT_EQ(gateway.lastRequest().header("Authorization"), "Bearer sk-ant");
        EXPECT_EQ(publicApi.requestCount(), 1u);
    }
}

// ---- screenshots

TEST_F(AIPage, Screenshots)
{
    RecordingServer server;
    server.reply({200, R"({"choices":[{"message":{"content":"ready"}}]})"});
    services.aiEndpoints = endpointsAt(server.url());
    struct Case {
        const char* name;
        std::function<void(PageHarness&)> arrange;
    };
    const std::vector<Case> cases{
        {"ai-openai",
         [](PageHarness& t) {
             t.services.storeKey(AIProvider::openAI, QStringLiteral("sk-openai-key"));
             t.services.defaults.setBool(AIKeys::isEnabled.key, true);
         }},
        {"ai-ollama-warning",
         [](PageHarness& t) {
             t.services.defaults.setString(AIKeys::provider.key, QStringLiteral("ollama"));
             t.services.defaults.setInteger(AIKeys::ollamaPort.key, unusedPort());
         }},
        {"ai-anthropic-gateway",
         [&](PageHarness& t) {
             t.services.defaults.setString(AIKeys::provider.key, QStringLiteral("anthropic"));
             t.services.defaults.setString(AIKeys::anthropicEnterpriseBaseURL.key, server.url(QStringLiteral("/gateway")));
             t.services.defaults.setString(AIKeys::anthropicEnterpriseAuthType.key, QStringLiteral("custom"));
             t.services.defaults.setString(AIKeys::anthropicEnterpriseCustomHeader.key, QStringLiteral("X-Auth-Token"));
             t.services.defaults.setString(AIKeys::anthropicEnterpriseEndpointStyle.key, QStringLiteral("custom"));
             t.services.defaults.setString(AIKeys::anthropicEnterpriseCustomEndpoint.key, QStringLiteral("/v1/{model}/chat"));
             t.services.storeKey(AIProvider::anthropic, QStringLiteral("sk-ant"));
         }},
        {"ai-custom",
         [&](PageHarness& t) {
             t.services.defaults.setString(AIKeys::provider.key, QStringLiteral("custom"));
             t.services.defaults.setString(AIKeys::customBaseURL.key, QStringLiteral("https://llm.example.net/v1"));
             t.services.defaults.setString(AIKeys::model.key, QStringLiteral("local-model"));
         }},
        {"ai-connected",
         [](PageHarness& t) {
             t.services.defaults.setString(AIKeys::provider.key, QStringLiteral("grok"));
             t.services.storeKey(AIProvider::grok, QStringLiteral("xai-key"));
         }},
        {"ai-error", [](PageHarness& t) { t.services.defaults.setString(AIKeys::provider.key, QStringLiteral("grok")); }},
    };
    for (const bool dark : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            std::optional<DarkPalette> palette;
            if (dark)
                palette.emplace();
            PageHarness t;
            t.services.aiEndpoints = services.aiEndpoints;
            c.arrange(t);
            t.open();
            const std::string name = c.name;
            if (name == "ai-anthropic-gateway" || name == "ai-custom") {
                t.openAdvanced();
                QApplication::processEvents();
                auto* scroll = t.page->findChild<QScrollArea*>();
                scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
            }
            if (name == "ai-connected" || name == "ai-error") {
                QTest::mouseClick(t.page->testButton(), Qt::LeftButton);
                ASSERT_TRUE(waitUntil([&] { return t.ai().connectionStatus().kind() != AIConnectionStatus::Kind::testing; }));
            }
            t.host.screenshot(QString::fromStdString(name) + (dark ? QStringLiteral("-dark") : QString()));
        }
    }
}
