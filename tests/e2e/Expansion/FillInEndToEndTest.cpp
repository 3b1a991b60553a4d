// soak: 10
// A snippet with a fill-in field lands whole whatever the abbreviation's length: the form takes
// the focus only once the target has every press of the erase, which for a long abbreviation goes
// on well past the form's usual time. Quiet, and beside a CPU hog of one busy process per core.

#include "RealEngine.h"

#include "Expansion/Panels/FillInPanel.h"
#include "support/CpuHog.h"
#include "support/TargetWindow.h"
#include "support/TestEnvironment.h"
#include "support/XSession.h"

#include <gtest/gtest.h>

#include <memory>

using namespace quillmark;
using namespace quillmark::e2e;

namespace {

const QString kBody = QStringLiteral("Dear {fill:Name}, thanks!");

// An abbreviation of `length` characters, told apart from the others by its last one.
QString abbreviation(int length, QChar last)
{
    return QStringLiteral(";q") + QString(length - 3, QLatin1Char('l')) + last;
}

struct Case {
    const char* name;
    QString abbreviation;
};

const std::vector<Case>& cases()
{
    static const std::vector<Case> list{
        {"3 characters", abbreviation(3, QLatin1Char('a'))},
        {"20 characters", abbreviation(20, QLatin1Char('b'))},
        {"60 characters", abbreviation(60, QLatin1Char('c'))},
        {"100 characters, the longest", abbreviation(100, QLatin1Char('d'))},
    };
    return list;
}

// Qt counts the form as active once the window manager names it so, which on a busy machine can
// come before the X server gives it the keyboard: the name is typed only once the server has.
bool formHasTheKeyboard()
{
    FillInPanel* form = FillInPanel::current();
    if (!form || !form->isActiveWindow())
        return false;
    const CommandResult focus = run(QStringLiteral("xdotool"), {QStringLiteral("getwindowfocus")});
    return focus.ok() && focus.out.trimmed().toULongLong() == form->winId();
}

void expectTheBodyLandsWhole()
{
    TargetWindow target;
    ASSERT_TRUE(target.start());
    std::vector<SnippetRecord> records;
    for (const Case& c : cases())
        records.push_back({c.abbreviation, kBody, false, {}});
    RealEngine real(records);
    for (const Case& c : cases()) {
        ASSERT_TRUE(target.activate()) << c.name;
        ASSERT_TRUE(pressKeys({QStringLiteral("ctrl+a"), QStringLiteral("BackSpace")})) << c.name;
        ASSERT_TRUE(target.waitForText(QString())) << c.name << ": not cleared, \"" << target.text().toStdString() << "\"";
        ASSERT_TRUE(typeText(QStringLiteral("P ") + c.abbreviation)) << c.name;
        ASSERT_TRUE(eventually(formHasTheKeyboard))
            << c.name << ": no form; the target has \"" << target.text().toStdString() << "\"";
        ASSERT_TRUE(typeText(QStringLiteral("Bob"))) << c.name;
        ASSERT_TRUE(pressKeys({QStringLiteral("Return")})) << c.name;
        EXPECT_TRUE(target.waitForText(QStringLiteral("P Dear Bob, thanks!")))
            << c.name << ": got \"" << target.text().toStdString() << "\"";
        ASSERT_TRUE(real.idle()) << c.name;
    }
}

} // namespace

TEST(FillInEndToEnd, TheBodyLandsWholeWhateverTheAbbreviationsLength)
{
    expectTheBodyLandsWhole();
}

TEST(FillInEndToEnd, TheBodyLandsWholeWhateverTheAbbreviationsLengthBesideACpuHog)
{
    CpuHog hog;
    ASSERT_TRUE(hog.running());
    expectTheBodyLandsWhole();
}
