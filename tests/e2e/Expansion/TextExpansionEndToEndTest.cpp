// The whole engine against a real X server: the X11 keyboard source, XTest presses, the real
// clipboard and the fill-in form, with text typed into the target window through XTest.

#include "RealEngine.h"

#include "Expansion/Panels/FillInPanel.h"
#include "Platform/linux/ClipboardPasteboard.h"
#include "RichText/AttributedText.h"
#include "RichText/RtfWriter.h"
#include "support/ClipboardOwner.h"
#include "support/TargetWindow.h"
#include "support/TestEnvironment.h"
#include "support/XSession.h"

#include <QClipboard>
#include <QDeadlineTimer>
#include <QGuiApplication>
#include <QJsonArray>
#include <QMimeData>
#include <QProcess>
#include <QTest>

#include <gtest/gtest.h>


using namespace quillmark;
using namespace quillmark::e2e;

namespace {

const QString kSignature = QStringLiteral("Best regards");

} // namespace

TEST(TextExpansionEndToEnd, AbbreviationIsReplacedAndTheClipboardComesBack)
{
    TargetWindow target;
    ASSERT_TRUE(target.start());
    RealEngine real({{"sig", kSignature, false, {}}, {"xsig", "never", false, {}}});
    ASSERT_TRUE(real.engine->hasEventTap());
    ASSERT_TRUE(setForeignClipboard("user clip"));

    ASSERT_TRUE(typeAndLand(target, real, QStringLiteral("hello sig"), QStringLiteral("hello ") + kSignature))
        << target.text().toStdString();
    EXPECT_EQ(clipboard(QStringLiteral("UTF8_STRING")), QByteArray("user clip"));

    // sig is listed before xsig, so typing xsig expands sig.
    ASSERT_TRUE(typeAndLand(target, real, QStringLiteral(" xsig"), QStringLiteral("hello ") + kSignature + " x" + kSignature))
        << target.text().toStdString();
}

TEST(TextExpansionEndToEnd, AnEmptyClipboardIsEmptyAgainOnceTheBodyIsIn)
{
    TargetWindow target;
    ASSERT_TRUE(target.start());
    RealEngine real({{"sig", kSignature, false, {}}});
    // xclip serves one request and ends: from then on nobody owns the clipboard.
    ASSERT_TRUE(run(QStringLiteral("xclip"), {"-l", "1", "-i", "-selection", "clipboard"}, 10000, "going").ok());
    ASSERT_EQ(clipboard(QStringLiteral("UTF8_STRING")), QByteArray("going"));
    ASSERT_TRUE(eventually([] { return clipboardTargets().isEmpty(); }));

    ASSERT_TRUE(typeAndLand(target, real, QStringLiteral("sig"), kSignature)) << target.text().toStdString();
    EXPECT_TRUE(eventually([] { return clipboardTargets().isEmpty(); }))
        << "the body was left behind: " << clipboard(QStringLiteral("UTF8_STRING")).toStdString();
}

TEST(TextExpansionEndToEnd, TenExpansionsInARowAllLand)
{
    TargetWindow target;
    ASSERT_TRUE(target.start());
    RealEngine real({{"sig", kSignature, false, {}}});
    QString expected;
    for (int i = 0; i < 10; ++i) {
        expected += kSignature;
        ASSERT_TRUE(typeAndLand(target, real, QStringLiteral("sig"), expected)) << i << ": " << target.text().toStdString();
        expected += QLatin1Char(' ');
        ASSERT_TRUE(typeAndLand(target, real, QStringLiteral(" "), expected)) << i << ": " << target.text().toStdString();
    }
    EXPECT_EQ(target.pastes(), 10);
}

TEST(TextExpansionEndToEnd, CursorMacroLeavesTheCaretInPlace)
{
    TargetWindow target;
    ASSERT_TRUE(target.start());
    RealEngine real({{"ab", QStringLiteral("A{cursor}B"), false, {}}});
    ASSERT_TRUE(typeAndLand(target, real, QStringLiteral("ab"), QStringLiteral("AB")));
    ASSERT_TRUE(eventually([&] { return target.caret() == 1; })) << target.caret();
    ASSERT_TRUE(typeText(QStringLiteral("X")));
    EXPECT_TRUE(target.waitForText(QStringLiteral("AXB"))) << target.text().toStdString();
}

