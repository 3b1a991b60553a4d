// What the user types while an expansion runs acts as it would have without one: a paste typed
// right after the abbreviation pastes the user's own clipboard (the one that comes back), not the
// body, also when typed through the core XTEST keyboard as xdotool and remote-desktop servers do;
// and keys typed before the fill-in form shows land after the body, in order.

#include "RealEngine.h"

#include "Expansion/Panels/FillInPanel.h"
#include "support/TargetWindow.h"
#include "support/Typist.h"

#include <gtest/gtest.h>

using namespace quillmark;
using namespace quillmark::e2e;

namespace {

// Types through the core keyboard's XTEST device for as long as it lives.
class ThroughCore {
public:
    explicit ThroughCore(bool on) : m_on(on)
    {
        if (m_on)
            Typist::shared().run(QStringLiteral("through core"));
    }
    ~ThroughCore()
    {
        if (m_on)
            Typist::shared().run(QStringLiteral("through own"));
    }

private:
    bool m_on;
};

} // namespace

TEST(TypedDuringExpansionEndToEnd, APasteTypedDuringTheExpansionPastesTheUsersOwnClipboard)
{
    struct Case {
        const char* name;
        TargetWindow::Kind kind;
        bool throughCore;
    };
    const std::vector<Case> cases{
        {"Qt, a keyboard", TargetWindow::Kind::QtTextEdit, false},
        {"Qt, the core XTEST keyboard", TargetWindow::Kind::QtTextEdit, true},
        {"GTK, a keyboard", TargetWindow::Kind::GtkTextView, false},
        {"GTK, the core XTEST keyboard", TargetWindow::Kind::GtkTextView, true},
    };
    for (const Case& c : cases) {
        TargetWindow target(c.kind);
        ASSERT_TRUE(target.start()) << c.name;
        RealEngine real({{"qsig", "BODY", false, {}}});
        ASSERT_TRUE(setForeignClipboard("OLD")) << c.name;
        {
            const ThroughCore through(c.throughCore);
            Typist& typist = Typist::shared();
            ASSERT_TRUE(typist.waitFor(typist.keys({"q", "s", "i", "g", "ctrl+v", "space", "x"}, 30))) << c.name;
            EXPECT_TRUE(target.waitForText(QStringLiteral("BODYOLD x")) && real.idle())
                << c.name << ": got \"" << target.text().toStdString() << "\"";
        }
        EXPECT_EQ(clipboard(QStringLiteral("UTF8_STRING")), QByteArray("OLD")) << c.name;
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
