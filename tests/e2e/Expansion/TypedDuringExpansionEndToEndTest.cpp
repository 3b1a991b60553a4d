// What the user types while an expansion runs acts as it would have without one: a paste typed
// at any moment until the user's clipboard is back pastes that clipboard, not the body; and keys
// typed before the fill-in form shows land after the body, in order.

#include "RealEngine.h"

#include "Expansion/Panels/FillInPanel.h"
#include "support/TargetWindow.h"
#include "support/Typist.h"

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
            typist.keys({"ctrl+v"}, 30);
            // An application fetches what it pastes while the keys after it come in: a user's
            // next key comes a moment later, or it may land before the paste does.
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
