// soak: 15
// Another application takes the clipboard while an expansion has the body on it: a copy made
// right before the paste key, a client that takes the clipboard back a while after every loss, a
// fill-in snippet whose paste cannot happen. The target never pastes what another application
// holds, quiet and beside a CPU hog of one busy process per core.

#include "RealEngine.h"

#include "Expansion/Panels/FillInPanel.h"
#include "Platform/KeyCodes.h"
#include "Platform/linux/ClipboardPasteboard.h"
#include "support/ClipboardOwner.h"
#include "support/CpuHog.h"
#include "support/TargetWindow.h"
#include "support/XSession.h"

#include <QLoggingCategory>

#include <gtest/gtest.h>

#include <thread>

using namespace quillmark;
using namespace quillmark::e2e;
using namespace std::chrono_literals;

namespace {

const QString kBody = QStringLiteral("Best regards");

// The engine's key presses, where another application copies once the paste key is on its way,
// after everything the engine looked at before it: `gap` later (a busy machine's delay) the key
// goes on to the X server.
class CopyAtThePasteKey final : public KeyPoster {
public:
    CopyAtThePasteKey(KeyPoster& keys, ClipboardOwner& other) : m_keys(keys), m_other(other) {}

    void arm(const QByteArray& text, std::chrono::milliseconds gap)
    {
        m_text = text;
        m_gap = gap;
        copies = 0;
    }
    // The copy comes right after the paste key instead.
    void armAfter(const QByteArray& text)
    {
        arm(text, {});
        m_after = true;
    }

    void post(const std::vector<KeyPress>& presses) override
    {
        copyBefore(presses);
        m_keys.post(presses);
    }
    bool postIf(const std::vector<KeyPress>& presses, const std::function<bool()>& stillWanted) override
    {
        if (m_after) {
            const bool posted = m_keys.postIf(presses, stillWanted);
            if (posted)
                copyBefore(presses);
            return posted;
        }
        copyBefore(presses);
        return m_keys.postIf(presses, stillWanted);
    }
    void postText(const QString& text) override { m_keys.postText(text); }
    std::chrono::milliseconds busyFor() const override { return m_keys.busyFor(); }
    void waitUntilPosted() override { m_keys.waitUntilPosted(); }

    // Copies made before a paste key; only the first paste key of an expansion has one.
    int copies = 0;

private:
    void copyBefore(const std::vector<KeyPress>& presses)
    {
        const bool pasteKey = presses.size() == 1 && presses[0].keyCode == KeyCode::V && (presses[0].flags & KeyFlag::Command);
        if (!pasteKey || m_text.isEmpty() || copies > 0)
            return;
        if (m_other.copyNow(m_text))
            ++copies;
        std::this_thread::sleep_for(m_gap);
    }

    KeyPoster& m_keys;
    ClipboardOwner& m_other;
    QByteArray m_text;
    std::chrono::milliseconds m_gap{0};
    bool m_after = false;
};

// The pipeline's warnings while it lives.
class PipelineWarnings {
public:
    PipelineWarnings()
    {
        QLoggingCategory::setFilterRules(QStringLiteral("quillmark.pipeline.warning=true"));
        s_seen = &seen;
        m_previous = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext& context, const QString& message) {
            if (type == QtWarningMsg && context.category && QByteArray(context.category) == "quillmark.pipeline")
                s_seen->append(message);
        });
    }
    ~PipelineWarnings()
    {
        qInstallMessageHandler(m_previous);
        QLoggingCategory::setFilterRules(QString());
        s_seen = nullptr;
    }
    QStringList seen;

private:
    static inline QStringList* s_seen = nullptr;
    QtMessageHandler m_previous = nullptr;
};

void expectACopyBeforeThePasteKeyIsKept()
{
    ClipboardOwner other;
    ASSERT_TRUE(other.copy("the user's clipboard"));
    PacedKeySender keySender;
    XTestKeyPoster keys{keySender};
    CopyAtThePasteKey poster{keys, other};
    ClipboardPasteboard pasteboard;
    TimerFdScheduler scheduler;
    TargetWindow target;
    ASSERT_TRUE(target.start());
    RealEngine real({{"sig", kBody, false, {}}}, scheduler, poster, pasteboard, keySender);
    for (const auto gap : {0ms, 3ms, 10ms, 25ms}) {
        const QByteArray copied = "copied " + QByteArray::number(gap.count()) + " ms before the key";
        ASSERT_TRUE(target.activate());
        ASSERT_TRUE(pressKeys({QStringLiteral("ctrl+a"), QStringLiteral("BackSpace")}));
        ASSERT_TRUE(target.waitForText(QString())) << gap.count() << " ms: \"" << target.text().toStdString() << "\"";
        poster.arm(copied, gap);
        ASSERT_TRUE(typeText(QStringLiteral("sig")));
        EXPECT_TRUE(target.waitForText(kBody) && real.idle()) << gap.count() << " ms: got \"" << target.text().toStdString() << "\"";
        EXPECT_EQ(poster.copies, 1) << gap.count() << " ms";
        EXPECT_TRUE(eventually([&] { return clipboard(QStringLiteral("UTF8_STRING")) == copied; }))
            << gap.count() << " ms: the copy is the user's clipboard afterwards, not \""
            << clipboard(QStringLiteral("UTF8_STRING")).toStdString() << "\"";
    }
}

