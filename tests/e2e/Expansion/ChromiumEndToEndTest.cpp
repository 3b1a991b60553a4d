// soak: 10
// The whole engine in Debian's Chromium, in an editable block and a text area. Chromium follows a
// single master keyboard: with any other master in the session it takes no key at all, so these
// keys come through the core keyboard, as a keyboard attached to it types, and this program never
// starts the test's own keyboard. What the user types reaches the page with the engine running as
// without it, and every base case lands exactly, after what the field held.

#include "RealEngine.h"

#include "Expansion/Panels/FillInPanel.h"
#include "RichText/AttributedText.h"
#include "RichText/RtfWriter.h"
#include "support/BrowserWindow.h"
#include "support/CpuHog.h"
#include "support/TargetWindow.h"
#include "support/XSession.h"

#include <gtest/gtest.h>

using namespace quillmark;
using namespace quillmark::e2e;

namespace {

struct Field {
    const char* name;
    BrowserWindow::Field field;
};

const std::vector<Field>& fields()
{
    static const std::vector<Field> list{{"editable block", BrowserWindow::Field::EditableBlock},
                                         {"text area", BrowserWindow::Field::TextArea}};
    return list;
}

QString longBody()
{
    QString text;
    while (text.size() < 1000)
        text += QStringLiteral("The ferries run late on the north shore. ");
    text.truncate(1000);
    return text;
}

} // namespace

TEST(ChromiumEndToEnd, KeysReachThePageWithAndWithoutTheEngineRunning)
{
    for (const Field& f : fields()) {
        BrowserWindow browser;
        ASSERT_TRUE(browser.start(f.field)) << f.name;
        ASSERT_TRUE(typeThroughCore(QStringLiteral("before")));
        EXPECT_TRUE(browser.waitForText(QStringLiteral("before"))) << f.name << ": got \"" << browser.text().toStdString() << "\"";
        {
            RealEngine real({{";sig", QStringLiteral("Best regards"), false, {}}});
            ASSERT_TRUE(real.engine->hasEventTap());
            ASSERT_TRUE(typeThroughCore(QStringLiteral(" while running")));
            EXPECT_TRUE(browser.waitForText(QStringLiteral("before while running")))
                << f.name << ": got \"" << browser.text().toStdString() << "\"";
            ASSERT_TRUE(pressThroughCore({QStringLiteral("ctrl+a"), QStringLiteral("ctrl+c"), QStringLiteral("End")}));
            ASSERT_TRUE(eventually([] { return clipboard() == QByteArray("before while running"); })) << f.name;
            ASSERT_TRUE(pressThroughCore({QStringLiteral("ctrl+v")}));
            EXPECT_TRUE(browser.waitForText(QStringLiteral("before while runningbefore while running")))
                << f.name << ": the user's own paste, got \"" << browser.text().toStdString() << "\"";
        }
        ASSERT_TRUE(typeThroughCore(QStringLiteral(" after")));
        EXPECT_TRUE(browser.waitForText(QStringLiteral("before while runningbefore while running after")))
            << f.name << ": got \"" << browser.text().toStdString() << "\"";
    }
}

