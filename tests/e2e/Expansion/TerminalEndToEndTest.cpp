// The whole engine at a bash prompt in real terminal emulators: the body has to arrive in the
// shell's line exactly, as one bracketed paste, and leave the line editor as it was, so that
// nothing runs before the user presses Return, the user's own next paste included.

#include "RealEngine.h"

#include "Expansion/Panels/FillInPanel.h"
#include "support/TargetWindow.h"
#include "support/TerminalWindow.h"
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

// With text selected in the terminal itself, then with another application's clipboard and
// selection: one-line and multi-line bodies, a {cursor} body with a key typed on, a body with a
// fill-in field, and the user's own paste right after an expansion.
void expandAtThePrompt(TerminalWindow::Kind kind)
{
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
    // Text selected in the terminal itself: the target owns PRIMARY, and has it back afterwards.
    ASSERT_TRUE(typeText(QStringLiteral("hello ")));
    ASSERT_TRUE(term.waitForLine(QStringLiteral("hello ")));
    ASSERT_TRUE(run(QStringLiteral("xdotool"), {"mousemove", "--window", term.windowId(), "12", "8", "click", "--repeat", "3", "1"}).ok());
    ASSERT_TRUE(eventually([] { return primarySelection().contains("hello"); })) << primarySelection().toStdString();
    const QByteArray selectedInTerminal = primarySelection();
    ASSERT_TRUE(typeText(QStringLiteral(";sig")));
    EXPECT_TRUE(term.waitForLine(QStringLiteral("hello Best regards")))
        << term.line().value_or(QStringLiteral("(no answer)")).toStdString();
    ASSERT_TRUE(real.idle());
    EXPECT_EQ(primarySelection(), selectedInTerminal);

    const QByteArray userClipboard("user clip");
    const QByteArray userPrimary = (QStringLiteral("echo u1\n") + touch + QStringLiteral("\necho u3")).toUtf8();
    ASSERT_TRUE(setForeignClipboard(userClipboard));
    ASSERT_TRUE(setForeignPrimary(userPrimary));

    struct Case {
        const char* name;
        QString typed;
        QString line;
    };
    const std::vector<Case> cases{
        {"one line", QStringLiteral(";sig"), QStringLiteral("Best regards")},
        {"several lines, one paste", QStringLiteral(";ml"), multiLine},
        // The X is typed on at once, while the expansion runs: it lands at the cursor.
        {"a cursor body, then a key", QStringLiteral(";curX"), QStringLiteral("echo \"X\" done; ") + touch},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(term.clearLine()) << c.name;
        ASSERT_TRUE(typeText(c.typed));
        EXPECT_TRUE(term.waitForLine(c.line)) << c.name << ": " << term.line().value_or(QStringLiteral("(no answer)")).toStdString();
        ASSERT_TRUE(real.idle());
        EXPECT_FALSE(term.markerExists()) << c.name << ": a line ran";
        EXPECT_EQ(clipboard(), userClipboard) << c.name;
        EXPECT_EQ(primarySelection(), userPrimary) << c.name;
    }

    // After the fill-in form the terminal gets the focus back, and the body.
    ASSERT_TRUE(term.clearLine());
    ASSERT_TRUE(typeText(QStringLiteral(";dear")));
    ASSERT_TRUE(eventually([] { return FillInPanel::current() && FillInPanel::current()->isActiveWindow(); }));
    ASSERT_TRUE(typeText(QStringLiteral("Ada")));
    ASSERT_TRUE(pressKeys({QStringLiteral("Return")}));
    EXPECT_TRUE(term.waitForLine(QStringLiteral("echo Dear Ada\n") + touch))
        << term.line().value_or(QStringLiteral("(no answer)")).toStdString();
    ASSERT_TRUE(real.idle());
    EXPECT_FALSE(term.markerExists()) << "the form's body ran";
    EXPECT_EQ(clipboard(), userClipboard);
    EXPECT_EQ(primarySelection(), userPrimary);

    // The user's own paste right after an expansion is one bracketed paste too, of what the
    // user had selected.
    ASSERT_TRUE(term.clearLine());
    ASSERT_TRUE(typeText(QStringLiteral(";sig")));
    ASSERT_TRUE(term.waitForLine(QStringLiteral("Best regards")));
    ASSERT_TRUE(real.idle());
    ASSERT_TRUE(pressKeys({QStringLiteral("shift+Insert")}));
    const QString expected = QStringLiteral("Best regards") + QString::fromUtf8(userPrimary);
    EXPECT_TRUE(term.waitForLine(expected)) << term.line().value_or(QStringLiteral("(no answer)")).toStdString();
    EXPECT_FALSE(term.markerExists()) << "the user's paste ran a line";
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
