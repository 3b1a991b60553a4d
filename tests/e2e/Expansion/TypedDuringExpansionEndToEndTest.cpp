// What the user types while an expansion runs acts as it would have without one: a paste typed
// at any moment until the user's clipboard is back pastes that clipboard, not the body; and keys
// typed before the fill-in form shows land after the body, in order.

#include "RealEngine.h"

#include "Expansion/Panels/FillInPanel.h"
#include "support/TargetWindow.h"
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

TEST(TypedDuringExpansionEndToEnd, KeysTypedBeforeTheFillInFormShowsLandAfterTheBody)
{
    TargetWindow target;
    ASSERT_TRUE(target.start());
    RealEngine real({{"qdear", QStringLiteral("Dear {fill:Name}."), false, {}}});
    Typist& typist = Typist::shared();
    // The form shows 110 ms after the abbreviation; these keys are all in by then.
    ASSERT_TRUE(typist.waitFor(typist.keys({"q", "d", "e", "a", "r", "space", "x", "y"}, 12)));
    ASSERT_TRUE(eventually([] { return FillInPanel::current() && FillInPanel::current()->isActiveWindow(); }))
        << "the form takes the keyboard";
    EXPECT_TRUE(target.waitForText(QString())) << "nothing typed on lands before the body: " << target.text().toStdString();
    ASSERT_TRUE(typeText(QStringLiteral("Ada")));
    ASSERT_TRUE(pressKeys({QStringLiteral("Return")}));
    EXPECT_TRUE(target.waitForText(QStringLiteral("Dear Ada. xy")) && real.idle()) << target.text().toStdString();
}
