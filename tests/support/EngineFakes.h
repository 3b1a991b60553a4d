#pragma once

// What an expansion engine reads and talks to, as fakes over virtual time: its preferences (in a
// file of the test's own, with a mirror that records what they share), the clock and locale its
// macros see, the keyboard, the clipboard, the caret, the windows, and the key store of its AI
// client.

#include "AI/AIService.h"
#include "Expansion/MacroProcessor.h"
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
#include "Platform/fake/FakeWindowPing.h"
#include "support/RecordingMirror.h"

#include <QString>
#include <QVariant>

#include <utility>
#include <vector>

namespace quillmark::test {

struct EngineFakes {
    explicit EngineFakes(const QString& preferencesFile) : defaults(preferencesFile) {}

    // The engine's dependencies over these fakes, sending its AI macros through `ai`.
    TextExpansionService::Dependencies engineDependencies(AIService& ai)
    {
        return {preferences, scheduler, tap, trust, poster, pasteboard, caret, windows, ping, ai, macros, QStringLiteral("Quillmark"),
                &primarySelection};
    }

    VirtualScheduler scheduler;
    UserDefaults defaults;
    RecordingMirror mirror;
    Preferences preferences{defaults, mirror};
    // What reached the preference mirror, in order.
    std::vector<std::pair<QString, QVariant>>& pushes = mirror.pushes;
    // The clock, locale, zone and clipboard the engine's macros see.
    TestClock clock;
    MacroProcessor::Environment macros{clock, QStringLiteral("en_US"), QStringLiteral("UTC"), {}};
    FakeKeyboardTap tap;
    FakeAccessibilityTrust trust;
    FakeKeyPoster poster;
    FakePasteboard pasteboard;
    FakePasteboard primarySelection;
    FakeTextCaret caret;
    FakeWindowActivation windows;
    FakeWindowPing ping;
    FakeSecretStore secrets;
};

} // namespace quillmark::test
