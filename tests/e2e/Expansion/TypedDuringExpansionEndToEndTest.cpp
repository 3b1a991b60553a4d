// What the user types while an expansion runs acts as it would have without one: a paste typed
// at any moment until the user's clipboard is back pastes that clipboard, not the body; and keys
// typed before the fill-in form has the keyboard go into it, and nothing of them reaches the target
// before the body.

#include "RealEngine.h"

#include "Expansion/Panels/FillInPanel.h"
#include "support/TargetWindow.h"
#include "support/TerminalWindow.h"
#include "support/Typist.h"

#include <QDeadlineTimer>

#include <gtest/gtest.h>

using namespace quillmark;
using namespace quillmark::e2e;

TEST(TypedDuringExpansionEndToEnd, APasteTypedBeforeTheClipboardIsBackPastesTheUsersOwnClipboard)
{
    struct Kind {
        const char* name;
        TargetWindow::Kind kind;
    };
    // From within the hold of the keys typed on, through the paste's fetch and the caret's time,
    // to the restore 600 ms after the paste key and beyond it.
    const std::vector<int> delays{0, 30, 80, 200, 400, 650, 800};
    for (const Kind& kind : {Kind{"Qt", TargetWindow::Kind::QtTextEdit}, Kind{"GTK", TargetWindow::Kind::GtkTextView}}) {
        TargetWindow target(kind.kind);
        ASSERT_TRUE(target.start()) << kind.name;
        RealEngine real({{"qsig", "BODY", false, {}}});
        for (int delay : delays) {
            ASSERT_TRUE(pressKeys({QStringLiteral("ctrl+a"), QStringLiteral("BackSpace")}));
            ASSERT_TRUE(target.waitForText(QString()));
            ASSERT_TRUE(setForeignClipboard("OLD")) << kind.name;
            Typist& typist = Typist::shared();
            typist.keys({"q", "s", "i", "g"}, 30);
            typist.send(QStringLiteral("sleep %1").arg(delay));
            ASSERT_TRUE(typist.waitFor(typist.keys({"ctrl+v"}, 30))) << kind.name;
            // A paste that reached the target unheld is the target's alone: GTK reads the keys
            // after it on while it fetches, and on a busy machine a key typed a moment later
            // can land first, with us or without. A held one, and keys typed while it is, are ours
            // to keep in order.
            if (!real.engine->isExpanding())
                eventually([&] { return target.text().endsWith(QStringLiteral("OLD")); });
            typist.send(QStringLiteral("sleep 250"));
            ASSERT_TRUE(typist.waitFor(typist.keys({"space", "x"}, 30))) << kind.name;
            // A paste typed at the very moment of the abbreviation may reach the target before the
            // keyboards are held: then the expansion does not take place, and nothing is lost.
            const auto expected = [&] {
                const QString text = target.text();
                return text == QStringLiteral("BODYOLD x") || (delay == 0 && text == QStringLiteral("qsigOLD x"));
            };
            EXPECT_TRUE(eventually(expected) && real.idle())
                << kind.name << ", Control+V " << delay << " ms after the abbreviation: got \""
                << target.text().toStdString() << "\"";
            EXPECT_EQ(clipboard(QStringLiteral("UTF8_STRING")), QByteArray("OLD")) << kind.name << ", " << delay << " ms";
        }
    }
}

// A paste typed during the expansion goes out once the user's clipboard is back, and GTK, which
// fetches it in several round trips, reads on meanwhile: keys typed after it must wait for that
// fetch, or a busy target puts them before what it pastes.
TEST(TypedDuringExpansionEndToEnd, KeysTypedAfterAPasteFollowWhatItPastesInAGtkTargetSlowToFetchIt)
{
    TargetWindow target(TargetWindow::Kind::GtkTextView);
    ASSERT_TRUE(target.start());
    RealEngine real({{"qsig", "BODY", false, {}}});
    ASSERT_TRUE(setForeignClipboard("OLD"));
    Typist& typist = Typist::shared();
    ASSERT_TRUE(typist.waitFor(typist.keys({"q", "s", "i", "g", "ctrl+v", "space", "x"}, 30)));
    ASSERT_TRUE(target.waitForText(QStringLiteral("BODY")));
    // Busy from before the clipboard is back (600 ms after the paste key) until a while after.
    ASSERT_TRUE(target.pause());
    const QDeadlineTimer busy(800);
    eventually([&] { return busy.hasExpired(); });
    ASSERT_TRUE(target.resume());
    EXPECT_TRUE(eventually([&] { return target.text() == QStringLiteral("BODYOLD x"); }) && real.idle())
        << "got \"" << target.text().toStdString() << "\"";
}

