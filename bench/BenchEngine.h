#pragma once

// An expansion engine for benchmarks: fakes for the keyboard, the clipboard, the caret and the
// windows, virtual time, preferences in a temporary folder, and an AI client that sends nothing.

#include "AI/AIService.h"
#include "AI/HttpTransport.h"
#include "Expansion/TextExpansionService.h"
#include "Foundation/Clock.h"
#include "Foundation/Preferences.h"
#include "Foundation/Scheduler.h"
#include "Foundation/UserDefaults.h"
#include "Platform/fake/FakeAccessibilityTrust.h"
#include "Platform/fake/FakeKeyPoster.h"
#include "Platform/fake/FakeKeyboardTap.h"
#include "Platform/fake/FakePasteboard.h"
#include "Platform/fake/FakeSecretStore.h"
#include "Platform/fake/FakeTextCaret.h"
#include "Platform/fake/FakeWindowActivation.h"

#include <QTemporaryDir>

namespace quillmark::bench {

struct NoMirror final : PreferenceMirror {
    void push(const QString&, const QVariant&) override {}
};

struct NoNetwork final : HttpTransport {
    void send(HttpRequest, std::function<void(HttpResult)>) override {}
};

struct BenchEngine {
    QTemporaryDir dir;
    UserDefaults defaults{dir.filePath(QStringLiteral("preferences.json"))};
    NoMirror mirror;
    Preferences preferences{defaults, mirror};
    VirtualScheduler scheduler;
    TestClock clock;
    MacroProcessor::Environment macros{clock, QStringLiteral("en_US"), QStringLiteral("UTC"), {}};
    FakeKeyboardTap tap;
    FakeAccessibilityTrust trust;
    FakeKeyPoster poster;
    FakePasteboard pasteboard;
    FakeTextCaret caret;
    FakeWindowActivation windows;
    FakeSecretStore secrets;
    NoNetwork network;
    AIService ai{AIService::Dependencies{preferences, secrets, network, {}, {}}};
    TextExpansionService service{TextExpansionService::Dependencies{
        preferences, scheduler, tap, trust, poster, pasteboard, caret, windows, ai, macros, QStringLiteral("Quillmark")}};
};

} // namespace quillmark::bench
