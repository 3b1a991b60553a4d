#include "Platform/PasteAction.h"

#include <QLatin1StringView>

#include <array>

namespace quillmark {

namespace {

enum class TerminalPaste {
    // Control+Shift+V pastes CLIPBOARD.
    ControlShiftV,
    // No key pastes CLIPBOARD by default; Shift+Insert pastes PRIMARY.
    ShiftInsert,
};

struct Terminal {
    QLatin1StringView windowClass;
    TerminalPaste paste;
};

// Window classes as the terminals set them. xfce4-terminal pastes CLIPBOARD on Control+Shift+V,
// but asks first when the text holds a line break and then reads the clipboard again once the
// user agrees, by when the user's own clipboard is back: its Shift+Insert paste from PRIMARY
// asks nothing. gnome-terminal's Control+Shift+V does nothing until it has asked the clipboard's
// new owner what it offers, which a paste key posted right after the body was written overtakes;
// its Shift+Insert reads PRIMARY at once.
constexpr std::array kTerminals{
    Terminal{QLatin1StringView("XTerm"), TerminalPaste::ShiftInsert},
    Terminal{QLatin1StringView("UXTerm"), TerminalPaste::ShiftInsert},
    Terminal{QLatin1StringView("URxvt"), TerminalPaste::ShiftInsert},
    Terminal{QLatin1StringView("Rxvt"), TerminalPaste::ShiftInsert},
    Terminal{QLatin1StringView("Xfce4-terminal"), TerminalPaste::ShiftInsert},
    Terminal{QLatin1StringView("Gnome-terminal"), TerminalPaste::ShiftInsert},
    // Built on VTE.
    Terminal{QLatin1StringView("Mate-terminal"), TerminalPaste::ControlShiftV},
    Terminal{QLatin1StringView("Tilix"), TerminalPaste::ControlShiftV},
    Terminal{QLatin1StringView("Terminator"), TerminalPaste::ControlShiftV},
    Terminal{QLatin1StringView("Lxterminal"), TerminalPaste::ControlShiftV},
    Terminal{QLatin1StringView("Sakura"), TerminalPaste::ControlShiftV},
    Terminal{QLatin1StringView("Guake"), TerminalPaste::ControlShiftV},
    Terminal{QLatin1StringView("Tilda"), TerminalPaste::ControlShiftV},
    Terminal{QLatin1StringView("Roxterm"), TerminalPaste::ControlShiftV},
    Terminal{QLatin1StringView("kgx"), TerminalPaste::ControlShiftV},
    Terminal{QLatin1StringView("org.gnome.Console"), TerminalPaste::ControlShiftV},
    Terminal{QLatin1StringView("org.gnome.Ptyxis"), TerminalPaste::ControlShiftV},
    // Others.
    Terminal{QLatin1StringView("konsole"), TerminalPaste::ControlShiftV},
    Terminal{QLatin1StringView("Yakuake"), TerminalPaste::ControlShiftV},
    Terminal{QLatin1StringView("qterminal"), TerminalPaste::ControlShiftV},
    Terminal{QLatin1StringView("Alacritty"), TerminalPaste::ControlShiftV},
    Terminal{QLatin1StringView("kitty"), TerminalPaste::ControlShiftV},
    Terminal{QLatin1StringView("org.wezfurlong.wezterm"), TerminalPaste::ControlShiftV},
    Terminal{QLatin1StringView("st-256color"), TerminalPaste::ControlShiftV},
};

// Applications that keep no notion of a character of several code points.
constexpr std::array kCodePointMovers{QLatin1StringView("AbiWord")};

// Chromium and the browsers built on it.
constexpr std::array kThreeFetchPasters{QLatin1StringView("Chromium"), QLatin1StringView("Chromium-browser"),
                                        QLatin1StringView("Google-chrome")};

} // namespace

PasteAction PasteAction::forWindowClass(const std::optional<QString>& windowClass)
{
    if (!windowClass)
        return {};
    for (const QLatin1StringView paster : kThreeFetchPasters) {
        if (windowClass->compare(paster, Qt::CaseInsensitive) == 0) {
            PasteAction action;
            action.fetchesPerPaste = 3;
            return action;
        }
    }
    for (const QLatin1StringView mover : kCodePointMovers) {
        if (windowClass->compare(mover, Qt::CaseInsensitive) == 0) {
            PasteAction action;
            action.movesByCodePoint = true;
            return action;
        }
    }
    for (const Terminal& terminal : kTerminals) {
        if (windowClass->compare(terminal.windowClass, Qt::CaseInsensitive) != 0)
            continue;
        if (terminal.paste == TerminalPaste::ShiftInsert)
            return {{KeyCode::Insert, KeyFlag::Shift}, true, true};
        return {{KeyCode::V, KeyFlag::Control | KeyFlag::Shift}, false, true};
    }
    return {};
}

} // namespace quillmark
