// soak: 10
// The window manager's ping of a real application: answered from its event loop, and counted as
// answered only once what it sent us before its answer has been handled here (a terminal's
// request for the clipboard's formats after a change of the owner).

#include "Platform/linux/ClipboardPasteboard.h"
#include "Platform/linux/X11WindowPing.h"
#include "support/TargetWindow.h"
#include "support/TerminalWindow.h"

#include <gtest/gtest.h>

using namespace quillmark;
using namespace quillmark::e2e;

TEST(X11WindowPing, ATargetAnswersFromItsEventLoopAndOneWithoutTheProtocolIsNotAsked)
{
    X11WindowPing ping;
    for (const TargetWindow::Kind kind : {TargetWindow::Kind::QtTextEdit, TargetWindow::Kind::GtkTextView}) {
        const char* name = kind == TargetWindow::Kind::QtTextEdit ? "Qt" : "GTK";
        TargetWindow target(kind);
        ASSERT_TRUE(target.start()) << name;
        const quint64 window = target.windowId().toULongLong();
        ASSERT_TRUE(ping.ping(window)) << name;
        EXPECT_TRUE(eventually([&] { return ping.answered(); })) << name;
        // Stopped, it cannot answer; once it runs again, it does.
        ASSERT_TRUE(target.pause()) << name;
        ASSERT_TRUE(ping.ping(window)) << name;
        EXPECT_FALSE(ping.answered()) << name;
        ASSERT_TRUE(target.resume()) << name;
        EXPECT_TRUE(eventually([&] { return ping.answered(); })) << name;
    }
    // xterm names no ping among its protocols.
    TerminalWindow xterm(TerminalWindow::Kind::XTerm);
    ASSERT_TRUE(xterm.start());
    EXPECT_FALSE(ping.ping(xterm.windowId().toULongLong()));
    EXPECT_FALSE(ping.answered());
}

// gnome-terminal asks for the formats on offer after every change of the clipboard's owner, before
// it takes the next event: its answer to a ping sent after the change comes after that request,
// on another connection than the one Qt reads the request on.
TEST(X11WindowPing, ATerminalsRequestForTheFormatsIsHandledByTheTimeItsAnswerCounts)
{
    TerminalWindow term(TerminalWindow::Kind::GnomeTerminal);
    ASSERT_TRUE(term.start());
    ClipboardPasteboard clipboard;
    X11WindowPing ping;
    const quint64 window = term.windowId().toULongLong();
    for (int round = 0; round < 30; ++round) {
        ASSERT_TRUE(clipboard.setPlainText(QStringLiteral("round %1").arg(round))) << round;
        ASSERT_TRUE(ping.ping(window)) << round;
        ASSERT_TRUE(eventually([&] { return ping.answered(); })) << round;
        EXPECT_TRUE(clipboard.formatsListedBy(window)) << "round " << round;
    }
}
