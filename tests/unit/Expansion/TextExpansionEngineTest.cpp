#include "support/EngineHarness.h"

#include "Platform/KeyCodes.h"
#include "RichText/AttributedText.h"
#include "RichText/RtfReader.h"
#include "RichText/RtfWriter.h"
#include "RichText/TextDocumentBridge.h"

#include <QRegularExpression>
#include <QSignalSpy>
#include <QTextDocument>

#include <gtest/gtest.h>

using namespace quillmark;
using namespace std::chrono_literals;
using quillmark::test::EngineHarness;

namespace {

const PasteboardItem kUserItem{{{QStringLiteral("text/plain"), QByteArray("user text")},
                                {QStringLiteral("text/html"), QByteArray("<b>user</b> text")},
                                {QStringLiteral("image/png"), QByteArray("\x89PNG\r\n", 6)}}};

} // namespace

TEST(TextExpansionEngine, ExpansionSwitchIsStoredAndPushedOnEveryAssignment)
{
    EngineHarness h;
    EXPECT_TRUE(h.engine->isEnabled()) << "default on without a stored value";
    QSignalSpy changed(h.engine.get(), &TextExpansionService::isEnabledChanged);
    h.engine->setEnabled(false);
    h.engine->setEnabled(false);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(h.defaults.boolValue(QStringLiteral("bl_expansionEnabled")), false);
    ASSERT_EQ(h.pushes.size(), 2u) << "an unchanged value is pushed too";
    EXPECT_EQ(h.pushes[1].first, QStringLiteral("bl_expansionEnabled"));
    EXPECT_EQ(h.pushes[1].second, QVariant(false));

    // A stored false is read back by a new engine, not replaced by the default.
    h.makeEngine();
    EXPECT_FALSE(h.engine->isEnabled());
}

TEST(TextExpansionEngine, SwitchedOffTypingNeitherMatchesNorChangesTheBuffer)
{
    EngineHarness h;
    h.engine->startEventTap();
    h.records({{"sig", "Best", false, {}}});
    h.type(QStringLiteral("si"));
    h.engine->setEnabled(false);
    h.type(QStringLiteral("gxx"));
    EXPECT_EQ(h.engine->typingBufferText(), QStringLiteral("si"));
    h.scheduler.advance(1000ms);
    EXPECT_TRUE(h.poster.batches.empty());
    h.engine->setEnabled(true);
    h.type(QStringLiteral("g"));
    h.scheduler.advance(50ms);
    ASSERT_EQ(h.poster.batches.size(), 1u) << "matching resumes with what the buffer held";
}

TEST(TextExpansionEngine, StartChecksAccessEveryOneAndAHalfSecondsUntilGranted)
{
    EngineHarness h;
    h.trust.trusted = false;
    h.engine->start();
    EXPECT_EQ(h.trust.prompts, 1);
    EXPECT_FALSE(h.engine->accessibilityGranted());
    EXPECT_FALSE(h.engine->hasEventTap());
    h.scheduler.advance(1499ms);
    EXPECT_EQ(h.trust.checks, 1);
    h.scheduler.advance(1ms);
    EXPECT_EQ(h.trust.checks, 2);
    h.scheduler.advance(1500ms);
    EXPECT_EQ(h.trust.checks, 3);
    QSignalSpy granted(h.engine.get(), &TextExpansionService::accessibilityGrantedChanged);
    h.trust.trusted = true;
    h.scheduler.advance(1500ms);
    EXPECT_TRUE(h.engine->accessibilityGranted());
    EXPECT_EQ(granted.count(), 1);
    EXPECT_TRUE(h.engine->hasEventTap());
    h.scheduler.advance(10000ms);
    EXPECT_EQ(h.trust.checks, 4) << "the chain ends once access is granted";
    EXPECT_EQ(h.trust.prompts, 1);

    // Granted at once: the tap is created without prompting or polling.
    EngineHarness direct;
    direct.engine->start();
    EXPECT_TRUE(direct.engine->hasEventTap());
    EXPECT_EQ(direct.trust.prompts, 0);
    EXPECT_EQ(direct.scheduler.pendingCount(), 0u);
}

TEST(TextExpansionEngine, TapCreationFailsSilentlyAndCanBeRetried)
{
    EngineHarness h;
    h.tap.failToStart = true;
    h.engine->start();
    EXPECT_TRUE(h.engine->accessibilityGranted());
    EXPECT_FALSE(h.engine->hasEventTap());
    h.tap.failToStart = false;
    h.engine->startEventTap();
    h.engine->startEventTap();
    EXPECT_TRUE(h.engine->hasEventTap());
    EXPECT_EQ(h.tap.startCount, 1) << "no second tap while one runs";
}

TEST(TextExpansionEngine, StopEndsTheTapAndEmptiesTheBuffer)
{
    EngineHarness h;
    h.engine->startEventTap();
    h.records({{"sig", "Best", false, {}}});
    h.type(QStringLiteral("si"));
    h.engine->stop();
    EXPECT_FALSE(h.engine->hasEventTap());
    EXPECT_TRUE(h.engine->typingBufferText().isEmpty());
    h.engine->startEventTap();
    h.type(QStringLiteral("g"));
    h.scheduler.advance(1000ms);
    EXPECT_TRUE(h.poster.batches.empty()) << "the buffer started afresh";
}

TEST(TextExpansionEngine, RecordsAndLookup)
{
    EngineHarness h;
    h.records({{"", "never", false, {}}, {"b", "B1", false, {}}, {"a", "A", false, {}}, {"b", "B2", false, {}}});
    const auto records = h.engine->snippets();
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[0].expandedText, QStringLiteral("B1"));
    EXPECT_EQ(records[1].expandedText, QStringLiteral("A"));
    EXPECT_EQ(h.engine->lookupSnippetText(QStringLiteral("b")), QStringLiteral("B1"));
    EXPECT_EQ(h.engine->lookupSnippetText(QStringLiteral("B")), std::nullopt);
}

TEST(TextExpansionEngine, OwnWindowsFrontmostNeverMatch)
{
    EngineHarness h;
    h.engine->startEventTap();
    h.records({{"sig", "Best", false, {}}});
    h.tap.type(QStringLiteral("sig"), {true, std::nullopt, 7, true}); // our process, whatever its class
    h.tap.type(QStringLiteral("sig"), {true, QStringLiteral("Quillmark"), 8, false});
    h.engine->setAppActive(true);
    h.tap.type(QStringLiteral("sig"), h.target());
    QCoreApplication::sendPostedEvents();
    h.scheduler.advance(1000ms);
    EXPECT_TRUE(h.poster.batches.empty());
}

TEST(TextExpansionPipeline, PlainExpansionTimeline)
{
    EngineHarness h;
    h.engine->startEventTap();
    h.records({{"sig", QStringLiteral("Hello{cursor}XY"), false, {}}});
    h.userClipboard({kUserItem});
    h.type(QStringLiteral("sig"));
    h.scheduler.advance(2000ms);
    const QStringList expected{
        "0: keys held",
        "0: pasteboard read",
        "0: pasteboard prepared",
        "50: tap off",
        "50: press 51x3",
        "110: pasteboard cleared",
        "110: pasteboard text HelloXY",
        "110: press 9+0x100000",
        "110: tap on",
        "110: sound",
        "460: caret back 2 refused",
        "460: press 123x2",
        "460: keys released",
        "710: pasteboard cleared",
        "710: pasteboard items 1",
    };
    EXPECT_EQ(h.log, expected) << h.log.join('\n').toStdString();
    EXPECT_EQ(h.pasteboard.contents, std::vector<PasteboardItem>{kUserItem}) << "every format restored";
    EXPECT_FALSE(h.engine->isExpanding());
}

