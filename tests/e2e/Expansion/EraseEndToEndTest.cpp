// The erase removes exactly the abbreviation, also where it holds characters of several code
// points, in a Qt and in a GTK target, which delete such characters differently, and in a word
// processor that knows only code points (AbiWord).

#include "RealEngine.h"

#include "support/TargetWindow.h"
#include "support/WordProcessorWindow.h"

#include <gtest/gtest.h>

using namespace quillmark;
using namespace quillmark::e2e;

namespace {

struct Case {
    const char* name;
    QString abbreviation; // as stored
    QString typed;        // as typed, one key per code point
};

const std::vector<Case>& cases()
{
    static const std::vector<Case> list{
        {"decomposed e with acute", QStringLiteral("q\u00e9"), QStringLiteral("qe\u0301")},
        {"decomposed e with acute before the last character", QStringLiteral(";\u00e9x"), QStringLiteral(";e\u0301x")},
        {"emoji with skin tone", QStringLiteral("q\U0001F44D\U0001F3FD"), QStringLiteral("q\U0001F44D\U0001F3FD")},
        {"flag", QStringLiteral("q\U0001F1EB\U0001F1F7"), QStringLiteral("q\U0001F1EB\U0001F1F7")},
        {"zero-width joiner sequence", QStringLiteral("q\U0001F469\u200D\U0001F4BB"), QStringLiteral("q\U0001F469\u200D\U0001F4BB")},
        {"plain", QStringLiteral("qq"), QStringLiteral("qq")},
    };
    return list;
}

std::vector<SnippetRecord> records()
{
    std::vector<SnippetRecord> list;
    for (const Case& c : cases())
        list.push_back({c.abbreviation, QStringLiteral("BODY"), false, {}});
    return list;
}

void expectExactErase(TargetWindow::Kind kind)
{
    TargetWindow target(kind);
    ASSERT_TRUE(target.start());
    RealEngine real(records());
    for (const Case& c : cases()) {
        ASSERT_TRUE(pressKeys({QStringLiteral("ctrl+a"), QStringLiteral("BackSpace")}));
        ASSERT_TRUE(target.waitForText(QString()));
        EXPECT_TRUE(typeAndLand(target, real, QStringLiteral("a") + c.typed, QStringLiteral("aBODY")))
            << c.name << ": " << target.text().toStdString();
    }
}

} // namespace

TEST(EraseEndToEnd, ExactlyTheAbbreviationInAQtTarget)
{
    expectExactErase(TargetWindow::Kind::QtTextEdit);
}

TEST(EraseEndToEnd, ExactlyTheAbbreviationInAGtkTarget)
{
    expectExactErase(TargetWindow::Kind::GtkEntry);
}

TEST(EraseEndToEnd, ExactlyTheAbbreviationInAWordProcessor)
{
    WordProcessorWindow target;
    ASSERT_TRUE(target.start());
    RealEngine real(records());
    int pastes = 0;
    real.engine->setOnExpansion([&pastes] { ++pastes; });
    for (const Case& c : cases()) {
        ASSERT_TRUE(target.clear()) << c.name;
        ASSERT_TRUE(target.waitForText(QString())) << c.name << ": not cleared, \"" << target.lastText().toStdString() << "\"";
        const int before = pastes;
        ASSERT_TRUE(typeText(QStringLiteral("a") + c.typed)) << c.name;
        // Reading the word processor's text takes keys of its own: they wait for the expansion.
        ASSERT_TRUE(eventually([&] { return pastes > before; })) << c.name;
        ASSERT_TRUE(real.idle()) << c.name;
        EXPECT_TRUE(target.waitForText(QStringLiteral("aBODY"))) << c.name << ": got \"" << target.lastText().toStdString() << "\"";
    }
}
