// soak: 10
// Every erase and caret key takes effect, also in a word processor that drops a key arriving right
// after another (AbiWord), beside our Qt and GTK targets: erases of 1, 4 and 12 characters, a
// {cursor} one and ten characters before the body's end, each typed on at 30 ms a key, the keys
// typed on landing after the body (at the {cursor}).

#include "RealEngine.h"

#include "support/TargetWindow.h"
#include "support/Typist.h"
#include "support/WordProcessorWindow.h"

#include <gtest/gtest.h>

using namespace quillmark;
using namespace quillmark::e2e;

namespace {

struct Case {
    const char* name;
    QString typed;
    QString expected;
};

const std::vector<SnippetRecord>& records()
{
    static const std::vector<SnippetRecord> list{
        {"%", "BODY", false, {}},
        {"qsig", "BODY", false, {}},
        {"qlongabbrevz", "BODY", false, {}},
        {"qcur", QStringLiteral("AB{cursor}C"), false, {}},
        {"qten", QStringLiteral("Hi{cursor}0123456789"), false, {}},
    };
    return list;
}

const std::vector<Case>& cases()
{
    static const std::vector<Case> list{
        {"erase of 1", QStringLiteral("a%."), QStringLiteral("aBODY.")},
        {"erase of 4", QStringLiteral("a qsig more"), QStringLiteral("a BODY more")},
        {"erase of 12", QStringLiteral("a qlongabbrevz more"), QStringLiteral("a BODY more")},
        {"1 Left press", QStringLiteral("qcurX"), QStringLiteral("ABXC")},
        {"10 Left presses", QStringLiteral("qtenX"), QStringLiteral("HiX0123456789")},
    };
    return list;
}

constexpr int kPaceMs = 30;

// Runs the table against a target given as its three operations.
void expectEveryKeyTakesEffect(const std::function<bool()>& clear, const std::function<bool(const QString&)>& waitForText,
                               const std::function<QString()>& lastText)
{
    RealEngine real(records());
    int pastes = 0;
    real.engine->setOnExpansion([&pastes] { ++pastes; });
    for (const Case& c : cases()) {
        ASSERT_TRUE(clear()) << c.name;
        ASSERT_TRUE(waitForText(QString())) << c.name << ": not cleared, \"" << lastText().toStdString() << "\"";
        const int before = pastes;
        ASSERT_TRUE(typeText(c.typed, kPaceMs)) << c.name;
        // Reading the word processor's text takes keys of its own: they wait until the expansion
        // is over, which may not have begun when the last key has gone out.
        ASSERT_TRUE(eventually([&] { return pastes > before; })) << c.name;
        ASSERT_TRUE(real.idle()) << c.name;
        EXPECT_TRUE(waitForText(c.expected)) << c.name << ": got \"" << lastText().toStdString() << "\"";
    }
}

void expectEveryKeyTakesEffect(TargetWindow::Kind kind)
{
    TargetWindow target(kind);
    ASSERT_TRUE(target.start());
    expectEveryKeyTakesEffect(
        [] { return pressKeys({QStringLiteral("ctrl+a"), QStringLiteral("BackSpace")}); },
        [&](const QString& expected) { return target.waitForText(expected); }, [&] { return target.text(); });
}

} // namespace

TEST(PacedKeysEndToEnd, EveryKeyTakesEffectInAWordProcessor)
{
    WordProcessorWindow target;
    ASSERT_TRUE(target.start());
    expectEveryKeyTakesEffect([&] { return target.clear(); },
                              [&](const QString& expected) { return target.waitForText(expected); },
                              [&] { return target.lastText(); });
}

TEST(PacedKeysEndToEnd, EveryKeyTakesEffectInAQtTarget)
{
    expectEveryKeyTakesEffect(TargetWindow::Kind::QtTextEdit);
}

TEST(PacedKeysEndToEnd, EveryKeyTakesEffectInAGtkTarget)
{
    expectEveryKeyTakesEffect(TargetWindow::Kind::GtkTextView);
}
