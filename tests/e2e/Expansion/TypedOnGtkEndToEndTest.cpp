// soak: 10
#include "RealEngine.h"
#include "TypedOnTable.h"

#include "support/Typist.h"

#include <QDeadlineTimer>

#include <gtest/gtest.h>

using namespace quillmark;
using namespace quillmark::e2e;

TEST(TypedOnEndToEnd, KeysTypedDuringAnExpansionFollowTheBodyInAGtkTarget)
{
    expectTypedOnKeysAfterTheBody(TargetWindow::Kind::GtkTextView);
}

// GTK asks for a paste's data only once it reads the paste key, in several round trips, and goes
// on reading keys meanwhile: keys it has before the data arrives land before the body. A busy
// machine can keep it from reading for seconds.
TEST(TypedOnEndToEnd, KeysTypedOnFollowTheBodyOfAGtkTargetSlowToFetchIt)
{
    struct Case {
        const char* name;
        QString body;
        QString expected;
    };
    const std::vector<Case> cases{
        {"text", QStringLiteral("Kind regards"), QStringLiteral("Kind regards more")},
        {"text at the {cursor}", QStringLiteral("Hi{cursor}!"), QStringLiteral("Hi more!")},
    };
    TargetWindow target(TargetWindow::Kind::GtkTextView);
    ASSERT_TRUE(target.start());
    RealEngine real({{"qsp", cases[0].body, false, {}}, {"qsc", cases[1].body, false, {}}});
    Typist& typist = Typist::shared();
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        ASSERT_TRUE(pressKeys({QStringLiteral("ctrl+a"), QStringLiteral("BackSpace")})) << c.name;
        ASSERT_TRUE(target.waitForText(QString())) << c.name << ": the clear before it left \"" << target.text().toStdString() << "\"";
        ASSERT_TRUE(target.pause()) << c.name;
        const QString last = i == 0 ? QStringLiteral("p") : QStringLiteral("c");
        ASSERT_TRUE(typist.waitFor(typist.keys({"q", "s", last, "space", "m", "o", "r", "e"}, 30))) << c.name;
        // Longer than a second after the paste key, well within the wait for its fetch.
        const QDeadlineTimer stopped(1300);
        eventually([&] { return stopped.hasExpired(); });
        ASSERT_TRUE(target.resume()) << c.name;
        EXPECT_TRUE(target.waitForText(c.expected) && real.idle())
            << c.name << ": got \"" << target.text().toStdString() << "\"";
    }
}
