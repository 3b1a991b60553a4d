#include "RealEngine.h"

#include "Expansion/Panels/AIGeneratingPanel.h"
#include "Expansion/Panels/FillInPanel.h"
#include "Foundation/Scheduler.h"
#include "support/TestEnvironment.h"
#include "support/XSession.h"

#include <QDeadlineTimer>
#include <QProcess>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <thread>

namespace quillmark::e2e {

RealEngine::RealEngine(std::vector<SnippetRecord> records)
    : RealEngine(std::move(records), scheduler, poster, pasteboard, ownKeySender)
{
}

RealEngine::RealEngine(std::vector<SnippetRecord> records, Scheduler& scheduler, KeyPoster& keyPoster, Pasteboard& clipboard,
                       PacedKeySender& keySender)
    : defaults(quillmark::test::testHome() + QStringLiteral("/e2e-preferences.json")), tap(keySender),
      engine(std::make_unique<TextExpansionService>(TextExpansionService::Dependencies{
          preferences, scheduler, slips, trust, keyPoster, clipboard, caret, windows, windowPing, ai,
          MacroProcessor::Environment::system(), QStringLiteral("Quillmark"), &primarySelection}))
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

bool copyInAnotherApplicationNow(const QByteArray& text)
{
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    constexpr char name[] = "CLIPBOARD";
    xcb_intern_atom_reply_t* atom =
        xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, std::strlen(name), name), nullptr);
    const auto owner = [&] {
        xcb_window_t window = XCB_WINDOW_NONE;
        if (auto* reply = xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, atom->atom), nullptr)) {
            window = reply->owner;
            std::free(reply);
        }
        return window;
    };
    bool owned = false;
    if (atom) {
        const xcb_window_t before = owner();
        QProcess xclip;
        xclip.setChildProcessModifier(&dieWithParent);
        xclip.start(QStringLiteral("xclip"), {"-i", "-selection", "clipboard"});
        xclip.waitForStarted();
        xclip.write(text);
        xclip.waitForBytesWritten();
        xclip.closeWriteChannel();
        // Nothing of this process's event loop runs meanwhile: the wait is on a connection of its own.
        const QDeadlineTimer deadline(10000);
        while (!(owned = owner() != before) && !deadline.hasExpired())
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        // xclip's first process ends once the copy is made; the one that serves it goes on.
        xclip.waitForFinished();
        std::free(atom);
    }
    xcb_disconnect(connection);
    return owned;
}

bool typeAndLand(TargetWindow& target, RealEngine& real, const QString& typed, const QString& expected)
{
    return typeText(typed) && target.waitForText(expected) && real.idle();
}

} // namespace quillmark::e2e