TEST(TextExpansionEndToEnd, ClipboardMacroPastesWhatTheClipboardHeld)
{
    TargetWindow target;
    ASSERT_TRUE(target.start());
    RealEngine real({{"cb", QStringLiteral("[{clipboard}]"), false, {}}});
    ASSERT_TRUE(setForeignClipboard("from clip"));
    ASSERT_TRUE(typeAndLand(target, real, QStringLiteral("cb"), QStringLiteral("[from clip]"))) << target.text().toStdString();
    EXPECT_EQ(clipboard(QStringLiteral("UTF8_STRING")), QByteArray("from clip"));
}

TEST(TextExpansionEndToEnd, RichBodyOffersRtfAndPlainTextAndEveryClipboardFormatIsRestored)
{
    TargetWindow target;
    ASSERT_TRUE(target.start());
    const AttributedText body(QStringLiteral("Rich body"), TextAttributes{});
    RealEngine real({{"rb", QStringLiteral("Rich body"), true, RtfWriter::write(body)}});

    const QByteArray html("<b>user</b> html");
    const QByteArray png = QByteArray::fromBase64(
        "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg==");
    auto* data = new QMimeData();
    data->setData(QStringLiteral("text/plain"), "user text");
    data->setData(QStringLiteral("text/html"), html);
    data->setData(QStringLiteral("image/png"), png);
    QGuiApplication::clipboard()->setMimeData(data);
    ASSERT_TRUE(eventually([] { return clipboard(QStringLiteral("text/html")) == QByteArray("<b>user</b> html"); }));

    ASSERT_TRUE(typeAndLand(target, real, QStringLiteral("rb"), QStringLiteral("Rich body"))) << target.text().toStdString();
    const QStringList formats = target.lastPasteFormats();
    EXPECT_TRUE(formats.contains(QStringLiteral("text/rtf"))) << formats.join(' ').toStdString();
    EXPECT_TRUE(formats.contains(QStringLiteral("text/plain"))) << formats.join(' ').toStdString();

    const QStringList targets = clipboardTargets();
    EXPECT_TRUE(targets.contains(QStringLiteral("text/html"))) << targets.join(' ').toStdString();
    EXPECT_TRUE(targets.contains(QStringLiteral("image/png"))) << targets.join(' ').toStdString();
    EXPECT_FALSE(targets.contains(QStringLiteral("text/rtf"))) << "the expansion's own formats are gone";
    EXPECT_EQ(clipboard(QStringLiteral("text/html")), html);
    EXPECT_EQ(clipboard(QStringLiteral("image/png")), png);
    EXPECT_EQ(clipboard(QStringLiteral("UTF8_STRING")), QByteArray("user text"));
}

TEST(TextExpansionEndToEnd, FillInValuesLandInTheTarget)
{
    TargetWindow target;
    ASSERT_TRUE(target.start());
    RealEngine real({{"dear", QStringLiteral("Dear {fill:Name} of {fill:Town}!"), false, {}}});
    ASSERT_TRUE(setForeignClipboard("kept"));
    ASSERT_TRUE(typeText(QStringLiteral("dear")));
    ASSERT_TRUE(eventually([] { return FillInPanel::current() && FillInPanel::current()->isActiveWindow(); }))
        << "the form takes the keyboard";
    EXPECT_TRUE(target.waitForText(QString())) << "the abbreviation is erased first";
    ASSERT_TRUE(typeText(QStringLiteral("Ada")));
    ASSERT_TRUE(pressKeys({QStringLiteral("Return")}));
    ASSERT_TRUE(typeText(QStringLiteral("Lyon")));
    ASSERT_TRUE(pressKeys({QStringLiteral("Return")}));
    EXPECT_TRUE(target.waitForText(QStringLiteral("Dear Ada of Lyon!"))) << target.text().toStdString();
    ASSERT_TRUE(real.idle());
    EXPECT_EQ(FillInPanel::current(), nullptr);
    EXPECT_EQ(clipboard(QStringLiteral("UTF8_STRING")), QByteArray("kept"));

    // Once the form is gone typing matches again; Escape cancels with the abbreviation erased.
    ASSERT_TRUE(target.activate());
    ASSERT_TRUE(typeText(QStringLiteral(" dear")));
    ASSERT_TRUE(eventually([] { return FillInPanel::current() && FillInPanel::current()->isActiveWindow(); }));
    ASSERT_TRUE(pressKeys({QStringLiteral("Escape")}));
    EXPECT_TRUE(eventually([&] { return !real.engine->isExpanding() && !FillInPanel::current(); }));
    EXPECT_TRUE(target.waitForText(QStringLiteral("Dear Ada of Lyon! "))) << target.text().toStdString();
    EXPECT_EQ(clipboard(QStringLiteral("UTF8_STRING")), QByteArray("kept"));
}

