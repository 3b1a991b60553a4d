#include "support/EngineHarness.h"

#include "Platform/KeyCodes.h"
#include "Platform/PasteAction.h"

#include <gtest/gtest.h>

using namespace quillmark;
using namespace std::chrono_literals;
using quillmark::test::EngineHarness;

namespace {

const PasteboardItem kUserClipboard{{{QStringLiteral("text/plain"), QByteArray("user clip")},
                                     {QStringLiteral("text/html"), QByteArray("<i>user</i> clip")}}};
const PasteboardItem kUserPrimary{{{QStringLiteral("text/plain"), QByteArray("selected\nlines")}}};

ActiveApplication windowOf(std::optional<QString> windowClass)
{
    return {true, std::move(windowClass), EngineHarness::kTargetWindow, false};
}

// A harness whose user has something on both selections, typing into a window of that class.
struct TerminalHarness : EngineHarness {
    explicit TerminalHarness(std::optional<QString> windowClass) : application(windowOf(std::move(windowClass)))
    {
        engine->startEventTap();
        userClipboard({kUserClipboard});
        primarySelection.contents = {kUserPrimary};
    }

    void type(const QString& text)
    {
        tap.type(text, application);
        QCoreApplication::sendPostedEvents();
    }

    bool postedPlainControlV() const
    {
        const std::vector<KeyPress> all = poster.allPresses();
        return std::any_of(all.begin(), all.end(), [](const KeyPress& p) {
            return p.keyCode == KeyCode::V && (p.flags == KeyFlag::Command || p.flags == KeyFlag::Control);
        });
    }

    ActiveApplication application;
};

} // namespace

TEST(TerminalPaste, EachWindowClassGetsItsPasteKeysAndOnlyTheSelectionsTheyReadAreTouched)
{
    struct Case {
        const char* name;
        std::optional<QString> windowClass;
        QString pasteLine;
        bool throughPrimary;
    };
    const std::vector<Case> cases{
        {"an editor", QStringLiteral("Editor"), "110: press 9+0x100000", false},
        {"a window without a class", std::nullopt, "110: press 9+0x100000", false},
        {"xterm: Shift+Insert reads PRIMARY", QStringLiteral("XTerm"), "110: press 114+0x20000", true},
        {"xfce4-terminal, whose Control+Shift+V asks first", QStringLiteral("Xfce4-terminal"), "110: press 114+0x20000", true},
        {"konsole", QStringLiteral("konsole"), "110: press 9+0x60000", false},
        {"gnome-terminal, whose Control+Shift+V waits to learn what the clipboard offers", QStringLiteral("Gnome-terminal"),
         "110: press 114+0x20000", true},
        {"a VTE terminal, class in other case", QStringLiteral("mate-terminal"), "110: press 9+0x60000", false},
        {"a name that only contains a terminal's", QStringLiteral("XTerminal-notes"), "110: press 9+0x100000", false},
    };
    for (const Case& c : cases) {
        TerminalHarness h(c.windowClass);
        h.records({{"sig", QStringLiteral("one\ntwo"), false, {}}});
        h.type(QStringLiteral("sig"));
        h.scheduler.advance(109ms);
        if (c.throughPrimary) {
            EXPECT_EQ(h.primarySelection.plainText(), QStringLiteral("selected\nlines")) << c.name;
        }
        h.scheduler.advance(1ms);
        EXPECT_TRUE(h.log.contains(c.pasteLine)) << c.name << "\n" << h.log.join('\n').toStdString();
        EXPECT_EQ(h.pasteboard.plainText(), QStringLiteral("one\ntwo")) << c.name;
        EXPECT_EQ(h.primarySelection.plainText(), c.throughPrimary ? QStringLiteral("one\ntwo") : QStringLiteral("selected\nlines"))
            << c.name;
        const bool terminal = PasteAction::forWindowClass(c.windowClass).isTerminal;
        EXPECT_EQ(h.postedPlainControlV(), !terminal) << c.name;

        h.scheduler.advance(2000ms);
        EXPECT_FALSE(h.engine->isExpanding()) << c.name;
        EXPECT_EQ(h.pasteboard.contents, std::vector<PasteboardItem>{kUserClipboard}) << c.name;
        EXPECT_EQ(h.primarySelection.contents, std::vector<PasteboardItem>{kUserPrimary}) << c.name;
        EXPECT_EQ(h.log.filter(QStringLiteral("primary")).isEmpty(), !c.throughPrimary) << c.name;
    }
}

