#include "RealEngine.h"

#include "Expansion/Panels/AIGeneratingPanel.h"
#include "Expansion/Panels/FillInPanel.h"
#include "Foundation/Scheduler.h"
#include "support/TestEnvironment.h"
#include "support/XSession.h"

#include <QProcess>

namespace quillmark::e2e {

RealEngine::RealEngine(std::vector<SnippetRecord> records)
    : RealEngine(std::move(records), Scheduler::main(), poster, pasteboard)
{
}

RealEngine::RealEngine(std::vector<SnippetRecord> records, Scheduler& scheduler, KeyPoster& keyPoster, Pasteboard& clipboard)
    : defaults(quillmark::test::testHome() + QStringLiteral("/e2e-preferences.json")),
      engine(std::make_unique<TextExpansionService>(TextExpansionService::Dependencies{
          preferences, scheduler, tap, trust, keyPoster, clipboard, caret, windows, ai,
          MacroProcessor::Environment::system(), QStringLiteral("Quillmark")}))
{
    FillInPanel::install(*engine);
    AIGeneratingPanel::install(*engine, focusedElement);
    engine->updateSnippets(std::move(records));
    engine->start();
}

bool RealEngine::idle()
{
    return eventually([this] { return !engine->isExpanding(); });
}

bool setForeignClipboard(const QByteArray& text)
{
    return run(QStringLiteral("xclip"), {"-i", "-selection", "clipboard"}, 10000, text).ok()
        && eventually([&] { return clipboard(QStringLiteral("UTF8_STRING")) == text; });
}

void copyInAnotherApplication(const QByteArray& text)
{
    auto* xclip = new QProcess();
    xclip->setChildProcessModifier(&dieWithParent);
    QObject::connect(xclip, &QProcess::finished, xclip, &QObject::deleteLater);
    xclip->start(QStringLiteral("xclip"), {"-i", "-selection", "clipboard"});
    xclip->write(text);
    xclip->closeWriteChannel();
}

bool typeAndLand(TargetWindow& target, RealEngine& real, const QString& typed, const QString& expected)
{
    return typeText(typed) && target.waitForText(expected) && real.idle();
}

} // namespace quillmark::e2e