TEST(TextExpansionEndToEnd, AClipboardAnotherApplicationTakesBackAtOnceIsNeverPasted)
{
    TargetWindow target;
    ASSERT_TRUE(target.start());
    RealEngine real({{"sig", kSignature, false, {}}});
    ClipboardOwner keeper(ClipboardOwner::Kind::Keeping);
    ASSERT_TRUE(keeper.copy("their secret"));
    ASSERT_EQ(clipboard(QStringLiteral("UTF8_STRING")), QByteArray("their secret"));
    // It takes the clipboard back at once however busy the machine is (see ClipboardOwner), so it
    // is on its way before the paste key would be.
    const auto retook = [&] {
        return " (the other application's last claim back was handled " + std::to_string(keeper.slowestRetakeMs())
            + " ms after ours at the most)";
    };

    // Typed slowly: the tap is back once the abbreviation typed back has gone out.
    ASSERT_TRUE(typeText(QStringLiteral("hello sig")));
    EXPECT_TRUE(eventually([&] { return keeper.retakes() > 0; })) << "the engine tried to take the clipboard";
    ASSERT_TRUE(real.idle());
    EXPECT_TRUE(target.waitForText(QStringLiteral("hello sig"))) << target.text().toStdString() << retook();
    EXPECT_EQ(target.text(), QStringLiteral("hello sig")) << retook();
    EXPECT_EQ(target.pastes(), 0) << retook();
    EXPECT_EQ(clipboard(QStringLiteral("UTF8_STRING")), QByteArray("their secret")) << retook();

    // Typing on after it does not expand what was typed back, and the next expansion tries again.
    const int retakesBefore = keeper.retakes();
    ASSERT_TRUE(typeText(QStringLiteral(" sig")));
    EXPECT_TRUE(eventually([&] { return keeper.retakes() > retakesBefore; })) << "the engine tried again";
    ASSERT_TRUE(real.idle());
    EXPECT_TRUE(target.waitForText(QStringLiteral("hello sig sig"))) << target.text().toStdString() << retook();
    EXPECT_EQ(target.pastes(), 0) << retook();
}

TEST(TextExpansionEndToEnd, AnotherApplicationsReadOfTheBodyIsNotTheTargetsFetch)
{
    TargetWindow target;
    ASSERT_TRUE(target.start());
    RealEngine real({{"qsig", kSignature, false, {}}});
    ASSERT_TRUE(setForeignClipboard("OLD"));
    // The target is busy from before the abbreviation until well after the restore's time; a
    // clipboard manager reads the body as soon as it is there.
    ASSERT_TRUE(target.pause());
    ASSERT_TRUE(typeText(QStringLiteral("qsig")));
    EXPECT_TRUE(eventually([] { return clipboard(QStringLiteral("UTF8_STRING")) == kSignature.toUtf8(); }, 5000));
    const QDeadlineTimer busy(1500);
    eventually([&] { return busy.hasExpired(); });
    ASSERT_TRUE(target.resume());
    EXPECT_TRUE(target.waitForText(kSignature)) << "got \"" << target.text().toStdString() << "\"";
    ASSERT_TRUE(real.idle());
    EXPECT_EQ(clipboard(QStringLiteral("UTF8_STRING")), QByteArray("OLD"));
}

TEST(TextExpansionEndToEnd, HeldShiftDoesNotTurnThePasteIntoAnotherShortcut)
{
    TargetWindow target;
    ASSERT_TRUE(target.start());
    RealEngine real({{"SIG", kSignature, false, {}}});
    // Shift stays down on the core keyboard from before the abbreviation until after the paste:
    // Control+Shift+V is not the paste shortcut, so the target only gets the body if Shift is
    // lifted around it.
    ASSERT_TRUE(run(QStringLiteral("xdotool"), {"keydown", "Shift_L"}).ok());
    ASSERT_TRUE(pressKeys({"shift+s", "shift+i", "shift+g"}));
    const bool landed = target.waitForText(kSignature) && real.idle();
    ASSERT_TRUE(run(QStringLiteral("xdotool"), {"keyup", "Shift_L"}).ok());
    EXPECT_TRUE(landed) << target.text().toStdString();
    ASSERT_TRUE(typeText(QStringLiteral("x")));
    EXPECT_TRUE(target.waitForText(kSignature + "x")) << "Shift is not left pressed";
}