TEST(TerminalPaste, PrimaryIsSavedAtTheMatchAndTheRestoreWaitsForEitherSelectionToBeFetched)
{
    TerminalHarness h(QStringLiteral("XTerm"));
    h.records({{"sig", QStringLiteral("Best"), false, {}}});
    // xterm reads PRIMARY only: the clipboard is never asked for.
    h.pasteboard.fetched = false;
    h.primarySelection.fetched = false;
    h.type(QStringLiteral("sig"));
    h.scheduler.advance(800ms);
    EXPECT_TRUE(h.engine->isExpanding()) << "nothing fetched yet";
    EXPECT_EQ(h.primarySelection.plainText(), QStringLiteral("Best"));
    h.primarySelection.fetched = true;
    h.scheduler.advance(50ms);
    EXPECT_FALSE(h.engine->isExpanding());
    EXPECT_EQ(h.pasteboard.contents, std::vector<PasteboardItem>{kUserClipboard});
    EXPECT_EQ(h.primarySelection.contents, std::vector<PasteboardItem>{kUserPrimary});
    EXPECT_EQ(h.log.filter(QStringLiteral("primary read")), QStringList{"0: primary read"}) << "asked once, at the match";
}

TEST(TerminalPaste, ASelectionMadeDuringTheExpansionStaysAndTheClipboardStillComesBack)
{
    TerminalHarness h(QStringLiteral("XTerm"));
    h.records({{"sig", QStringLiteral("Best"), false, {}}});
    h.type(QStringLiteral("sig"));
    h.scheduler.advance(300ms);
    h.primarySelection.copyElsewhere(QStringLiteral("selected later"));
    h.scheduler.advance(2000ms);
    EXPECT_EQ(h.primarySelection.plainText(), QStringLiteral("selected later"));
    EXPECT_EQ(h.pasteboard.contents, std::vector<PasteboardItem>{kUserClipboard});
    EXPECT_FALSE(h.engine->isExpanding());
}

TEST(TerminalPaste, TheCaretMovesByArrowKeysAndTheEraseNeverSelects)
{
    const KeyPress del{KeyCode::Delete, 0};
    struct Case {
        const char* name;
        QStringList keys; // what each key typed; the abbreviation is all of them
        std::vector<KeyPress> erase;
    };
    // A line editor deletes a mark with the character before it, and each emoji on its own.
    const std::vector<Case> cases{
        {"plain letters", {";", "s", "i", "g"}, {del, del, del, del}},
        {"decomposed \u00e9", {"q", "e", QStringLiteral("\u0301")}, {del, del}},
        {"emoji with skin tone", {"q", QStringLiteral("\U0001F44D"), QStringLiteral("\U0001F3FD")}, {del, del, del}},
        {"zero-width joiner sequence", {QStringLiteral("\U0001F469"), QStringLiteral("\u200D"), QStringLiteral("\U0001F4BB"), "q"},
         {del, del, del}},
    };
    for (const Case& c : cases) {
        TerminalHarness h(QStringLiteral("Xfce4-terminal"));
        // The accessibility layer would answer for the terminal's view, not for the shell's line.
        h.caret.available = true;
        h.records({{c.keys.join(QString()), QStringLiteral("echo \"{cursor}\" done"), false, {}}});
        h.tap.deliver({KeyCode::Other, 0, QStringLiteral(" ")}, h.application);
        for (const QString& typed : c.keys)
            h.tap.deliver({KeyCode::Other, 0, typed}, h.application);
        QCoreApplication::sendPostedEvents();
        h.scheduler.advance(2000ms);
        ASSERT_GE(h.poster.batches.size(), 3u) << c.name;
        EXPECT_EQ(h.poster.batches[0], c.erase) << c.name << ": " << FakeKeyPoster::describe(h.poster.batches[0]).toStdString();
        EXPECT_TRUE(h.log.contains(QStringLiteral("460: press 123x6"))) << c.name << "\n" << h.log.join('\n').toStdString();
        EXPECT_TRUE(h.log.filter(QStringLiteral("caret")).isEmpty()) << c.name;
    }
}
