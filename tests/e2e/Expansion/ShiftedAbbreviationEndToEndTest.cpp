// An abbreviation typed with Shift expands every time, from the engine's first expansion on. The
// test's keyboard belongs to a master of its own, whose modifiers the tap follows from its keys;
// the first key the engine posts makes the core keyboard take another keymap, and what the tap
// knew of that master's keys must live through that.

#include "RealEngine.h"

#include "support/TargetWindow.h"
#include "support/Typist.h"

#include <gtest/gtest.h>

using namespace quillmark;
using namespace quillmark::e2e;

TEST(ShiftedAbbreviationEndToEnd, AnAbbreviationTypedWithShiftExpandsEveryTimeTheEnginesFirstAmongThem)
{
    TargetWindow target;
    ASSERT_TRUE(target.start());
    RealEngine real({{"siG", "Signed", false, {}}});
    Typist& typist = Typist::shared();
    // Shift let go while the expansion runs, after it, or at once after the G.
    const std::vector<int> letGoAfterMs{150, 900, 0, 150, 900, 0};
    for (std::size_t trial = 0; trial < letGoAfterMs.size(); ++trial) {
        const std::string name = "trial " + std::to_string(trial + 1) + ", Shift let go " + std::to_string(letGoAfterMs[trial])
            + " ms after the G";
        const QString before = target.text();
        typist.type(QStringLiteral("si"), 30);
        typist.send(QStringLiteral("down Shift_L"));
        typist.type(QStringLiteral("g"), 0);
        typist.send(QStringLiteral("sleep %1").arg(letGoAfterMs[trial]));
        ASSERT_TRUE(typist.run(QStringLiteral("up Shift_L"))) << name;
        EXPECT_TRUE(target.waitForText(before + QStringLiteral("Signed")) && real.idle())
            << name << ": got \"" << target.text().toStdString() << "\"";
        // What is typed next is typed as it is, without a Shift.
        const QString expanded = target.text();
        ASSERT_TRUE(typeText(QStringLiteral(" xy"))) << name;
        EXPECT_TRUE(target.waitForText(expanded + QStringLiteral(" xy"))) << name << ": then got \"" << target.text().toStdString() << "\"";
    }
}
