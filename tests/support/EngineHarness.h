#pragma once

// An engine wired to fakes and virtual time, with one log of everything the outside world saw,
// each line stamped with the virtual time in milliseconds.

#include "AI/AIService.h"
#include "Expansion/FillInPresenter.h"
#include "Expansion/GeneratingIndicator.h"
#include "Expansion/TextExpansionService.h"
#include "support/EngineFakes.h"
#include "support/QStringPrinter.h"
#include "support/TestEnvironment.h"
#include "support/TestTransports.h"

#include <QCoreApplication>
#include <QStringList>

#include <memory>

namespace quillmark::test {

class FakeFillIn final : public FillInPresenter {
public:
    void show(const FillInFields& shownFields, std::function<void(const Values&)> onComplete,
              std::function<void()> onCancel) override
    {
        fields = shownFields;
        open = true;
        // The form closes after either callback.
        complete = [this, onComplete = std::move(onComplete)](const Values& values) {
            onComplete(values);
            open = false;
        };
        cancel = [this, onCancel = std::move(onCancel)] {
            onCancel();
            open = false;
        };
        QStringList labels;
        for (const auto& f : shownFields)
            labels << f.label;
        if (onEvent)
            onEvent(QStringLiteral("form ") + labels.join(QLatin1Char(',')));
    }

    quint64 window() const override { return open ? kWindow : 0; }

    static constexpr quint64 kWindow = 99;
    bool open = false;
    FillInFields fields;
    std::function<void(const Values&)> complete;
    std::function<void()> cancel;
    std::function<void(const QString&)> onEvent;
};

class FakeIndicator final : public GeneratingIndicator {
public:
    void show() override
    {
        shown = true;
        if (onEvent)
            onEvent(QStringLiteral("indicator shown"));
    }
    void hide() override
    {
        shown = false;
        if (onEvent)
            onEvent(QStringLiteral("indicator hidden"));
    }

    bool shown = false;
    std::function<void(const QString&)> onEvent;
};

struct EngineHarness : EngineFakes {
    FakeFillIn fillIn;
    FakeIndicator indicator;
    // The AI client: off until a test switches it on; its requests wait for the test's answer.
    ScriptedTransport network;
    std::unique_ptr<AIService> ai;
    QStringList log;
    std::unique_ptr<TextExpansionService> engine;
    // Where the engine builds an index whose abbreviations changed; none: at once, on the caller.
    // Takes effect with the next makeEngine().
    std::function<void(std::function<void()>)> buildIndex;

    static constexpr quint64 kTargetWindow = 0x400007;

    EngineHarness() : EngineFakes(testHome() + QStringLiteral("/engine-preferences.json"))
    {
        const auto record = [this](const QString& line) {
            log << QString::number(scheduler.now().count()) + QStringLiteral(": ") + line;
        };
        tap.onEvent = record;
        poster.onEvent = record;
        pasteboard.onEvent = record;
        primarySelection.onEvent = [record](const QString& line) {
            record(QString(line).replace(QLatin1String("pasteboard"), QLatin1String("primary")));
        };
        caret.onEvent = record;
        windows.onEvent = record;
        fillIn.onEvent = record;
        indicator.onEvent = record;
        ai = std::make_unique<AIService>(AIService::Dependencies{preferences, secrets, network, {}, {}});
        makeEngine();
    }

    ~EngineHarness()
    {
        engine.reset();
        network.dropAll();
        ai.reset();
    }

    // AI macros on, answered by an OpenAI-compatible endpoint with a key.
    void enableAI()
    {
        ai->setProvider(AIProvider::custom);
        ai->setCustomBaseURL(QStringLiteral("http://127.0.0.1:9/v1"));
        secrets.plant(AIService::keychainService(), AIService::keychainAccount(AIProvider::custom), "sk-test");
        ai->setIsEnabled(true);
    }

    void makeEngine()
    {
        TextExpansionService::Dependencies dependencies = engineDependencies(*ai);
        dependencies.buildIndex = buildIndex;
        engine = std::make_unique<TextExpansionService>(std::move(dependencies));
        engine->setAppActive(false);
        engine->setFillInPresenter(&fillIn);
        engine->setGeneratingIndicator(&indicator);
        engine->setOnExpansion([this] { log << QString::number(scheduler.now().count()) + QStringLiteral(": sound"); });
    }

    ActiveApplication target() const { return {true, QStringLiteral("Editor"), kTargetWindow, false}; }

    // Types the text into the target and lets the tap thread's hand-over reach the main thread.
    void type(const QString& text)
    {
        tap.type(text, target());
        QCoreApplication::sendPostedEvents();
    }

    void records(std::vector<SnippetRecord> list) { engine->updateSnippets(std::move(list)); }

    void userClipboard(std::vector<PasteboardItem> items)
    {
        pasteboard.contents = std::move(items);
        log.clear();
    }
};

} // namespace quillmark::test