TEST(TextExpansionEndToEnd, RichBodyKeepsItsFormattingInARichTargetAndArrivesPlainInALineField)
{
    AttributedText body;
    TextAttributes bold;
    bold.font = FontAttributes{QStringLiteral("DejaVu Sans"), 12, true, false};
    TextAttributes italic;
    italic.font = FontAttributes{QStringLiteral("DejaVu Sans"), 12, false, true};
    TextAttributes linked;
    linked.link = QStringLiteral("https://example.com/a?b=1&c=2");
    TextAttributes red;
    red.foreground = RgbColor{200, 30, 20};
    body.append(QStringLiteral("Bold"), bold);
    body.append(QStringLiteral(", "));
    body.append(QStringLiteral("italic"), italic);
    body.append(QStringLiteral(", "));
    body.append(QStringLiteral("a link"), linked);
    body.append(QStringLiteral(" and "));
    body.append(QStringLiteral("red"), red);
    const QString plain = body.string();
    // Its first paragraph continues the line, the second breaks.
    AttributedText twoParagraphs(QStringLiteral("first\n"));
    twoParagraphs.append(QStringLiteral("second"), bold);
    const std::vector<SnippetRecord> records{{"rb", plain, true, RtfWriter::write(body)},
                                             {"rp", twoParagraphs.string(), true, RtfWriter::write(twoParagraphs)}};

    {
        TargetWindow target(TargetWindow::Kind::QtRichTextEdit);
        ASSERT_TRUE(target.start());
        RealEngine real(records);
        ASSERT_TRUE(setForeignClipboard("user clip"));
        ASSERT_TRUE(typeAndLand(target, real, QStringLiteral("say rb"), QStringLiteral("say ") + plain))
            << target.text().toStdString();
        EXPECT_TRUE(target.lastPasteFormats().contains(QStringLiteral("text/html")));
        // The piece of the target's document that holds `text`.
        const QJsonArray pieces = target.pieces();
        auto piece = [&pieces](const QString& text) {
            for (const QJsonValue& value : pieces) {
                if (value[QStringLiteral("text")].toString().contains(text))
                    return value.toObject();
            }
            return QJsonObject();
        };
        EXPECT_FALSE(piece(QStringLiteral("say"))[QStringLiteral("bold")].toBool()) << "what was typed stays as it was";
        EXPECT_TRUE(piece(QStringLiteral("Bold"))[QStringLiteral("bold")].toBool());
        EXPECT_FALSE(piece(QStringLiteral("Bold"))[QStringLiteral("italic")].toBool());
        EXPECT_TRUE(piece(QStringLiteral("italic"))[QStringLiteral("italic")].toBool());
        EXPECT_FALSE(piece(QStringLiteral("italic"))[QStringLiteral("bold")].toBool());
        EXPECT_EQ(piece(QStringLiteral("a link"))[QStringLiteral("href")].toString().toStdString(), linked.link->toStdString());
        EXPECT_EQ(piece(QStringLiteral("red"))[QStringLiteral("color")].toString().toStdString(), "#c81e14");
        EXPECT_EQ(clipboard(QStringLiteral("UTF8_STRING")), QByteArray("user clip"));
        const QStringList targets = clipboardTargets();
        EXPECT_FALSE(targets.contains(QStringLiteral("text/html"))) << targets.join(' ').toStdString();

        ASSERT_TRUE(typeAndLand(target, real, QStringLiteral(" rp"), QStringLiteral("say ") + plain + " first\nsecond"))
            << target.text().toStdString();
        const QJsonArray after = target.pieces();
        const auto second = std::find_if(after.begin(), after.end(), [](const QJsonValue& value) {
            return value[QStringLiteral("text")].toString() == u"second";
        });
        ASSERT_NE(second, after.end());
        EXPECT_TRUE((*second)[QStringLiteral("bold")].toBool());
        EXPECT_EQ(clipboard(QStringLiteral("UTF8_STRING")), QByteArray("user clip"));
    }
    {
        TargetWindow target(TargetWindow::Kind::QtLineEdit);
        ASSERT_TRUE(target.start());
        RealEngine real(records);
        ASSERT_TRUE(typeAndLand(target, real, QStringLiteral("rb"), plain)) << target.text().toStdString();
        EXPECT_EQ(clipboard(QStringLiteral("UTF8_STRING")), QByteArray("user clip"));
    }
}