TEST(TextExpansionPipeline, OnlyTheTargetsFetchOfThePasteCounts)
{
    // A clipboard manager reads every new clipboard at once: taken for the target's fetch, it
    // would let the restore overtake a busy target, which would then paste the user's old text.
    EngineHarness h;
    h.engine->startEventTap();
    h.records({{"sig", "Best", false, {}}});
    h.type(QStringLiteral("sig"));
    h.scheduler.advance(110ms);
    ASSERT_TRUE(h.log.contains("110: press 9+0x100000")) << h.log.join('\n').toStdString();
    EXPECT_EQ(h.pasteboard.fetchesCountedBy, std::optional<quint64>{EngineHarness::kTargetWindow});
}

TEST(TextExpansionPipeline, KeysThatReachedTheTargetBeforeTheHoldTookAreErasedOrEndTheExpansion)
{
    struct Case {
        const char* name;
        KeyboardTap::SlippedKeys slipped;
        QStringList expected;
    };
    const std::vector<Case> cases{
        {"text typed on goes with the abbreviation",
         {QStringLiteral(" x"), false},
         {"0: keys held", "0: pasteboard read", "0: pasteboard prepared", "50: tap off", "50: press 51x5",
          "110: pasteboard cleared", "110: pasteboard text Best", "110: press 9+0x100000", "110: tap on", "110: keys released",
          "110: sound", "710: pasteboard cleared", "710: pasteboard items 1"}},
        // A paste or a Backspace has acted on the target: erasing now would take the wrong text.
        {"a key that cannot be taken back ends it", {QString(), true}, {"0: keys held", "0: keys released"}},
    };
    for (const Case& c : cases) {
        EngineHarness h;
        h.engine->startEventTap();
        h.records({{"sig", QStringLiteral("Best"), false, {}}});
        h.userClipboard({kUserItem});
        h.tap.slipAtNextHold = c.slipped;
        h.type(QStringLiteral("sig"));
        h.scheduler.advance(2000ms);
        EXPECT_EQ(h.log, c.expected) << c.name << "\n" << h.log.join('\n').toStdString();
        EXPECT_EQ(h.pasteboard.contents, std::vector<PasteboardItem>{kUserItem}) << c.name;
        EXPECT_FALSE(h.engine->isExpanding()) << c.name;
    }
}

TEST(TextExpansionPipeline, ThePasteboardSavedAtTheMatchIsRestoredUnlessItChangedBeforeThePaste)
{
    const PasteboardItem copiedMeanwhile{{{QStringLiteral("text/plain"), QByteArray("copied meanwhile")}}};
    struct Case {
        const char* name;
        bool changesKnown;
        // Another application copies this long after the match; never when negative.
        int copyAtMs;
        QStringList reads;
        std::vector<PasteboardItem> restored;
    };
    const std::vector<Case> cases{
        {"unchanged: read once, at the match", true, -1, {"0: pasteboard read"}, {kUserItem}},
        {"copied before the erase", true, 30, {"0: pasteboard read", "110: pasteboard read"}, {copiedMeanwhile}},
        {"copied after the erase", true, 80, {"0: pasteboard read", "110: pasteboard read"}, {copiedMeanwhile}},
        {"changes cannot be told: read at the paste only", false, -1, {"110: pasteboard read"}, {kUserItem}},
    };
    for (const Case& c : cases) {
        EngineHarness h;
        h.engine->startEventTap();
        h.records({{"sig", QStringLiteral("Body"), false, {}}});
        h.userClipboard({kUserItem});
        if (!c.changesKnown)
            h.pasteboard.changes.reset();
        h.type(QStringLiteral("sig"));
        if (c.copyAtMs >= 0) {
            h.scheduler.advance(std::chrono::milliseconds(c.copyAtMs));
            h.pasteboard.copyElsewhere(QStringLiteral("copied meanwhile"));
        }
        h.scheduler.advance(2000ms);
        EXPECT_EQ(h.log.filter(QStringLiteral("pasteboard read")), c.reads) << c.name;
        EXPECT_EQ(h.pasteboard.contents, c.restored) << c.name;
    }
}

TEST(TextExpansionPipeline, IsExpandingFromEraseToRestoreAndKeysAreIgnoredMeanwhile)
{
    EngineHarness h;
    h.engine->startEventTap();
    h.records({{"sig", "Best", false, {}}, {"xy", "Other", false, {}}});
    h.type(QStringLiteral("sig"));
    h.scheduler.advance(49ms);
    EXPECT_FALSE(h.engine->isExpanding());
    h.scheduler.advance(1ms);
    EXPECT_TRUE(h.engine->isExpanding());
    h.scheduler.advance(60ms); // pasted, tap on again
    h.type(QStringLiteral("xy"));
    h.scheduler.advance(599ms);
    EXPECT_TRUE(h.engine->isExpanding());
    h.scheduler.advance(1ms);
    EXPECT_FALSE(h.engine->isExpanding());
    h.scheduler.advance(1000ms);
    EXPECT_EQ(h.poster.batches.size(), 2u) << "xy typed during the expansion was not matched";
    h.type(QStringLiteral("xy"));
    h.scheduler.advance(1000ms);
    EXPECT_EQ(h.poster.batches.size(), 4u) << "the next abbreviation expands";
}

TEST(TextExpansionPipeline, EmptyClipboardStaysEmptyAndClipboardMacroUsesTheTextAtMatchTime)
{
    EngineHarness h;
    h.engine->startEventTap();
    h.records({{"cb", QStringLiteral("[{clipboard}]"), false, {}}});
    h.userClipboard({PasteboardItem{{{QStringLiteral("text/plain"), QByteArray("at match")}}}});
    h.type(QStringLiteral("cb"));
    h.pasteboard.copyElsewhere(QStringLiteral("changed later"));
    h.scheduler.advance(110ms);
    EXPECT_EQ(h.pasteboard.plainText(), QStringLiteral("[at match]"));
    h.scheduler.advance(1000ms);
    EXPECT_EQ(h.pasteboard.plainText(), QStringLiteral("changed later"));

    h.userClipboard({});
    h.type(QStringLiteral("cb"));
    h.scheduler.advance(110ms);
    EXPECT_EQ(h.pasteboard.plainText(), QStringLiteral("[]"));
    h.scheduler.advance(1000ms);
    EXPECT_TRUE(h.pasteboard.contents.empty());
    EXPECT_FALSE(h.log.contains(QStringLiteral("1110: pasteboard items 0")));
}

TEST(TextExpansionPipeline, ASecondMatchBeforeTheEraseIsDroppedAndTheClipboardStillComesBack)
{
    EngineHarness h;
    h.engine->startEventTap();
    h.records({{"sig", "Best", false, {}}});
    h.userClipboard({kUserItem});
    h.type(QStringLiteral("sig"));
    h.scheduler.advance(20ms);
    h.type(QStringLiteral("sig"));
    h.scheduler.advance(3000ms);
    const auto deletes = std::count(h.log.begin(), h.log.end(), QStringLiteral("50: press 51x3"));
    EXPECT_EQ(deletes, 1);
    EXPECT_EQ(std::count_if(h.log.begin(), h.log.end(), [](const QString& l) { return l.endsWith("press 9+0x100000"); }), 1);
    EXPECT_EQ(h.pasteboard.contents, std::vector<PasteboardItem>{kUserItem});
    EXPECT_FALSE(h.engine->isExpanding());
}

