// The erase removes exactly the abbreviation, also where it holds characters of several code
// points, in a Qt and in a GTK target, which delete such characters differently.

#include "RealEngine.h"

#include "support/TargetWindow.h"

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
        {"emoji with skin tone", QStringLiteral("q\U0001F44D\U0001F3FD"), QStringLiteral("q\U0001F44D\U0001F3FD")},
        {"flag", QStringLiteral("q\U0001F1EB\U0001F1F7"), QStringLiteral("q\U0001F1EB\U0001F1F7")},
        {"zero-width joiner sequence", QStringLiteral("q\U0001F469\u200D\U0001F4BB"), QStringLiteral("q\U0001F469\u200D\U0001F4BB")},
        {"plain", QStringLiteral("qq"), QStringLiteral("qq")},
    };
    return list;
}

void expectExactErase(TargetWindow::Kind kind)
{
    TargetWindow target(kind);
    ASSERT_TRUE(target.start());
    std::vector<SnippetRecord> records;
    for (const Case& c : cases())
        records.push_back({c.abbreviation, QStringLiteral("BODY"), false, {}});
    RealEngine real(std::move(records));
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