namespace {

std::string oneLine(QString text)
{
    return text.replace(QLatin1Char('\n'), QStringLiteral("\\n")).toStdString();
}

// True when no form was open; one left open is cancelled, so that the next case starts afresh.
bool noFormLeft(RealEngine& real)
{
    if (FillInPanel* form = FillInPanel::current()) {
        form->cancel();
        eventually([] { return FillInPanel::current() == nullptr; });
        real.idle();
        return false;
    }
    return true;
}

// A fast typist types the value, and the Return that submits it, before the form is up: the keys
// are held from the abbreviation on and go into the form once it has the keyboard. The form comes
// later after a longer abbreviation, whose erase takes longer.
const std::vector<int> kTypedAheadLengths{3, 20, 60};

QString typedAheadAbbreviation(int length)
{
    return QStringLiteral(";f") + QString(length - 3, QLatin1Char('l')) + QChar(static_cast<char16_t>(u'a' + length % 26));
}

std::vector<SnippetRecord> typedAheadSnippets()
{
    std::vector<SnippetRecord> records;
    for (int length : kTypedAheadLengths)
        records.push_back({typedAheadAbbreviation(length), QStringLiteral("Dear {fill:Name}, thanks!"), false, {}});
    return records;
}

bool typeAhead(const QString& before, int length)
{
    Typist& typist = Typist::shared();
    return typist.waitFor(typist.type(before + typedAheadAbbreviation(length) + QStringLiteral("Bob\n"), 30));
}

} // namespace

TEST(TypedDuringExpansionEndToEnd, KeysTypedAheadOfTheFillInFormGoIntoItInAGtkEditor)
{
    // An editor like gedit: a GTK text view. It has the keyboard back after each form (the window
    // manager may still name a form that closed at once its active window).
    TargetWindow target(TargetWindow::Kind::GtkTextView);
    ASSERT_TRUE(target.start());
    RealEngine real(typedAheadSnippets());
    for (int length : kTypedAheadLengths) {
        const std::string name = std::to_string(length) + " characters";
        ASSERT_TRUE(pressKeys({QStringLiteral("ctrl+a"), QStringLiteral("BackSpace")})) << name;
        ASSERT_TRUE(target.waitForText(QString())) << name << ": not cleared, \"" << oneLine(target.text()) << "\"";
        ASSERT_TRUE(typeAhead(QStringLiteral("P "), length)) << name;
        EXPECT_TRUE(target.waitForText(QStringLiteral("P Dear Bob, thanks!")) && real.idle())
            << name << ": got \"" << oneLine(target.text()) << "\"";
        EXPECT_TRUE(noFormLeft(real)) << name << ": the form was still open";
    }
}

TEST(TypedDuringExpansionEndToEnd, KeysTypedAheadOfTheFillInFormGoIntoItAndNothingRunsInATerminal)
{
    // A Return before the body would run the half-typed line, which makes the marker.
    TerminalWindow term(TerminalWindow::Kind::XTerm);
    ASSERT_TRUE(term.start());
    RealEngine real(typedAheadSnippets());
    const QString line = QStringLiteral("touch '") + term.markerPath() + QStringLiteral("' # ");
    for (int length : kTypedAheadLengths) {
        const std::string name = "xterm, " + std::to_string(length) + " characters";
        ASSERT_TRUE(term.clearLine()) << name;
        ASSERT_TRUE(typeAhead(line, length)) << name;
        EXPECT_TRUE(term.waitForLine(line + QStringLiteral("Dear Bob, thanks!")) && real.idle())
            << name << ": the line holds \"" << oneLine(term.line().value_or(QStringLiteral("(no answer)"))) << "\"";
        EXPECT_FALSE(term.markerExists()) << name << ": the line ran";
        EXPECT_TRUE(noFormLeft(real)) << name << ": the form was still open";
    }
}
