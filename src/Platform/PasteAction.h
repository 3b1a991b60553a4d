#pragma once

#include "Platform/KeyCodes.h"
#include "Platform/KeyPoster.h"

#include <QString>

#include <optional>

namespace quillmark {

// How the focused application takes a paste: the keys that paste there and the selections those
// keys read. Most applications paste CLIPBOARD on Control+V. A terminal takes Control+V as a key
// for the program it runs (the shell's quoted-insert, which then swallows the next key, the
// opening of the user's next bracketed paste too), so a terminal gets keys of its own.
struct PasteAction {
    KeyPress shortcut{KeyCode::V, KeyFlag::Command};
    // The shortcut pastes PRIMARY (or CLIPBOARD, as the user set the terminal up): the body goes
    // on both, and both come back afterwards.
    bool readsPrimary = false;
    // The keys reach a line editor: the caret moves by arrow keys alone (the accessibility layer
    // moves a terminal's view, not the editor's cursor), and each character is erased with one
    // BackSpace (a Shift+arrow chord arrives there as escape text).
    bool isTerminal = false;
    // The application moves through its text one code point at a time, not one user-perceived
    // character (AbiWord): a BackSpace takes one code point, a Shift+Left selects one, a Left
    // steps over one. Every code point is then a key of its own.
    bool movesByCodePoint = false;
    // How often the application asks for the pasted text in one paste. A Chromium browser asks
    // three times: once itself, then twice for the page (its paste event, then the insertion),
    // which on a busy machine can come many hundreds of milliseconds after the first; a restore
    // before the last would give the page the user's clipboard, or nothing.
    int fetchesPerPaste = 1;

    // The action of the application whose windows have this class (WM_CLASS, case ignored); the
    // ordinary Control+V for one that is no known terminal, or has no class.
    static PasteAction forWindowClass(const std::optional<QString>& windowClass);

    friend bool operator==(const PasteAction&, const PasteAction&) = default;
};

} // namespace quillmark