TEST(TextExpansionPipeline, CaretOffsetIsConvertedToTheUnitOfTheCaretMechanism)
{
    struct Case {
        const char* name;
        QString body;
        bool accessible;
        QString caretLine;
        QString leftLine;
    };
    const QString thumbs = QStringLiteral("\U0001F44D\U0001F3FD");
    const std::vector<Case> cases{
        {"emoji and combining mark through the accessibility layer", "A{cursor}" + thumbs + QStringLiteral("e\u0301"), true,
         "460: caret back 4", ""},
        {"emoji and combining mark with Left presses", "A{cursor}" + thumbs + QStringLiteral("e\u0301"), false,
         "460: caret back 4 refused", "460: press 123x2"},
        {"one character after the cursor", "AB{cursor}C", false, "460: caret back 1 refused", "460: press 123"},
    };
    for (const Case& c : cases) {
        EngineHarness h;
        h.engine->startEventTap();
        h.caret.available = c.accessible;
        h.records({{"sig", c.body, false, {}}});
        h.type(QStringLiteral("sig"));
        h.scheduler.advance(2000ms);
        EXPECT_TRUE(h.log.contains(c.caretLine)) << c.name << "\n" << h.log.join('\n').toStdString();
        const bool anyLeft = std::any_of(h.log.begin(), h.log.end(), [](const QString& l) { return l.contains("press 123"); });
        EXPECT_EQ(anyLeft, !c.leftLine.isEmpty()) << c.name;
        if (!c.leftLine.isEmpty()) {
            EXPECT_TRUE(h.log.contains(c.leftLine)) << c.name;
        }
    }
    // A body ending in {cursor} moves nothing.
    EngineHarness h;
    h.engine->startEventTap();
    h.records({{"sig", "Best{cursor}", false, {}}});
    h.type(QStringLiteral("sig"));
    h.scheduler.advance(2000ms);
    EXPECT_FALSE(std::any_of(h.log.begin(), h.log.end(), [](const QString& l) { return l.contains("caret") || l.contains("press 123"); }));
}

TEST(TextExpansionPipeline, FillInFormSubmitGivesTheFocusBackToTheTargetBeforePasting)
{
    EngineHarness h;
    h.engine->startEventTap();
    h.records({{"dear", QStringLiteral("Dear {fill:Name}, {fill:Day}"), false, {}}});
    h.windows.active = EngineHarness::kTargetWindow;
    h.userClipboard({kUserItem});
    h.type(QStringLiteral("dear"));
    h.scheduler.advance(110ms);
    EXPECT_EQ(h.log, (QStringList{"0: keys held", "0: pasteboard read", "0: pasteboard prepared", "50: tap off", "50: press 51x4",
                                  "110: tap on", "110: form Name,Day"}));
    // The form is ours: it has the focus now.
    h.windows.active = 99;
    h.windows.focused = test::FakeFillIn::kWindow;
    h.windows.delayPolls = 3;
    h.scheduler.advance(5000ms);
    EXPECT_TRUE(h.engine->isExpanding()) << "the form waits for the user";
    h.log.clear();
    h.fillIn.complete({{QStringLiteral("Name"), QStringLiteral("Ada")}, {QStringLiteral("Day"), QStringLiteral("Monday")}});
    EXPECT_EQ(h.log, QStringList{"5110: tap off"}) << "nothing is pasted into the form itself";
    h.scheduler.advance(200ms);
    ASSERT_GE(h.log.size(), 4);
    EXPECT_EQ(h.log[1], QStringLiteral("5110: activate %1").arg(EngineHarness::kTargetWindow));
    EXPECT_TRUE(h.log.contains("5170: pasteboard text Dear Ada, Monday")) << h.log.join('\n').toStdString();
    EXPECT_TRUE(h.log.contains("5170: press 9+0x100000"));
    h.scheduler.advance(1000ms);
    EXPECT_EQ(h.pasteboard.contents, std::vector<PasteboardItem>{kUserItem});
}

