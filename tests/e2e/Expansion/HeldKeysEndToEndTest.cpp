// A key held past the keyboard's repeat delay types more than the one press the key tap sees; the
// typing buffer must not go on as if it had not. Typed from the test's own keyboard, whose repeat
// delay is set short so that a hold stays short.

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