// A client that takes the clipboard back `keepAfterMs` after every loss: the target gets the body
// (it fetched before the retake) or, where the retake came before the paste key, the abbreviation
// typed back; never the other client's text.
void expectARetakeIsNeverPasted(TargetWindow::Kind kind, int keepAfterMs)
{
    TargetWindow target(kind);
    ASSERT_TRUE(target.start());
    RealEngine real({{"sig", kBody, false, {}}});
    ClipboardOwner keeper(ClipboardOwner::Kind::Keeping, keepAfterMs);
    ASSERT_TRUE(keeper.copy("THEIRS-secret"));
    QString expected = QStringLiteral("hello");
    ASSERT_TRUE(typeText(expected));
    ASSERT_TRUE(target.waitForText(expected));
    for (int round = 0; round < 3; ++round) {
        const int retakes = keeper.retakes();
        ASSERT_TRUE(typeText(QStringLiteral(" sig")));
        EXPECT_TRUE(eventually([&] { return keeper.retakes() > retakes; })) << round << ": the engine took the clipboard";
        ASSERT_TRUE(real.idle());
        const QString typedBack = expected + QStringLiteral(" sig");
        const QString pasted = expected + QLatin1Char(' ') + kBody;
        EXPECT_TRUE(eventually([&] { return target.text() == typedBack || target.text() == pasted; }))
            << round << ": got \"" << target.text().toStdString() << "\"";
        EXPECT_FALSE(target.text().contains(QLatin1String("THEIRS"))) << round;
        expected = target.text();
        EXPECT_TRUE(eventually([] { return clipboard(QStringLiteral("UTF8_STRING")) == QByteArray("THEIRS-secret"); }))
            << round << ": " << clipboard(QStringLiteral("UTF8_STRING")).toStdString();
    }
}

} // namespace

TEST(ClipboardTakenEndToEnd, ACopyMadeRightBeforeThePasteKeyIsKeptAndTheBodyIsPasted)
{
    expectACopyBeforeThePasteKeyIsKept();
}

TEST(ClipboardTakenEndToEnd, ACopyMadeRightBeforeThePasteKeyIsKeptAndTheBodyIsPastedBesideACpuHog)
{
    CpuHog hog;
    ASSERT_TRUE(hog.running());
    expectACopyBeforeThePasteKeyIsKept();
}

TEST(ClipboardTakenEndToEnd, AClientThatTakesTheClipboardBack20msAfterLosingItIsNeverPastedBesideACpuHog)
{
    CpuHog hog;
    ASSERT_TRUE(hog.running());
    for (const auto kind : {TargetWindow::Kind::GtkEntry, TargetWindow::Kind::QtTextEdit}) {
        SCOPED_TRACE(kind == TargetWindow::Kind::GtkEntry ? "GTK" : "Qt");
        expectARetakeIsNeverPasted(kind, 20);
    }
}

TEST(ClipboardTakenEndToEnd, ACopyBetweenThePasteKeyAndTheTargetsFetchIsWhatItPastesAndTheLogSaysSo)
{
    // Nothing can stop it: the target, busy, asks for the text only after another application
    // copied.
    ClipboardOwner other;
    ASSERT_TRUE(other.copy("the user's clipboard"));
    PacedKeySender keySender;
    XTestKeyPoster keys{keySender};
    CopyAtThePasteKey poster{keys, other};
    ClipboardPasteboard pasteboard;
    TimerFdScheduler scheduler;
    TargetWindow target;
    ASSERT_TRUE(target.start());
    RealEngine real({{"sig", kBody, false, {}}}, scheduler, poster, pasteboard, keySender);
    PipelineWarnings warnings;
    poster.armAfter("copied after the key");
    ASSERT_TRUE(target.pause());
    ASSERT_TRUE(typeText(QStringLiteral("sig")));
    EXPECT_TRUE(eventually([&] { return poster.copies == 1; })) << "the paste key went";
    EXPECT_TRUE(eventually([&] { return warnings.seen.filter(QStringLiteral("before the target asked for the body")).size() == 1; }))
        << warnings.seen.join('\n').toStdString();
    ASSERT_TRUE(target.resume());
    EXPECT_TRUE(target.waitForText(QStringLiteral("copied after the key"))) << "got \"" << target.text().toStdString() << "\"";
    ASSERT_TRUE(real.idle());
    EXPECT_EQ(clipboard(QStringLiteral("UTF8_STRING")), QByteArray("copied after the key"));
}

TEST(ClipboardTakenEndToEnd, AFillInSnippetWhosePasteCannotHappenTypesBackWhatTheFormWasGiven)
{
    TargetWindow target;
    ASSERT_TRUE(target.start());
    RealEngine real({{"dear", QStringLiteral("Dear {fill:Name} of {fill:Town}!"), false, {}}});
    ClipboardOwner keeper(ClipboardOwner::Kind::Keeping);
    ASSERT_TRUE(keeper.copy("their secret"));
    ASSERT_TRUE(typeText(QStringLiteral("to dear")));
    ASSERT_TRUE(eventually([] { return FillInPanel::current() && FillInPanel::current()->isActiveWindow(); }))
        << "the form takes the keyboard";
    ASSERT_TRUE(typeText(QStringLiteral("Ada")));
    ASSERT_TRUE(pressKeys({QStringLiteral("Return")}));
    ASSERT_TRUE(typeText(QStringLiteral("Lyon")));
    ASSERT_TRUE(pressKeys({QStringLiteral("Return")}));
    EXPECT_TRUE(target.waitForText(QStringLiteral("to dear Ada Lyon"))) << "got \"" << target.text().toStdString() << "\"";
    ASSERT_TRUE(real.idle());
    EXPECT_EQ(target.pastes(), 0);
    EXPECT_EQ(clipboard(QStringLiteral("UTF8_STRING")), QByteArray("their secret"));
}