TEST(TextExpansionPipeline, KeysTypedAheadOfTheFillInFormGoIntoItOnceItHasTheKeyboard)
{
    // The form shows at 110 ms; the keys typed since the abbreviation stay held until the X
    // server gives it the keyboard (looked for every 20 ms), and go into it then. A form that
    // never gets it has them after the body; one done with before has them by its callbacks.
    struct Case {
        const char* name;
        // When the form gets the keyboard; none when never.
        std::optional<int> focusedAt;
        // When the form is submitted (true) or cancelled (false), if before that.
        std::optional<std::pair<int, bool>> doneAt;
        // The hold's ends, in the log's words.
        QStringList ends;
    };
    const std::vector<Case> cases{
        {"the form has the keyboard as it shows", 100, {}, {"110: keys released"}},
        {"the form gets the keyboard 50 ms later", 160, {}, {"170: keys released"}},
        {"a busy window manager gives it the keyboard after 2 s", 2100, {}, {"2110: keys released"}},
        // Within the hold's own limit of 4 s.
        {"the form never gets the keyboard", {}, {}, {"2610: keys set aside"}},
        {"submitted before it had the keyboard", {}, std::pair{300, true}, {"keys released after the paste key"}},
        // Into the target, which has the focus back.
        {"cancelled before it had the keyboard", {}, std::pair{300, false}, {"300: keys released"}},
    };
    for (const Case& c : cases) {
        EngineHarness h;
        h.engine->startEventTap();
        h.records({{"dear", QStringLiteral("Dear {fill:Name}"), false, {}}});
        h.windows.active = EngineHarness::kTargetWindow;
        h.type(QStringLiteral("dear"));
        // Typed ahead: the form's value.
        h.tap.type(QStringLiteral("Bob"));
        std::vector<std::pair<int, std::function<void()>>> steps;
        if (c.focusedAt)
            steps.emplace_back(*c.focusedAt, [&] { h.windows.focused = test::FakeFillIn::kWindow; });
        if (c.doneAt) {
            steps.emplace_back(c.doneAt->first, [&] {
                if (c.doneAt->second)
                    h.fillIn.complete({{QStringLiteral("Name"), QStringLiteral("Ada")}});
                else
                    h.fillIn.cancel();
            });
        }
        std::sort(steps.begin(), steps.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        for (const auto& [at, step] : steps) {
            h.scheduler.advance(std::chrono::milliseconds{at} - h.scheduler.now());
            step();
        }
        h.scheduler.advance(5000ms);
        QStringList ends = h.log.filter(QRegularExpression(QStringLiteral(": keys (released|set aside)")));
        const qsizetype pasteKey = h.log.indexOf(QRegularExpression(QStringLiteral(".*: press 9\\+0x100000")));
        if (c.ends == QStringList{"keys released after the paste key"}) {
            ASSERT_EQ(ends.size(), 1) << c.name << "\n" << h.log.join('\n').toStdString();
            EXPECT_GT(h.log.indexOf(ends.front()), pasteKey) << c.name << "\n" << h.log.join('\n').toStdString();
            EXPECT_NE(pasteKey, -1) << c.name;
            continue;
        }
        // The first end of the hold is the hand-off; what follows the body is the expansion's.
        ends = ends.mid(0, 1);
        EXPECT_EQ(ends, c.ends) << c.name << "\n" << h.log.join('\n').toStdString();
    }
}

TEST(TextExpansionPipeline, TheFillInFormShowsOnlyOnceTheLastErasePressHasGoneOut)
{
    // The poster reckons a press every 8 ms from the erase at 50 ms; the form takes the focus, so
    // a press still to go would land in it. 60 ms after the erase stays the earliest.
    struct Case {
        const char* name;
        int length;
        int formAt;
    };
    const std::vector<Case> cases{
        {"3 characters, out before the 60 ms", 3, 110},
        {"20 characters", 20, 210},
        {"60 characters", 60, 530},
        {"100 characters, the longest", 100, 850},
    };
    for (const Case& c : cases) {
        EngineHarness h;
        h.engine->startEventTap();
        const QString abbreviation = QStringLiteral("q") + QString(c.length - 1, QLatin1Char('d'));
        h.records({{abbreviation, QStringLiteral("Dear {fill:Name}"), false, {}}});
        const std::chrono::milliseconds erased{50 + 8 * c.length};
        h.poster.busy = [&] { return std::max(erased - h.scheduler.now(), 0ms); };
        h.type(abbreviation);
        h.scheduler.advance(std::chrono::milliseconds{c.formAt - 1});
        EXPECT_EQ(h.log.filter(QStringLiteral("form")), QStringList{}) << c.name;
        h.scheduler.advance(1ms);
        EXPECT_EQ(h.log.filter(QStringLiteral("form")), QStringList{QStringLiteral("%1: form Name").arg(c.formAt)})
            << c.name << "\n" << h.log.join('\n').toStdString();
    }
}

TEST(TextExpansionPipeline, AClipboardAnotherApplicationTakesBackGetsNoPasteKeyAndTheAbbreviationIsTypedBack)
{
    // A client that takes the clipboard back at once after every change: a paste key would paste
    // its text in the body's place.
    const AttributedText rich(QStringLiteral("Rich"), TextAttributes{});
    struct Case {
        const char* name;
        SnippetRecord record;
        QString typed;
        QString typedOn;
        // What the form is given, and what is typed back then.
        FillInPresenter::Values values;
        QString typedBack;
    };
    const std::vector<Case> cases{
        {"a plain body", {"sig", "Best", false, {}}, QStringLiteral("sig"), QString(), {}, QStringLiteral("sig")},
        {"a rich body", {"r\u00E9x", "Rich", true, RtfWriter::write(rich)}, QStringLiteral("r\u00E9x"), QString(), {},
         QStringLiteral("r\u00E9x")},
        // What the user typed into the form stays in front of them: after the abbreviation, in the
        // form's order, on one line, an empty field left out.
        {"a body after the fill-in form",
         {"dear", QStringLiteral("Dear {fill:Name} of {fill:Town}, {fill:Note}{fill:Name}"), false, {}},
         QStringLiteral("dear"),
         QString(),
         {{QStringLiteral("Name"), QStringLiteral("Ada")}, {QStringLiteral("Town"), QString()},
          {QStringLiteral("Note"), QStringLiteral("two\nlines\tand a tab")}},
         QStringLiteral("dear Ada two lines and a tab")},
        {"keys typed on come after the abbreviation", {"sig", "Best", false, {}}, QStringLiteral("sig"), QStringLiteral("ab"),
         {}, QStringLiteral("sig")},
    };
    for (const Case& c : cases) {
        EngineHarness h;
        h.engine->startEventTap();
        h.records({c.record});
        h.userClipboard({kUserItem});
        h.pasteboard.retakenWith = QStringLiteral("someone's password");
        h.type(c.typed);
        if (!c.typedOn.isEmpty())
            h.tap.type(c.typedOn);
        h.scheduler.advance(110ms);
        if (c.record.expandedText.contains(QLatin1String("{fill:")))
            h.fillIn.complete(c.values);
        h.scheduler.advance(2000ms);
        const QString log = h.log.join('\n');
        EXPECT_LT(h.log.indexOf(QRegularExpression(QStringLiteral(".*: press 9\\+0x100000"))), 0) << c.name << "\n" << log.toStdString();
        EXPECT_LT(h.log.indexOf(QRegularExpression(QStringLiteral(".*: sound"))), 0) << c.name;
        const qsizetype erase = h.log.indexOf(QRegularExpression(QStringLiteral(".*: press 51.*")));
        const qsizetype taken = h.log.indexOf(QRegularExpression(QStringLiteral(".*: pasteboard taken back")));
        const qsizetype typedBack =
            h.log.indexOf(QRegularExpression(QStringLiteral(".*: type ") + QRegularExpression::escape(c.typedBack) + QLatin1Char('$')));
        ASSERT_GE(erase, 0) << c.name << "\n" << log.toStdString();
        EXPECT_GT(taken, erase) << c.name << "\n" << log.toStdString();
        EXPECT_GT(typedBack, taken) << c.name << "\n" << log.toStdString();
        EXPECT_EQ(h.poster.texts, std::vector<QString>{c.typedBack}) << c.name;
        if (!c.typedOn.isEmpty()) {
            EXPECT_GT(h.log.indexOf(QRegularExpression(QStringLiteral(".*: keys released"))), typedBack) << c.name << "\n" << log.toStdString();
        }
        EXPECT_EQ(h.pasteboard.plainText(), QStringLiteral("someone's password")) << c.name << ": that copy stays";
        EXPECT_TRUE(h.tap.isEnabled()) << c.name;
        EXPECT_FALSE(h.tap.isHolding()) << c.name;
        EXPECT_FALSE(h.engine->isExpanding()) << c.name;
    }
}

TEST(TextExpansionPipeline, TheBodyGoesOnTheClipboardAWatchBeforeThePasteKeySoThePasteKeyNeverWaitsForIt)
{
    // A clipboard watched 10 ms after each write for an application that takes it back: the
    // watch runs out while the erase does, and the paste key still goes at its time.
    const PasteboardItem copiedMeanwhile{{{QStringLiteral("text/plain"), QByteArray("copied meanwhile")}}};
    struct Case {
        const char* name;
        QString abbreviation;
        QString body;
        // Another application copies this long after the match; never when negative.
        int copyAtMs;
        QStringList expected;
        std::vector<PasteboardItem> restored;
    };
    const QString longAbbreviation = QStringLiteral("q") + QString(19, QLatin1Char('d'));
    // The copy comes once the first paste key is ready to go, after every check before it.
    constexpr int kAtThePasteKey = 1000;
    const std::vector<Case> cases{
        {"a short abbreviation, erased before the 60 ms",
         QStringLiteral("sig"), QStringLiteral("Best"), -1,
         {"100: pasteboard cleared", "100: pasteboard text Best", "110: press 9+0x100000"},
         {kUserItem}},
        // The paste waits for the last erase press; the write comes a watch before that.
        {"20 characters, erased after the 60 ms",
         longAbbreviation, QStringLiteral("Best"), -1,
         {"200: pasteboard cleared", "200: pasteboard text Best", "210: press 9+0x100000"},
         {kUserItem}},
        // Taken between the write and the paste key: the copy is the user's clipboard now, kept
        // for afterwards, and the body goes on again before the paste key.
        {"a copy made after the write",
         QStringLiteral("sig"), QStringLiteral("Best"), 105,
         {"100: pasteboard cleared", "100: pasteboard text Best", "110: pasteboard read", "110: pasteboard cleared",
          "110: pasteboard text Best", "110: press 9+0x100000"},
         {copiedMeanwhile}},
        // Taken once more between that check and the moment the paste key goes out (looking up
        // its keys takes round trips): the key waits for the body written again.
        {"a copy made as the paste key goes out",
         QStringLiteral("sig"), QStringLiteral("Best"), kAtThePasteKey,
         {"100: pasteboard cleared", "100: pasteboard text Best", "110: pasteboard read", "110: pasteboard cleared",
          "110: pasteboard text Best", "110: press 9+0x100000"},
         {copiedMeanwhile}},
        // The form's values are known only once it is done (and the target has the focus back).
        {"a body with a fill-in field",
         QStringLiteral("dear"), QStringLiteral("Dear {fill:Name}"), -1,
         {"110: form Name", "130: pasteboard cleared", "130: pasteboard text Dear Ada", "130: press 9+0x100000"},
         {kUserItem}},
    };
    for (const Case& c : cases) {
        EngineHarness h;
        h.engine->startEventTap();
        h.records({{c.abbreviation, c.body, false, {}}});
        h.userClipboard({kUserItem});
        h.pasteboard.watch = 10ms;
        const std::chrono::milliseconds erased{50 + 8 * c.abbreviation.size()};
        h.poster.busy = [&] { return std::max(erased - h.scheduler.now(), 0ms); };
        h.type(c.abbreviation);
        if (c.copyAtMs == kAtThePasteKey) {
            h.poster.beforeAsking = [&] {
                h.poster.beforeAsking = nullptr;
                h.pasteboard.copyElsewhere(QStringLiteral("copied meanwhile"));
            };
        } else if (c.copyAtMs >= 0) {
            h.scheduler.advance(std::chrono::milliseconds(c.copyAtMs));
            h.pasteboard.copyElsewhere(QStringLiteral("copied meanwhile"));
        }
        h.scheduler.advance(110ms - h.scheduler.now());
        if (c.body.contains(QLatin1String("{fill:")))
            h.fillIn.complete({{QStringLiteral("Name"), QStringLiteral("Ada")}});
        h.scheduler.advance(2000ms);
        const QRegularExpression steps(QStringLiteral("^\\d+: (pasteboard (cleared|read|text .*)|press 9\\+0x100000|form .*)$"));
        QStringList seen;
        for (const QString& line : h.log) {
            // What is saved at the match is not what this is about either.
            if (steps.match(line).hasMatch() && !line.startsWith(QLatin1String("0: ")))
                seen << line;
        }
        // The restore's own steps after the paste are not what this is about.
        while (!seen.isEmpty() && !seen.last().contains(QLatin1String("press 9")))
            seen.removeLast();
        EXPECT_EQ(seen, c.expected) << c.name << "\n" << h.log.join('\n').toStdString();
        EXPECT_EQ(h.pasteboard.contents, c.restored) << c.name;
        EXPECT_FALSE(h.engine->isExpanding()) << c.name;
    }
}

TEST(TextExpansionPipeline, TheAbbreviationTypedBackCannotMatchAgainUntilTheRestoreTime)
{
    EngineHarness h;
    h.engine->startEventTap();
    h.records({{"sig", "Best", false, {}}});
    h.pasteboard.retakenWith = QStringLiteral("theirs");
    h.type(QStringLiteral("sig"));
    h.scheduler.advance(110ms);
    ASSERT_EQ(h.poster.texts, std::vector<QString>{QStringLiteral("sig")});
    // The tap reads the keys typed back late, after it is on again.
    h.type(QStringLiteral("sig"));
    h.scheduler.advance(599ms);
    EXPECT_EQ(h.poster.texts.size(), 1u) << h.log.join('\n').toStdString();
    EXPECT_TRUE(h.engine->isExpanding());
    h.scheduler.advance(1ms);
    EXPECT_FALSE(h.engine->isExpanding());
}

TEST(TextExpansionPipeline, FillInFormSubmitPastesAfterHalfASecondWhenTheFocusNeverReturns)
{
    EngineHarness h;
    h.engine->startEventTap();
    h.records({{"dear", QStringLiteral("Dear {fill:Name}"), false, {}}});
    h.windows.refuse = true;
    h.windows.active = 99;
    h.type(QStringLiteral("dear"));
    h.scheduler.advance(110ms);
    h.fillIn.complete({{QStringLiteral("Name"), QStringLiteral("Ada")}});
    h.scheduler.advance(499ms);
    EXPECT_FALSE(h.log.contains("609: pasteboard text Dear Ada"));
    h.scheduler.advance(11ms);
    EXPECT_TRUE(h.log.contains("610: pasteboard text Dear Ada")) << h.log.join('\n').toStdString();
}

TEST(TextExpansionPipeline, FillInFormCancelEndsWithTheAbbreviationErasedAndNothingElse)
{
    EngineHarness h;
    h.engine->startEventTap();
    h.records({{"dear", QStringLiteral("Dear {fill:Name}"), false, {}}, {"sig", "Best", false, {}}});
    h.userClipboard({kUserItem});
    h.type(QStringLiteral("dear"));
    h.scheduler.advance(110ms);
    h.fillIn.cancel();
    EXPECT_FALSE(h.engine->isExpanding());
    EXPECT_TRUE(h.tap.isEnabled());
    h.scheduler.advance(2000ms);
    // What was held for the form goes where it was typed once that window has the focus back (or
    // the wait for it ends).
    EXPECT_EQ(h.log, (QStringList{"0: keys held", "0: pasteboard read", "0: pasteboard prepared", "50: tap off", "50: press 51x4",
                                  "110: tap on", "110: form Name", "590: keys released"}));
    EXPECT_EQ(h.pasteboard.contents, std::vector<PasteboardItem>{kUserItem});
    h.type(QStringLiteral("sig"));
    h.scheduler.advance(2000ms);
    EXPECT_TRUE(h.log.contains("2220: pasteboard text Best")) << h.log.join('\n').toStdString();
}

TEST(TextExpansionPipeline, NothingRunsOnceTheEngineIsGone)
{
    for (const auto stage : {20ms, 80ms, 200ms, 650ms}) {
        EngineHarness h;
        h.engine->startEventTap();
        h.records({{"sig", QStringLiteral("Hi{cursor}!"), false, {}}});
        h.userClipboard({kUserItem});
        h.type(QStringLiteral("sig"));
        h.scheduler.advance(stage);
        const auto ownEnd = [](const QString& line) {
            return line.endsWith(QLatin1String("tap stopped")) || line.endsWith(QLatin1String("keys released"));
        };
        QStringList before = h.log;
        before.removeIf(ownEnd);
        h.engine.reset();
        h.scheduler.advance(5000ms);
        QStringList after = h.log;
        after.removeIf(ownEnd);
        EXPECT_EQ(after, before) << stage.count();
        EXPECT_FALSE(h.tap.isRunning()) << "the tap ends with the engine";
        EXPECT_FALSE(h.tap.isHolding()) << "and gives back what it held";
    }
    // A hand-over still queued when the engine goes is dropped too.
    EngineHarness h;
    h.engine->startEventTap();
    h.records({{"sig", "Best", false, {}}});
    h.tap.type(QStringLiteral("sig"), h.target());
    h.engine.reset();
    QCoreApplication::sendPostedEvents();
    h.scheduler.advance(5000ms);
    EXPECT_TRUE(h.poster.batches.empty());
}

TEST(TextExpansionPipeline, AIMacroIsPastedAsWrittenWhileAIIsOff)
{
    EngineHarness h;
    h.engine->startEventTap();
    h.records({{"hi", QStringLiteral("{AI:Say hi} now"), false, {}}});
    h.type(QStringLiteral("hi"));
    h.scheduler.advance(110ms);
    EXPECT_EQ(h.pasteboard.plainText(), QStringLiteral("{ai:Say hi} now"));
}

TEST(TextExpansionPipeline, RichBodyOffersRtfPlainTextAndHtmlAndFallsBackToThePlainBody)
{
    AttributedText body(QStringLiteral("Bold {cursor}\U0001F44D!"), TextAttributes{});
    body.setFont({0, 4}, FontAttributes{QStringLiteral("Sans"), 12, true, false});
    const QByteArray rtf = RtfWriter::write(body);
    ASSERT_FALSE(rtf.isEmpty());
    {
        EngineHarness h;
        h.engine->startEventTap();
        h.records({{"rb", QStringLiteral("plain form"), true, rtf}});
        h.type(QStringLiteral("rb"));
        h.scheduler.advance(110ms);
        ASSERT_EQ(h.pasteboard.contents.size(), 1u);
        const auto& reps = h.pasteboard.contents[0].representations;
        ASSERT_EQ(reps.size(), 3u);
        EXPECT_EQ(reps[0].first, QStringLiteral("text/rtf"));
        EXPECT_EQ(RtfReader::read(reps[0].second)->string(), QStringLiteral("Bold \U0001F44D!"));
        EXPECT_EQ(reps[1], (std::pair<QString, QByteArray>{QStringLiteral("text/plain"), QStringLiteral("Bold \U0001F44D!").toUtf8()}));
        // The HTML is written from the resolved text, formatting and all.
        EXPECT_EQ(reps[2].first, QStringLiteral("text/html"));
        QTextDocument html;
        html.setHtml(QString::fromUtf8(reps[2].second));
        const AttributedText pasted = TextDocumentBridge::fromDocument(html);
        EXPECT_EQ(pasted.string(), QStringLiteral("Bold \U0001F44D!"));
        EXPECT_TRUE(pasted.attributesAt(0).font && pasted.attributesAt(0).font->bold);
        EXPECT_FALSE(pasted.attributesAt(5).font);
        h.scheduler.advance(350ms);
        // Three UTF-16 units after the caret are two code points and two user-perceived characters.
        EXPECT_TRUE(h.log.contains("460: caret back 2 refused")) << h.log.join('\n').toStdString();
        EXPECT_TRUE(h.log.contains("460: press 123x2"));
    }
    {
        EngineHarness h;
        h.engine->startEventTap();
        h.records({{"rb", QStringLiteral("plain {clipboard}"), true, QByteArray("not rtf at all")}});
        h.type(QStringLiteral("rb"));
        h.scheduler.advance(110ms);
        EXPECT_EQ(h.pasteboard.plainText(), QStringLiteral("plain "));
        EXPECT_EQ(h.pasteboard.contents[0].representations.size(), 1u);
    }
}

TEST(TextExpansionPipeline, RestoreWaitsForASlowTargetToFetchThePasteWithinBounds)
{
    EngineHarness h;
    h.engine->startEventTap();
    h.records({{"sig", "Best", false, {}}});
    h.userClipboard({kUserItem});
    h.pasteboard.fetched = false;
    h.type(QStringLiteral("sig"));
    h.scheduler.advance(800ms);
    EXPECT_EQ(h.pasteboard.plainText(), QStringLiteral("Best")) << "not fetched yet: still the expansion";
    EXPECT_TRUE(h.engine->isExpanding());
    h.pasteboard.fetched = true;
    h.scheduler.advance(50ms);
    EXPECT_EQ(h.pasteboard.contents, std::vector<PasteboardItem>{kUserItem});
    EXPECT_FALSE(h.engine->isExpanding());

    // A target that never fetches: the clipboard still comes back, two seconds later at most.
    EngineHarness never;
    never.engine->startEventTap();
    never.records({{"sig", "Best", false, {}}});
    never.userClipboard({kUserItem});
    never.pasteboard.fetched = false;
    never.type(QStringLiteral("sig"));
    never.scheduler.advance(2709ms);
    EXPECT_TRUE(never.engine->isExpanding());
    never.scheduler.advance(1ms);
    EXPECT_EQ(never.pasteboard.contents, std::vector<PasteboardItem>{kUserItem});
    EXPECT_FALSE(never.engine->isExpanding());
}

TEST(TextExpansionPipeline, TheRestoreWaitsForEveryFetchOfOnePasteInABrowserThatAsksThreeTimes)
{
    // A Chromium browser asks for the text once itself and twice more for the page, which on a
    // busy machine comes long after: a restore in between gives the page the user's clipboard.
    struct Case {
        const char* name;
        QString windowClass;
        // The fetches by the restore's time, and when the last one comes (none when negative).
        int fetchesAtFirst;
        int lastFetchAtMs;
        int restoredAtMs;
    };
    const std::vector<Case> cases{
        {"an application that asks once", QStringLiteral("Editor"), 1, -1, 710},
        {"Chromium, all three fetches before the restore's time", QStringLiteral("Chromium"), 3, -1, 710},
        {"Chromium, the page's fetches late", QStringLiteral("Chromium"), 1, 1400, 1410},
        {"Google Chrome, the page's last fetch late", QStringLiteral("Google-chrome"), 2, 900, 910},
        // Bounded, as for a target that never fetches.
        {"Chromium, the page never asks", QStringLiteral("chromium"), 1, -1, 2710},
    };
    for (const Case& c : cases) {
        EngineHarness h;
        h.engine->startEventTap();
        h.records({{"sig", "Best", false, {}}});
        h.userClipboard({kUserItem});
        h.pasteboard.fetches = c.fetchesAtFirst;
        h.tap.type(QStringLiteral("sig"), {true, c.windowClass, EngineHarness::kTargetWindow, false});
        QCoreApplication::sendPostedEvents();
        if (c.lastFetchAtMs >= 0) {
            h.scheduler.advance(std::chrono::milliseconds(c.lastFetchAtMs));
            h.pasteboard.fetches = 3;
        }
        h.scheduler.advance(std::chrono::milliseconds(c.restoredAtMs - 1) - h.scheduler.now());
        EXPECT_EQ(h.pasteboard.plainText(), QStringLiteral("Best")) << c.name << "\n" << h.log.join('\n').toStdString();
        EXPECT_TRUE(h.engine->isExpanding()) << c.name;
        h.scheduler.advance(1ms);
        EXPECT_EQ(h.pasteboard.contents, std::vector<PasteboardItem>{kUserItem}) << c.name << "\n" << h.log.join('\n').toStdString();
        EXPECT_FALSE(h.engine->isExpanding()) << c.name;
    }
}

TEST(TextExpansionPipeline, EraseSelectsEachCharacterOfSeveralCodePointsBeforeDeletingIt)
{
    const KeyPress del{KeyCode::Delete, 0};
    const KeyPress select{KeyCode::LeftArrow, KeyFlag::Shift};
    struct Case {
        const char* name;
        QString abbreviation;
        QStringList keys; // what each key typed
        std::vector<KeyPress> presses;
    };
    const std::vector<Case> cases{
        {"one code point each", "sig", {"s", "i", "g"}, {del, del, del}},
        {"precomposed \u00e9 is one code point", QStringLiteral("q\u00e9"), {"q", QStringLiteral("\u00e9")}, {del, del}},
        {"decomposed \u00e9 typed as two keys", QStringLiteral("q\u00e9"), {"q", "e", QStringLiteral("\u0301")}, {select, del, del}},
        {"emoji with skin tone", QStringLiteral("q\U0001F44D\U0001F3FD"), {"q", QStringLiteral("\U0001F44D"), QStringLiteral("\U0001F3FD")}, {select, del, del}},
        {"flag", QStringLiteral("q\U0001F1EB\U0001F1F7"), {"q", QStringLiteral("\U0001F1EB"), QStringLiteral("\U0001F1F7")}, {select, del, del}},
        {"zero-width joiner sequence in the middle", QStringLiteral("\U0001F469\u200D\U0001F4BBq"),
         {QStringLiteral("\U0001F469"), QStringLiteral("\u200D"), QStringLiteral("\U0001F4BB"), "q"}, {del, select, del}},
    };
    for (const Case& c : cases) {
        EngineHarness h;
        h.engine->startEventTap();
        h.records({{c.abbreviation, "BODY", false, {}}});
        h.tap.deliver({KeyCode::Other, 0, QStringLiteral("a")}, h.target());
        for (const QString& typed : c.keys)
            h.tap.deliver({KeyCode::Other, 0, typed}, h.target());
        QCoreApplication::sendPostedEvents();
        h.scheduler.advance(50ms);
        ASSERT_EQ(h.poster.batches.size(), 1u) << c.name;
        EXPECT_EQ(h.poster.batches[0], c.presses) << c.name << ": " << FakeKeyPoster::describe(h.poster.batches[0]).toStdString();
    }
}

TEST(TextExpansionPipeline, AWordProcessorThatMovesByCodePointGetsAKeyForEachCodePoint)
{
    // AbiWord's BackSpace takes one code point and its Shift+Left selects one, so a selection
    // first would leave a code point of the abbreviation behind; its Left steps over one too.
    const KeyPress del{KeyCode::Delete, 0};
    const KeyPress left{KeyCode::LeftArrow, 0};
    struct Case {
        const char* name;
        QString abbreviation;
        QStringList keys; // what each key typed
        QString body;
        std::vector<KeyPress> erase;
        std::vector<KeyPress> caret;
    };
    const std::vector<Case> cases{
        {"one code point each", "sig", {"s", "i", "g"}, "BODY", {del, del, del}, {}},
        {"decomposed \u00e9 before the last character", QStringLiteral(";\u00e9x"), {";", "e", QStringLiteral("\u0301"), "x"}, "BODY",
         {del, del, del, del}, {}},
        {"emoji with skin tone", QStringLiteral("q\U0001F44D\U0001F3FD"), {"q", QStringLiteral("\U0001F44D"), QStringLiteral("\U0001F3FD")},
         "BODY", {del, del, del}, {}},
        {"the caret back over a decomposed \u00e9", "sig", {"s", "i", "g"}, QStringLiteral("Hi{cursor}e\u0301"), {del, del, del},
         {left, left}},
    };
    for (const Case& c : cases) {
        EngineHarness h;
        h.engine->startEventTap();
        h.records({{c.abbreviation, c.body, false, {}}});
        const ActiveApplication abiword{true, QStringLiteral("AbiWord"), EngineHarness::kTargetWindow, false};
        for (const QString& typed : c.keys)
            h.tap.deliver({KeyCode::Other, 0, typed}, abiword);
        QCoreApplication::sendPostedEvents();
        h.scheduler.advance(2000ms);
        ASSERT_GE(h.poster.batches.size(), 2u) << c.name;
        EXPECT_EQ(h.poster.batches[0], c.erase) << c.name << ": " << FakeKeyPoster::describe(h.poster.batches[0]).toStdString();
        EXPECT_EQ(h.poster.batches[1], (std::vector<KeyPress>{{KeyCode::V, KeyFlag::Command}})) << c.name;
        const std::vector<KeyPress> caret = h.poster.batches.size() > 2 ? h.poster.batches[2] : std::vector<KeyPress>{};
        EXPECT_EQ(caret, c.caret) << c.name << ": " << FakeKeyPoster::describe(caret).toStdString();
    }
}

TEST(TextExpansionPipeline, ACopyMadeDuringTheExpansionIsNeverOverwritten)
{
    for (const bool targetFetches : {true, false}) {
        EngineHarness h;
        h.engine->startEventTap();
        h.records({{"sig", "Best", false, {}}});
        h.userClipboard({kUserItem});
        h.pasteboard.fetched = targetFetches;
        h.type(QStringLiteral("sig"));
        h.scheduler.advance(210ms); // the paste was 100 ms ago
        h.pasteboard.copyElsewhere(QStringLiteral("fresh copy"));
        // Nothing of ours is left to wait for: the expansion ends at the next look.
        h.scheduler.advance(550ms);
        EXPECT_FALSE(h.engine->isExpanding()) << targetFetches;
        h.scheduler.advance(3000ms);
        EXPECT_EQ(h.pasteboard.plainText(), QStringLiteral("fresh copy")) << targetFetches;
        EXPECT_FALSE(h.log.contains(QStringLiteral("710: pasteboard items 1"))) << targetFetches;
    }
}

TEST(TextExpansionPipeline, KeysTypedOnAreHeldUntilTheTargetHasTheBody)
{
    constexpr int kNever = -1;
    struct Case {
        const char* name;
        QString body;
        int fetchedAt;      // ms after the match; the paste is at 110
        int copiedElsewhereAt;
        int releasedAt;
        int caretMovedAt;   // the Left press for a {cursor}
    };
    const std::vector<Case> cases{
        {"fetched with the paste", "Best", 0, kNever, 110, kNever},
        {"a slow target: once it has fetched", "Best", 203, kNever, 205, kNever},
        // A busy machine may keep the target from asking for seconds; it pastes what it asked.
        {"a busy target: once it has fetched, however late", "Best", 1610, kNever, 1615, kNever},
        {"a target that never fetches: once the restore stops waiting for it", "Best", kNever, kNever, 2710, kNever},
        {"another owner took the clipboard: nothing more to wait for", "Best", kNever, 301, 305, kNever},
        {"{cursor}: after the caret has moved", QStringLiteral("Hi{cursor}!"), 0, kNever, 460, 460},
        // Moving the caret before the body is in would move it in the old text.
        {"{cursor} with a slow target: the caret waits for the fetch too", QStringLiteral("Hi{cursor}!"), 600, kNever, 605, 605},
        {"{cursor} with a target that never fetches", QStringLiteral("Hi{cursor}!"), kNever, kNever, 2710, 2710},
    };
    for (const Case& c : cases) {
        EngineHarness h;
        h.engine->startEventTap();
        h.records({{"sig", c.body, false, {}}});
        h.userClipboard({kUserItem});
        h.pasteboard.fetched = c.fetchedAt == 0;
        h.type(QStringLiteral("sig"));
        EXPECT_TRUE(h.tap.isHolding()) << c.name << ": held from the match";
        for (int t = 1; t <= 3000; ++t) {
            h.scheduler.advance(1ms);
            if (t == c.fetchedAt)
                h.pasteboard.fetched = true;
            if (t == c.copiedElsewhereAt)
                h.pasteboard.copyElsewhere(QStringLiteral("other"));
            if (!h.tap.isHolding()) {
                EXPECT_EQ(t, c.releasedAt) << c.name;
                break;
            }
        }
        EXPECT_FALSE(h.tap.isHolding()) << c.name;
        EXPECT_EQ(h.log.filter(QStringLiteral("keys released")).size(), 1) << c.name;
        const QStringList caret = h.log.filter(QStringLiteral("press 123"));
        if (c.caretMovedAt == kNever) {
            EXPECT_TRUE(caret.isEmpty()) << c.name;
        } else {
            EXPECT_EQ(caret, QStringList{QStringLiteral("%1: press 123").arg(c.caretMovedAt)}) << c.name;
            // The caret comes before the keys typed on.
            EXPECT_LT(h.log.indexOf(caret.value(0)), h.log.indexOf(QRegularExpression(QStringLiteral(".*keys released")))) << c.name;
        }
    }
}

TEST(TextExpansionPipeline, ReleasesOfHeldKeysKeepTheirOrderWhateverOurKeysAreReckonedToTake)
{
    EngineHarness h;
    h.engine->startEventTap();
    h.records({{"sig", QStringLiteral("Hi{cursor} there"), false, {}}});
    h.userClipboard({kUserItem});
    // The caret's Left presses at 460 ms are reckoned to take until 760 ms; by the restore at
    // 710 ms they are known to be out by 720 ms.
    h.poster.busy = [&] {
        const std::chrono::milliseconds now = h.scheduler.now();
        if (now < 460ms)
            return 0ms;
        return now < 700ms ? 760ms - now : std::max(720ms - now, 0ms);
    };
    h.type(QStringLiteral("sig"));
    h.tap.type(QStringLiteral(" "));
    h.tap.deliver({KeyCode::V, KeyFlag::Control, QStringLiteral("v")});
    h.scheduler.advance(2000ms);
    const qsizetype caret = h.log.indexOf(QStringLiteral("460: press 123x6"));
    const qsizetype restore = h.log.indexOf(QRegularExpression(QStringLiteral(".*: pasteboard items 1")));
    const QStringList releases = h.log.filter(QStringLiteral("keys released"));
    ASSERT_GE(caret, 0) << h.log.join('\n').toStdString();
    ASSERT_GE(restore, caret);
    EXPECT_EQ(releases, (QStringList{QStringLiteral("760: keys released before a shortcut"),
                                     QStringLiteral("760: keys released through a shortcut"), QStringLiteral("760: keys released")}))
        << h.log.join('\n').toStdString();
    EXPECT_FALSE(h.tap.isHolding());
}

TEST(TextExpansionPipeline, AShortcutTypedDuringTheExpansionWaitsForTheClipboardToComeBack)
{
    struct Case {
        const char* name;
        quint64 flags;
        bool waits;
    };
    const std::vector<Case> cases{
        {"Control", KeyFlag::Control, true},
        {"Alt", KeyFlag::Option, true},
        {"Super", KeyFlag::Command, true},
        {"Shift is no shortcut", KeyFlag::Shift, false},
    };
    for (const Case& c : cases) {
        EngineHarness h;
        h.engine->startEventTap();
        h.records({{"sig", "Best", false, {}}});
        h.userClipboard({kUserItem});
        h.pasteboard.fetched = true;
        h.type(QStringLiteral("sig"));
        h.tap.type(QStringLiteral(" "));
        h.tap.deliver({KeyCode::V, c.flags, QStringLiteral("v")});
        h.tap.type(QStringLiteral("x"));
        h.scheduler.advance(2000ms);
        const qsizetype paste = h.log.indexOf("110: press 9+0x100000");
        const qsizetype restore = h.log.indexOf(QRegularExpression(QStringLiteral(".*: pasteboard items 1")));
        const qsizetype before = h.log.indexOf(QRegularExpression(QStringLiteral(".*: keys released before a shortcut")));
        const qsizetype all = h.log.indexOf(QRegularExpression(QStringLiteral(".*: keys released$")));
        ASSERT_GE(paste, 0) << c.name;
        ASSERT_GE(restore, 0) << c.name << "\n" << h.log.join('\n').toStdString();
        ASSERT_GE(all, 0) << c.name;
        if (c.waits) {
            EXPECT_GT(before, paste) << c.name << ": the keys before it follow the body";
            EXPECT_LT(before, restore) << c.name;
            EXPECT_GT(all, restore) << c.name << ": the shortcut acts on the user's clipboard";
        } else {
            EXPECT_EQ(before, -1) << c.name;
            EXPECT_LT(all, restore) << c.name;
        }
        EXPECT_FALSE(h.tap.isHolding()) << c.name;
    }
}

TEST(TextExpansionPipeline, KeysTypedAfterTheUsersOwnPasteWaitForTheTargetToFetchIt)
{
    constexpr int kNever = -1;
    struct Case {
        const char* name;
        bool shortcut;
        int fetchedAt; // ms after the match; the clipboard is back at 710
        int endsAt;    // the keys after the paste let go, and the expansion over
    };
    const std::vector<Case> cases{
        {"fetched as it is back", true, 710, 710},
        // GTK reads on while it fetches: the keys after the paste would land before its text.
        {"a busy target: once it has fetched", true, 1234, 1235},
        // Not every shortcut pastes.
        {"never fetched: a second at most", true, kNever, 1710},
        {"no shortcut: nothing waits", false, kNever, 710},
    };
    for (const Case& c : cases) {
        EngineHarness h;
        h.engine->startEventTap();
        h.records({{"sig", "Best", false, {}}});
        h.userClipboard({kUserItem});
        h.pasteboard.fetched = true;
        const auto log = h.pasteboard.onEvent;
        h.pasteboard.onEvent = [&](const QString& line) {
            log(line);
            if (line.startsWith(QStringLiteral("pasteboard items")))
                h.pasteboard.fetched = c.fetchedAt == 710;
        };
        h.type(QStringLiteral("sig"));
        if (c.shortcut)
            h.tap.deliver({KeyCode::V, KeyFlag::Control, QStringLiteral("v")});
        h.tap.type(QStringLiteral("x"));
        h.scheduler.advance(100ms); // the erase, which begins the expansion, at 50
        int ended = kNever;
        for (int t = 101; t <= 3000 && ended == kNever; ++t) {
            h.scheduler.advance(1ms);
            if (t == c.fetchedAt)
                h.pasteboard.fetched = true;
            if (!h.engine->isExpanding())
                ended = t;
        }
        EXPECT_EQ(ended, c.endsAt) << c.name << "\n" << h.log.join('\n').toStdString();
        EXPECT_FALSE(h.tap.isHolding()) << c.name;
        if (c.shortcut) {
            EXPECT_EQ(h.log.filter(QStringLiteral("keys released")),
                      (QStringList{QStringLiteral("110: keys released before a shortcut"),
                                   QStringLiteral("710: keys released through a shortcut"),
                                   QStringLiteral("%1: keys released").arg(c.endsAt)}))
                << c.name << ": the paste goes out with the user's clipboard back, the rest once it is fetched";
        }
    }
}

TEST(TextExpansionPipeline, AShortcutHeldThroughTheRestoreWaitsForTheTargetToAskWhatTheClipboardOffersOrToAnswerAPing)
{
    constexpr int kNever = -1;
    struct Case {
        const char* name;
        int listedAt; // ms after the match; the clipboard is back at 710
        bool byTheTarget;
        int answeredAt; // the target's answer to the ping sent after the restore
        bool pingable;
        int releasedAt;
    };
    const std::vector<Case> cases{
        {"asked as it is back", 710, true, kNever, true, 710},
        // A terminal enables its paste by the formats on offer, and asks for them again after
        // every change of the owner: a busy one late, and before its answer to the ping.
        {"asked late, then answered", 843, true, 846, true, 845},
        // Most applications never ask before they paste: they answer the ping and no more.
        {"answered without asking", kNever, true, 717, true, 720},
        {"asked by another application only, then answered", 720, false, 731, true, 735},
        {"answered at once", kNever, true, 710, true, 710},
        // A hung target has it once the wait is over.
        {"neither asked nor answered: 300 ms at most", kNever, true, kNever, true, 1010},
        {"asked by another application only, never answered", 720, false, kNever, true, 1010},
        // Nothing can be known of one that takes no ping; it asks for the formats when it pastes.
        {"takes no ping", kNever, true, kNever, false, 710},
    };
    for (const Case& c : cases) {
        EngineHarness h;
        h.engine->startEventTap();
        h.records({{"sig", "Best", false, {}}});
        h.userClipboard({kUserItem});
        h.pasteboard.fetched = true;
        h.ping.pingable = c.pingable;
        const auto log = h.pasteboard.onEvent;
        h.pasteboard.onEvent = [&](const QString& line) {
            log(line);
            if (line.startsWith(QStringLiteral("pasteboard items")))
                h.pasteboard.listedBy = c.listedAt == 710 ? EngineHarness::kTargetWindow : 0;
        };
        h.ping.onEvent = [&](const QString& line) {
            h.log << QString::number(h.scheduler.now().count()) + QStringLiteral(": ") + line;
            h.ping.isAnswered = c.answeredAt == 710;
        };
        h.type(QStringLiteral("sig"));
        h.tap.deliver({KeyCode::V, KeyFlag::Control, QStringLiteral("v")});
        h.scheduler.advance(100ms);
        for (int t = 101; t <= 3000; ++t) {
            h.scheduler.advance(1ms);
            if (t == c.listedAt)
                h.pasteboard.listedBy = c.byTheTarget ? EngineHarness::kTargetWindow : EngineHarness::kTargetWindow + 1;
            if (t == c.answeredAt)
                h.ping.isAnswered = true;
        }
        EXPECT_EQ(h.log.filter(QStringLiteral("keys released through a shortcut")),
                  QStringList{QStringLiteral("%1: keys released through a shortcut").arg(c.releasedAt)})
            << c.name << "\n" << h.log.join('\n').toStdString();
        // Asked of the target, once its clipboard is back.
        EXPECT_EQ(h.log.filter(QStringLiteral("pinged")), QStringList{QStringLiteral("710: window 400007 pinged")}) << c.name;
        EXPECT_LT(h.log.indexOf(QRegularExpression(QStringLiteral(".*: pasteboard items 1"))),
                  h.log.indexOf(QRegularExpression(QStringLiteral(".*: window 400007 pinged"))))
            << c.name;
        EXPECT_FALSE(h.tap.isHolding()) << c.name;
    }
}

TEST(TextExpansionPipeline, NothingIsPingedWhenNoKeyIsHeldThroughTheRestore)
{
    EngineHarness h;
    h.engine->startEventTap();
    h.records({{"sig", "Best", false, {}}});
    h.userClipboard({kUserItem});
    h.type(QStringLiteral("sig"));
    h.scheduler.advance(2000ms);
    ASSERT_GE(h.log.indexOf(QRegularExpression(QStringLiteral(".*: pasteboard items 1"))), 0) << h.log.join('\n').toStdString();
    EXPECT_FALSE(h.ping.pinged.has_value());
    EXPECT_FALSE(h.engine->isExpanding());
}
