#pragma once

// The whole engine against the test's X server: the X11 keyboard source, XTest presses, the real
// clipboard, the fill-in form, the AI client over the network and the generating indicator, as the
// program wires them.

#include "AI/AIService.h"
#include "AI/HttpTransport.h"
#include "Expansion/TextExpansionService.h"
#include "Foundation/Preferences.h"
#include "Foundation/UserDefaults.h"
#include "Platform/linux/AtspiFocusedElementFrame.h"
#include "Platform/linux/AtspiTextCaret.h"
#include "Platform/linux/PacedKeySender.h"
#include "Platform/linux/ClipboardPasteboard.h"
#include "Platform/linux/X11AccessibilityTrust.h"
#include "Platform/linux/X11KeyboardTap.h"
#include "Platform/linux/X11WindowActivation.h"
#include "Platform/linux/X11WindowPing.h"
#include "Platform/linux/TimerFdScheduler.h"
#include "Platform/linux/XTestKeyPoster.h"
#include "Platform/fake/FakeSecretStore.h"
#include "support/TargetWindow.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <atomic>
#include <memory>
#include <vector>

namespace quillmark::e2e {

// The engine's keyboard source, counting the expansions that ended at their hold: a key other than
// text had reached the target before the keyboards were held (a busy machine reads keys late), so
// what was typed stays as it was typed.
class SlipCountingTap final : public KeyboardTap {
public:
    explicit SlipCountingTap(KeyboardTap& tap) : m_tap(tap) {}
    bool start(Handler handler, EndHandler ended) override { return m_tap.start(std::move(handler), std::move(ended)); }
    void stop() override { m_tap.stop(); }
    bool isRunning() const override { return m_tap.isRunning(); }
    void setEnabled(bool enabled) override { m_tap.setEnabled(enabled); }
    bool isEnabled() const override { return m_tap.isEnabled(); }
    SlippedKeys holdKeys() override
    {
        SlippedKeys slipped = m_tap.holdKeys();
        if (slipped.irreversible)
            ++m_endedBySlips;
        return slipped;
    }
    void releaseHeldKeys() override { m_tap.releaseHeldKeys(); }
    void releaseHeldKeysBeforeShortcut() override { m_tap.releaseHeldKeysBeforeShortcut(); }
    void releaseHeldKeysThroughShortcut() override { m_tap.releaseHeldKeysThroughShortcut(); }
    bool holdsKeys() const override { return m_tap.holdsKeys(); }
    void setHeldKeysAside() override { m_tap.setHeldKeysAside(); }
    int endedBySlips() const { return m_endedBySlips.load(); }

private:
    KeyboardTap& m_tap;
    std::atomic<int> m_endedBySlips{0};
};

struct RealEngine {
    explicit RealEngine(std::vector<SnippetRecord> records);
    // The same with the engine's work items, key presses and clipboard going through these (a
    // benchmark times them); the real ones sit beneath. The held keys are posted again through
    // `keySender`, the one the key presses go through.
    RealEngine(std::vector<SnippetRecord> records, Scheduler& scheduler, KeyPoster& keyPoster, Pasteboard& clipboard,
               PacedKeySender& keySender);

    // Waits until no expansion runs.
    bool idle();

    struct NoMirror final : PreferenceMirror {
        void push(const QString&, const QVariant&) override {}
    };

    UserDefaults defaults;
    NoMirror mirror;
    Preferences preferences{defaults, mirror};
    // The engine's work items as the program times them.
    TimerFdScheduler scheduler;
    PacedKeySender ownKeySender;
    X11KeyboardTap tap;
    SlipCountingTap slips{tap};
    X11AccessibilityTrust trust;
    XTestKeyPoster poster{ownKeySender};
    ClipboardPasteboard pasteboard;
    ClipboardPasteboard primarySelection{ClipboardPasteboard::Selection::Primary};
    AtspiTextCaret caret;
    X11WindowActivation windows;
    X11WindowPing windowPing;
    AtspiFocusedElementFrame focusedElement;
    // The AI client sends to whatever endpoint a test sets; its keys are kept in memory.
    FakeSecretStore secrets;
    NetworkThreadTransport network;
    AIService ai{AIService::Dependencies{preferences, secrets, network, {}, {}}};
    std::unique_ptr<TextExpansionService> engine;
};

// Another application owns the clipboard with this text, once it returns.
bool setForeignClipboard(const QByteArray& text);
// Another application starts copying this text; returns at once.
void copyInAnotherApplication(const QByteArray& text);
// Another application copies this text; returns once the X server has made it the clipboard's
// owner, with no event of this process handled meanwhile.
bool copyInAnotherApplicationNow(const QByteArray& text);

// Types, waits until the target shows `expected` and the expansion has ended.
bool typeAndLand(TargetWindow& target, RealEngine& real, const QString& typed, const QString& expected);

} // namespace quillmark::e2e