TEST(ChromiumEndToEnd, EveryBaseCaseLandsExactly)
{
    TextAttributes bold;
    bold.font = FontAttributes{QStringLiteral("DejaVu Sans"), 12, true, false};
    AttributedText rich(QStringLiteral("Bold"), bold);
    rich.append(QStringLiteral(" and plain"));
    const QString threeLines = QStringLiteral("echo one\necho two\necho three");
    const std::vector<SnippetRecord> records{
        {";sig", QStringLiteral("Best regards"), false, {}},
        {";lb", QStringLiteral("Line one\nLine two"), false, {}},
        {";three", threeLines, false, {}},
        {";cur", QStringLiteral("AB{cursor}C"), false, {}},
        {";dear", QStringLiteral("Dear {fill:Name}."), false, {}},
        {";rich", rich.string(), true, RtfWriter::write(rich)},
        {";long", longBody(), false, {}},
    };
    struct Case {
        const char* name;
        QString typed;
        QString expected;
        // Typed once the expansion is over: the caret stands where the body put it.
        QString typedAfter;
        bool fillIn = false;
    };
    const std::vector<Case> cases{
        {"one line", QStringLiteral(";sig"), QStringLiteral("Best regards"), {}},
        {"a line break", QStringLiteral(";lb"), QStringLiteral("Line one\nLine two"), {}},
        {"three lines", QStringLiteral(";three"), threeLines, {}},
        {"a cursor", QStringLiteral(";cur"), QStringLiteral("ABXC"), QStringLiteral("X")},
        {"a fill-in field", QStringLiteral(";dear"), QStringLiteral("Dear Ada."), {}, true},
        {"rich text", QStringLiteral(";rich"), rich.string(), {}},
        {"1,000 characters", QStringLiteral(";long"), longBody(), {}},
    };
    for (const Field& f : fields()) {
        BrowserWindow browser;
        ASSERT_TRUE(browser.start(f.field)) << f.name;
        RealEngine real(records);
        ASSERT_TRUE(setForeignClipboard("user clip"));
        for (const Case& c : cases) {
            ASSERT_TRUE(browser.clear()) << f.name << ", " << c.name;
            // What the field holds before the abbreviation stays: the erase takes the abbreviation only.
            ASSERT_TRUE(typeThroughCore(QStringLiteral("EXISTING ")));
            ASSERT_TRUE(browser.waitForText(QStringLiteral("EXISTING ")))
                << f.name << ", " << c.name << ": got \"" << browser.text().toStdString() << "\"";
            ASSERT_TRUE(typeThroughCore(c.typed));
            if (c.fillIn) {
                ASSERT_TRUE(eventually([] { return FillInPanel::current() && FillInPanel::current()->isActiveWindow(); }))
                    << f.name << ": the form takes the keyboard";
                ASSERT_TRUE(typeThroughCore(QStringLiteral("Ada")));
                ASSERT_TRUE(pressThroughCore({QStringLiteral("Return")}));
            }
            if (!c.typedAfter.isEmpty()) {
                ASSERT_TRUE(eventually([&] { return browser.text().endsWith(QStringLiteral("ABC")); }) && real.idle())
                    << f.name << ", " << c.name << ": got \"" << browser.text().toStdString() << "\"";
                ASSERT_TRUE(typeThroughCore(c.typedAfter));
            }
            const QString expected = QStringLiteral("EXISTING ") + c.expected;
            EXPECT_TRUE(browser.waitForText(expected) && real.idle())
                << f.name << ", " << c.name << ": got \"" << browser.text().toStdString() << "\"";
            EXPECT_EQ(clipboard(), QByteArray("user clip")) << f.name << ", " << c.name;
            if (c.typed == QLatin1String(";rich") && f.field == BrowserWindow::Field::EditableBlock) {
                EXPECT_TRUE(browser.html().contains(QStringLiteral("font-weight: 700")) || browser.html().contains(QStringLiteral("<b>")))
                    << "the block took the formatting: " << browser.html().toStdString();
            }
        }
    }
}

TEST(ChromiumEndToEnd, APlainSnippetLandsEveryTimeBesideACpuHog)
{
    // Chromium asks for the text three times in one paste, the page's two on a busy machine long
    // after the first: restored before them, the clipboard gives the page the user's text, or
    // nothing at all when the user had nothing copied, as here.
    CpuHog hog;
    ASSERT_TRUE(hog.running());
    for (const Field& f : fields()) {
        BrowserWindow browser;
        ASSERT_TRUE(browser.start(f.field)) << f.name;
        RealEngine real({{";sig", QStringLiteral("Best regards"), false, {}}});
        ASSERT_TRUE(run(QStringLiteral("xclip"), {"-l", "1", "-i", "-selection", "clipboard"}, 10000, "going").ok());
        ASSERT_EQ(clipboard(QStringLiteral("UTF8_STRING")), QByteArray("going"));
        ASSERT_TRUE(eventually([] { return clipboardTargets().isEmpty(); })) << "nobody owns the clipboard";
        for (int i = 0; i < 8; ++i) {
            ASSERT_TRUE(browser.clear()) << f.name << ", " << i;
            ASSERT_TRUE(typeThroughCore(QStringLiteral(";sig")));
            EXPECT_TRUE(browser.waitForText(QStringLiteral("Best regards")) && real.idle())
                << f.name << ", " << i << ": got \"" << browser.text().toStdString() << "\"";
        }
        EXPECT_TRUE(clipboardTargets().isEmpty()) << f.name;
    }
}
