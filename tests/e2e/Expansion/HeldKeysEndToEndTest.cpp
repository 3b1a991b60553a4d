// Keys held down. One held past the keyboard's repeat delay types more than the one press the key
// tap sees; the typing buffer must not go on as if it had not. And keys that are down when the hold
// of typed-on keys begins or ends: the hold grabs the keyboards, so a release it catches never
// reaches the keyboard's master, which goes on repeating the key into the target or keeps Shift
// down, and a modifier pressed during it is unknown to that master after it. Typed from the test's
// own keyboard, whose repeat delay is set short so that a hold stays short.

#include "RealEngine.h"

#include "support/TargetWindow.h"
#include "support/Typist.h"

#include <gtest/gtest.h>

using namespace quillmark;
using namespace quillmark::e2e;

namespace {

const QString kBody = QStringLiteral("BODY");

bool hold(const QString& key, int ms)
{
    Typist& typist = Typist::shared();
    typist.send(QStringLiteral("down ") + key);
    typist.send(QStringLiteral("sleep %1").arg(ms));
    return typist.waitFor(typist.send(QStringLiteral("up ") + key));
}

} // namespace

TEST(HeldKeysEndToEnd, TheRepeatsOfAHeldKeyNeverLetTheNextKeyCompleteAnAbbreviation)
{
    ASSERT_TRUE(Typist::shared().run(QStringLiteral("rate 250 30")));
    TargetWindow target;
    ASSERT_TRUE(target.start());
    RealEngine real({{"xyz", kBody, false, {}}});

    struct Case {
        const char* name;
        QString before;
        QString held;
    };
    const std::vector<Case> cases{
        // Without the repeats the buffer still ends in "xy", so "z" would erase three characters
        // of the user's own text.
        {"BackSpace", QStringLiteral("hello xyW"), QStringLiteral("BackSpace")},
        {"a letter", QStringLiteral("xy"), QStringLiteral("y")},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(pressKeys({QStringLiteral("ctrl+a"), QStringLiteral("BackSpace")}));
        ASSERT_TRUE(target.waitForText(QString()));
        ASSERT_TRUE(typeText(c.before));
        ASSERT_TRUE(target.waitForText(c.before));
        ASSERT_TRUE(hold(c.held, 420));
        // The target has taken every repeat once the next key shows.
        ASSERT_TRUE(typeText(QStringLiteral("z")));
        ASSERT_TRUE(eventually([&] { return target.text().endsWith(QLatin1Char('z')); })) << c.name;
        const QString afterHold = target.text();
        const qsizetype withoutRepeats = c.before.size() + (c.held.size() == 1 ? 1 : -1) + 1;
        ASSERT_NE(afterHold.size(), withoutRepeats) << c.name << ": the key did not repeat";
        // No expansion came of the "z"; the next abbreviation still expands, and what was typed
        // before it is intact.
        ASSERT_TRUE(typeAndLand(target, real, QStringLiteral(" xyz"), afterHold + QStringLiteral(" ") + kBody))
            << c.name << ": " << target.text().toStdString();
    }
}

TEST(HeldKeysEndToEnd, NoKeyStaysDownAcrossTheHoldOfTypedOnKeysAndNoModifierIsLost)
{
    // Longer than a hold, but short enough that a key left down repeats before the case ends.
    ASSERT_TRUE(Typist::shared().run(QStringLiteral("rate 400 30")));
    TargetWindow target;
    ASSERT_TRUE(target.start());
    RealEngine real({{"SIG", kBody, false, {}}, {"rb", kBody, false, {}}});

    struct Case {
        const char* name;
        // Typist commands; the hold begins at the abbreviation's last key and lasts at least the
        // erase and paste delays (110 ms).
        QStringList commands;
        QString expected;
    };
    const std::vector<Case> cases{
        {"the abbreviation's last key let go during the hold",
         {"type 0 r", "down b", "sleep 60", "up b"},
         QStringLiteral("BODYx")},
        // Its repeats would follow the body.
        {"the abbreviation's last key held past the repeat delay",
         {"type 0 r", "down b", "sleep 600", "up b"},
         QStringLiteral("BODYx")},
        {"Shift held from before the abbreviation until during the hold",
         {"down Shift_L", "keys 0 s i", "down g", "sleep 60", "up g", "up Shift_L"},
         QStringLiteral("BODYx")},
        // Select all, then type over it: the body goes, only if Control reached the target.
        {"Control pressed during the hold, its key typed after the hold would have ended",
         {"type 0 rb", "down Control_L", "sleep 400", "keys 0 a", "up Control_L"},
         QStringLiteral("x")},
        // The hold ends by its limit with Control down: the key after it still comes with it.
        {"Control pressed during the hold and held past its limit",
         {"type 0 rb", "down Control_L", "sleep 4300", "keys 0 a", "up Control_L"},
         QStringLiteral("x")},
    };
    Typist& typist = Typist::shared();
    for (const Case& c : cases) {
        ASSERT_TRUE(pressKeys({QStringLiteral("ctrl+a"), QStringLiteral("BackSpace")}));
        ASSERT_TRUE(target.waitForText(QString())) << c.name << ": " << target.text().toStdString();
        int last = 0;
        for (const QString& command : c.commands)
            last = typist.send(command);
        ASSERT_TRUE(typist.waitFor(last));
        ASSERT_TRUE(eventually([&] { return target.text().contains(kBody) || target.text() == u"x"; }))
            << c.name << ": " << target.text().toStdString();
        ASSERT_TRUE(real.idle());
        ASSERT_TRUE(typeText(QStringLiteral("x")));
        EXPECT_TRUE(target.waitForText(c.expected)) << c.name << ": got \"" << target.text().left(60).toStdString() << "\"";
    }
}
