#pragma once

#include "App/ProductionServices.h"
#include "Platform/fake/FakeAccessibilityTrust.h"
#include "Platform/fake/FakeApplicationMenuEntry.h"
#include "Platform/fake/FakeApplicationsFolder.h"
#include "Platform/fake/FakeFocusedElementFrame.h"
#include "Platform/fake/FakeKeyPoster.h"
#include "Platform/fake/FakeKeyboardTap.h"
#include "Platform/fake/FakeLoginItem.h"
#include "Platform/fake/FakePasteboard.h"
#include "Platform/fake/FakeProcessLauncher.h"
#include "Platform/fake/FakeSecretStore.h"
#include "Platform/fake/FakeSoundPlayer.h"
#include "Platform/fake/FakeTextCaret.h"
#include "Platform/fake/FakeWindowActivation.h"
#include "Platform/fake/FakeWindowPing.h"

namespace quillmark::test {

// Every desktop back end the composition root takes, as fakes that live as long as it does.
struct FakePlatform {
    FakeKeyboardTap tap;
    FakeAccessibilityTrust accessibility;
    FakeKeyPoster keyPoster;
    FakePasteboard pasteboard;
    FakeTextCaret caret;
    FakeWindowActivation windows;
    FakeWindowPing windowPing;
    FakeFocusedElementFrame focusedElement;
    FakeSoundPlayer soundPlayer;
    FakeSecretStore secrets;
    FakeProcessLauncher launcher;
    FakeLoginItem loginItem;
    FakeApplicationsFolder applicationsFolder;
    FakeApplicationMenuEntry menuEntry;

    PlatformServices services()
    {
        return {tap, accessibility, keyPoster, pasteboard, caret, windows, windowPing, focusedElement, soundPlayer, secrets, launcher, loginItem,
                applicationsFolder, menuEntry};
    }
};

} // namespace quillmark::test
