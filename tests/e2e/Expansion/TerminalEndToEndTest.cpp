// soak: 10
// The whole engine at a bash prompt in real terminal emulators: the body has to arrive in the
// shell's line exactly, as one bracketed paste, and leave the line editor as it was, so that
// nothing runs before the user presses Return, the user's own next paste included.

#include "RealEngine.h"

#include "Expansion/Panels/FillInPanel.h"
#include "support/TargetWindow.h"
#include "support/TerminalWindow.h"
#include "support/Typist.h"
#include "support/XSession.h"

#include <gtest/gtest.h>

using namespace quillmark;
using namespace quillmark::e2e;

namespace {

bool setForeignPrimary(const QByteArray& text)
{
    return run(QStringLiteral("xclip"), {"-i", "-selection", "primary"}, 10000, text).ok()
        && eventually([&] { return primarySelection() == text; });
}

// Konsole follows the modifiers of the core keyboard alone, so the keys of the test's own keyboard
// (a master of its own) would reach it without their Shift or Control: it is typed into through the
// core keyboard, except for keys typed on during an expansion, which are held only when they come
// from a keyboard of its own (and then posted again through the core keyboard, Shift and all).
class TypistKeyboard {
public:
    explicit TypistKeyboard(bool throughCore) : m_throughCore(throughCore) { use(m_throughCore); }
    ~TypistKeyboard() { use(false); }
    // For keys typed on during an expansion.
    void own() { use(false); }
    void usual() { use(m_throughCore); }

private:
    static void use(bool core) { Typist::shared().run(core ? QStringLiteral("through core") : QStringLiteral("through own")); }
    bool m_throughCore;
};

// With text selected in the terminal itself, then with another application's clipboard and
// selection: one-line and multi-line bodies, a {cursor} body with a key typed on, capitals typed
// on, a body with a fill-in field, and the user's own paste right after an expansion.
void expandAtThePrompt(TerminalWindow::Kind kind)
{
    TypistKeyboard keyboard(kind == TerminalWindow::Kind::Konsole);
    TerminalWindow term(kind);
    ASSERT_TRUE(term.start());
    // Every line that could run creates the marker.
    const QString touch = QStringLiteral("touch '") + term.markerPath() + QLatin1Char('\'');
    const QString multiLine = QStringLiteral("echo Grüße — Ana\n") + touch + QStringLiteral("\necho ACME");
    RealEngine real({{";sig", QStringLiteral("Best regards"), false, {}},
                     {";ml", multiLine, false, {}},
                     {";cur", QStringLiteral("echo \"{cursor}\" done; ") + touch, false, {}},
                     {";dear", QStringLiteral("echo Dear {fill:Name}\n") + touch, false, {}}});
    ASSERT_TRUE(real.engine->hasEventTap());
    // The line is read through a key of its own, which must not come while the expansion posts
    // keys with modifiers of its own (the keyboard that reads it may be one the engine never
    // holds): the expansion is waited for first.
    int expansions = 0;
    real.engine->setOnExpansion([&expansions] { ++expansions; });
    int seen = 0;
    const auto expanded = [&] { return eventually([&] { return expansions > seen; }) && real.idle() && (seen = expansions, true); };
    // What the line holds, for a failure's message.
    const auto line = [&] {
        QString now = term.line().value_or(QStringLiteral("(no answer)"));
        return "the line holds \"" + now.replace(QLatin1Char('\n'), QStringLiteral("\\n")).toStdString() + "\"";
    };
    // Text selected in the terminal itself: the target owns PRIMARY, and has it back afterwards.
    // Konsole takes no click of the XTest pointer under Xvfb, so nothing can be selected in it.
    if (kind != TerminalWindow::Kind::Konsole) {
        const char* name = "text selected in the terminal";
        ASSERT_TRUE(typeText(QStringLiteral("hello "))) << name;
        ASSERT_TRUE(term.waitForLine(QStringLiteral("hello "))) << name << ": " << line();
        ASSERT_TRUE(run(QStringLiteral("xdotool"), {"mousemove", "--window", term.windowId(), "12", "8", "click", "--repeat", "3", "1"}).ok())
            << name;
        ASSERT_TRUE(eventually([] { return primarySelection().contains("hello"); })) << name << ": " << primarySelection().toStdString();
        const QByteArray selectedInTerminal = primarySelection();
        ASSERT_TRUE(typeText(QStringLiteral(";sig"))) << name;
        ASSERT_TRUE(expanded()) << name << ": no expansion; " << line();
        EXPECT_TRUE(term.waitForLine(QStringLiteral("hello Best regards"))) << name << ": " << line();
        EXPECT_EQ(primarySelection(), selectedInTerminal) << name;
    }

    const QByteArray userClipboard("user clip");
    const QByteArray userPrimary = (QStringLiteral("echo u1\n") + touch + QStringLiteral("\necho u3")).toUtf8();
    ASSERT_TRUE(setForeignClipboard(userClipboard));
    ASSERT_TRUE(setForeignPrimary(userPrimary));

    struct Case {
        const char* name;
        QString typed;
        QString line;
        // Keys typed on while the expansion runs, so held and posted again.
        bool typedOn = false;
        int paceMs = 30;
    };
    const std::vector<Case> cases{
        {"one line", QStringLiteral(";sig"), QStringLiteral("Best regards")},
        {"several lines, one paste", QStringLiteral(";ml"), multiLine},
        // The X is typed on at once: it lands at the cursor.
        {"a cursor body, then a key", QStringLiteral(";curX"), QStringLiteral("echo \"X\" done; ") + touch, true},
        // Each with the Shift it was typed with.
        {"capitals typed on", QStringLiteral(";sig Hi Bob! OK"), QStringLiteral("Best regards Hi Bob! OK"), true, 12},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(term.clearLine()) << c.name << ": not cleared; " << line();
        if (c.typedOn)
            keyboard.own();
        const bool typed = typeText(c.typed, c.paceMs);
        keyboard.usual();
        ASSERT_TRUE(typed) << c.name;
        ASSERT_TRUE(expanded()) << c.name << ": no expansion; " << line();
        EXPECT_TRUE(term.waitForLine(c.line)) << c.name << ": " << line();
        EXPECT_FALSE(term.markerExists()) << c.name << ": a line ran; " << line();
        EXPECT_EQ(clipboard(), userClipboard) << c.name;
        EXPECT_EQ(primarySelection(), userPrimary) << c.name;
    }

    // After the fill-in form the terminal gets the focus back, and the body.
    {
        const char* name = "a fill-in form";
        ASSERT_TRUE(term.clearLine()) << name << ": not cleared; " << line();
        ASSERT_TRUE(typeText(QStringLiteral(";dear"))) << name;
        ASSERT_TRUE(eventually([] { return FillInPanel::current() && FillInPanel::current()->isActiveWindow(); }))
            << name << ": no form; " << line();
        ASSERT_TRUE(typeText(QStringLiteral("Ada"))) << name;
        ASSERT_TRUE(pressKeys({QStringLiteral("Return")})) << name;
        ASSERT_TRUE(expanded()) << name << ": no expansion; " << line();
        EXPECT_TRUE(term.waitForLine(QStringLiteral("echo Dear Ada\n") + touch)) << name << ": " << line();
        EXPECT_FALSE(term.markerExists()) << name << ": the form's body ran; " << line();
        EXPECT_EQ(clipboard(), userClipboard) << name;
        EXPECT_EQ(primarySelection(), userPrimary) << name;
    }

    // The user's own paste right after an expansion is one bracketed paste too, of what the
    // user had selected (Konsole's Shift+Insert pastes the clipboard).
    {
        const char* name = "the user's paste after an expansion";
        ASSERT_TRUE(term.clearLine()) << name << ": not cleared; " << line();
        ASSERT_TRUE(typeText(QStringLiteral(";sig"))) << name;
        ASSERT_TRUE(expanded()) << name << ": no expansion; " << line();
        ASSERT_TRUE(term.waitForLine(QStringLiteral("Best regards"))) << name << ": " << line();
        ASSERT_TRUE(pressKeys({QStringLiteral("shift+Insert")})) << name;
        const QString expected =
            QStringLiteral("Best regards") + QString::fromUtf8(kind == TerminalWindow::Kind::Konsole ? userClipboard : userPrimary);
        EXPECT_TRUE(term.waitForLine(expected)) << name << ": " << line();
        EXPECT_FALSE(term.markerExists()) << name << ": it ran a line; " << line();
    }

    // The user's paste typed during an expansion is held until the user's clipboard is back, and
    // then pastes it: the restore changes the clipboard's owner, and a terminal that enables its
    // paste by the formats on offer has to have asked for them again first. xterm's paste key
    // pastes the selection, and xterm takes no ping.
    {
        const bool xterm = kind == TerminalWindow::Kind::XTerm;
        const char* name = "the user's paste during an expansion";
        ASSERT_TRUE(term.clearLine()) << name << ": not cleared; " << line();
        keyboard.own();
        Typist& typist = Typist::shared();
        typist.type(QStringLiteral(";sig"), 30);
        // Not at once: a key that reaches the terminal before the keyboards are held ends the
        // expansion, as it should, and a busy machine holds them late.
        typist.send(QStringLiteral("sleep 60"));
        const bool typed = typist.waitFor(typist.keys({xterm ? QStringLiteral("shift+Insert") : QStringLiteral("ctrl+shift+v")}, 30));
        keyboard.usual();
        ASSERT_TRUE(typed) << name;
        ASSERT_TRUE(expanded()) << name << ": no expansion; " << line();
        const QString pasted = QStringLiteral("Best regards") + QString::fromUtf8(xterm ? userPrimary : userClipboard);
        EXPECT_TRUE(term.waitForLine(pasted)) << name << ": " << line();
        EXPECT_FALSE(term.markerExists()) << name << ": it ran a line; " << line();
        EXPECT_EQ(clipboard(), userClipboard) << name;
        EXPECT_EQ(primarySelection(), userPrimary) << name;
    }
}

} // namespace

TEST(TerminalEndToEnd, XTerm)
{
    expandAtThePrompt(TerminalWindow::Kind::XTerm);
}

TEST(TerminalEndToEnd, Xfce4Terminal)
{
    expandAtThePrompt(TerminalWindow::Kind::Xfce4Terminal);
}

TEST(TerminalEndToEnd, GnomeTerminal)
{
    expandAtThePrompt(TerminalWindow::Kind::GnomeTerminal);
}

TEST(TerminalEndToEnd, Konsole)
{
    expandAtThePrompt(TerminalWindow::Kind::Konsole);
}