TEST(TextExpansionEndToEnd, ACopyMadeDuringTheExpansionIsKept)
{
    TargetWindow target;
    ASSERT_TRUE(target.start());
    RealEngine real({{"sig", kSignature, false, {}}});
    ASSERT_TRUE(setForeignClipboard("old clip"));
    ASSERT_TRUE(typeText(QStringLiteral("sig")));
    ASSERT_TRUE(target.waitForText(kSignature));
    QTest::qWait(100);
    copyInAnotherApplication("fresh copy");
    ASSERT_TRUE(real.idle());
    EXPECT_TRUE(eventually([] { return clipboard(QStringLiteral("UTF8_STRING")) == QByteArray("fresh copy"); }));
}

TEST(TextExpansionEndToEnd, ACopyMadeJustBeforeThePasteIsWhatComesBack)
{
    // The copy is made when the paste is due, and the paste runs before this process has seen a
    // single event of it: what was saved at the abbreviation is stale by then.
    struct CopyWhenThePasteIsDue final : Scheduler {
        ScheduledWork after(std::chrono::milliseconds delay, QObject* context, std::function<void()> work) override
        {
            // The paste's work item is the one due 60 ms after the erase.
            if (delay == std::chrono::milliseconds(60))
                work = [this, work = std::move(work)] {
                    copied = copyInAnotherApplicationNow("copied just now");
                    work();
                };
            return Scheduler::main().after(delay, context, std::move(work));
        }
        ScheduledWork every(std::chrono::milliseconds interval, QObject* context, std::function<void()> work) override
        {
            return Scheduler::main().every(interval, context, std::move(work));
        }
        bool copied = false;
    } scheduler;
    PacedKeySender keySender;
    XTestKeyPoster poster{keySender};
    ClipboardPasteboard pasteboard;
    TargetWindow target;
    ASSERT_TRUE(target.start());
    RealEngine real({{"sig", kSignature, false, {}}}, scheduler, poster, pasteboard, keySender);
    ASSERT_TRUE(setForeignClipboard("old clip"));
    ASSERT_TRUE(typeAndLand(target, real, QStringLiteral("sig"), kSignature)) << target.text().toStdString();
    ASSERT_TRUE(scheduler.copied);
    EXPECT_TRUE(eventually([] { return clipboard(QStringLiteral("UTF8_STRING")) == QByteArray("copied just now"); }))
        << clipboard(QStringLiteral("UTF8_STRING")).toStdString();
}

TEST(TextExpansionEndToEnd, TheRestoredClipboardOffersEachTargetOnce)
{
    // A GTK application's copy offers the selection protocol's own targets beside its data.
    TargetWindow source(TargetWindow::Kind::GtkEntry);
    ASSERT_TRUE(source.start());
    ASSERT_TRUE(typeText(QStringLiteral("gtk copy")));
    ASSERT_TRUE(source.waitForText(QStringLiteral("gtk copy")));
    ASSERT_TRUE(pressKeys({QStringLiteral("ctrl+a"), QStringLiteral("ctrl+c"), QStringLiteral("End")}));
    ASSERT_TRUE(eventually([] { return clipboard(QStringLiteral("UTF8_STRING")) == QByteArray("gtk copy"); }));
    ASSERT_TRUE(clipboardTargets().contains(QStringLiteral("TIMESTAMP")));

    RealEngine real({{"sig", kSignature, false, {}}});
    ASSERT_TRUE(typeAndLand(source, real, QStringLiteral(" sig"), QStringLiteral("gtk copy ") + kSignature))
        << source.text().toStdString();
    const QStringList targets = clipboardTargets();
    EXPECT_EQ(targets.count(QStringLiteral("TARGETS")), 1) << targets.join(' ').toStdString();
    EXPECT_EQ(targets.count(QStringLiteral("TIMESTAMP")), 1) << targets.join(' ').toStdString();
    EXPECT_EQ(targets.count(QStringLiteral("MULTIPLE")), 1) << targets.join(' ').toStdString();
    EXPECT_EQ(clipboard(QStringLiteral("UTF8_STRING")), QByteArray("gtk copy"));
}
