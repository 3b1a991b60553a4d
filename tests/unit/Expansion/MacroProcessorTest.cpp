#include "Expansion/MacroProcessor.h"

#include "MacroTestEnvironment.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMap>

#include <gtest/gtest.h>

#include <thread>

using quillmark::FillInField;
using quillmark::FillInFields;
using quillmark::MacroProcessor;
using quillmark::test::MacroTestEnvironment;

namespace {

const QString family = QStringLiteral("👨‍👩‍👧‍👦"); // one character, eleven code units
const QString script = QStringLiteral("𝒜");          // one character, two code units

FillInFields fields(std::initializer_list<const char*> labels)
{
    FillInFields result;
    for (const char* label : labels)
        result.append(FillInField::withLabel(QString::fromUtf8(label)));
    return result;
}

MacroProcessor::SnippetLookup lookupOf(QMap<QString, QString> bodies, QStringList* asked = nullptr)
{
    return [bodies, asked](const QString& abbreviation) -> std::optional<QString> {
        if (asked)
            asked->append(abbreviation);
        if (!bodies.contains(abbreviation))
            return std::nullopt;
        return bodies.value(abbreviation);
    };
}

struct TextCase {
    const char* body;
    const char* expected;
};

} // namespace

TEST(MacroProcessor, ResolvesEachKeywordAndLeavesNonMacrosAlone)
{
    MacroTestEnvironment env;
    const std::vector<TextCase> cases{
        // Keywords are compared lower-cased.
        {"{date}", "March 5, 2026"},
        {"{Date}", "March 5, 2026"},
        {"{DATE}", "March 5, 2026"},
        {"{time}", "2:07 PM"},
        {"{TiMe:HH:mm}", "14:07"},
        // The argument is the pattern, as written: never trimmed, empty is not absent.
        {"{date:yyyy}", "2026"},
        {"{date: yyyy}", " 2026"},
        {"{date:}", ""},
        {"{time:}", ""},
        {"{date:EEEE 'the' d}", "Thursday the 5"},
        {"{date:yyyy\n}", "2026\n"},
        // Re-emitted: lower-cased keyword, argument kept.
        {"{foo}", "{foo}"},
        {"{Foo:Bar}", "{foo:Bar}"},
        {"{X:}", "{x:}"},
        {"{ai:Summarise}", "{ai:Summarise}"},
        {"{AI: Tell {me}", "{ai: Tell {me}"},
        {"{Ai}", "{ai}"},
        // Not macros at all.
        {"{ date }", "{ date }"},
        {"{date2}", "{date2}"},
        {"{}", "{}"},
        {"{:x}", "{:x}"},
        {"{dat\u00e9}", "{dat\u00e9}"},
        {"{date", "{date"},
        // The argument runs to the first closing brace, so the second one is plain text.
        {"{date:yyyy}}", "2026}"},
        {"{{date:yyyy}", "{2026"},
        {"{snippet:sig}", ""}, // no lookup given
        {"x\u00e9{date:yyyy}" "\U0001D49C", "x\u00e92026\U0001D49C"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        const auto result = MacroProcessor::process(QString::fromUtf8(c.body), std::nullopt, {}, {}, env);
        EXPECT_EQ(result.text, QString::fromUtf8(c.expected));
        EXPECT_EQ(result.cursorOffset, 0);
        EXPECT_TRUE(result.missingFields.isEmpty());
    }
}

TEST(MacroProcessor, FindsMacrosWithUtf16PositionsAndAbsentOrEmptyArguments)
{
    const QString text = script + QStringLiteral("{Date}") + family + QStringLiteral("{fill:}{x:a{b}{ai}");
    const auto found = MacroProcessor::macros(text);
    ASSERT_EQ(found.size(), 4u);
    EXPECT_EQ(found[0], (MacroProcessor::Macro{2, 6, QStringLiteral("date"), std::nullopt}));
    EXPECT_EQ(found[1], (MacroProcessor::Macro{8 + 11, 7, QStringLiteral("fill"), QString()}));
    EXPECT_EQ(found[2], (MacroProcessor::Macro{26, 7, QStringLiteral("x"), QStringLiteral("a{b")}));
    EXPECT_EQ(found[3], (MacroProcessor::Macro{33, 4, QStringLiteral("ai"), std::nullopt}));
    EXPECT_TRUE(MacroProcessor::macros(QString()).empty());
}

TEST(MacroProcessor, DatesFollowTheGivenLocaleCalendarAndTimeZone)
{
    struct Case {
        const char* locale;
        const char* zone;
        QDateTime moment;
        const char* date; // default pattern
        const char* time; // default pattern
    };
    const QDateTime lateUtc(QDate(2026, 3, 5), QTime(2, 0), QTimeZone::utc());
    const std::vector<Case> cases{
        {"en_US", "UTC", quillmark::test::macroMoment(), "March 5, 2026", "2:07 PM"},
        // Two in the morning in UTC is still the evening before in New York.
        {"en_US", "America/New_York", lateUtc, "March 4, 2026", "9:00 PM"},
        {"de_DE", "Europe/Berlin", quillmark::test::macroMoment(), "März 5, 2026", "3:07 PM"},
        {"th_TH@calendar=buddhist", "UTC", quillmark::test::macroMoment(), "มีนาคม 5, 2569", "2:07 PM"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.locale);
        MacroTestEnvironment env(QString::fromUtf8(c.locale), QString::fromUtf8(c.zone));
        env.clock->set(c.moment);
        EXPECT_EQ(MacroProcessor::formatDate(std::nullopt, env), QString::fromUtf8(c.date));
        EXPECT_EQ(MacroProcessor::process(QStringLiteral("{date}"), std::nullopt, {}, {}, env).text, QString::fromUtf8(c.date));
        // The AM/PM marker depends on the locale; the hours and minutes do not.
        EXPECT_TRUE(MacroProcessor::formatTime(std::nullopt, env).startsWith(QString::fromUtf8(c.time).section(QLatin1Char(' '), 0, 0)));
    }
    MacroTestEnvironment us;
    EXPECT_EQ(MacroProcessor::formatTime(std::nullopt, us), QStringLiteral("2:07 PM"));
    EXPECT_EQ(MacroProcessor::formatTime(QStringLiteral("HH:mm:ss"), us), QStringLiteral("14:07:09"));
    // Each macro reads the clock when it is formatted.
    us.clock->advance(60 * 1000);
    EXPECT_EQ(MacroProcessor::formatTime(std::nullopt, us), QStringLiteral("2:08 PM"));
}

TEST(MacroProcessor, OddDatePatternsNeverBreakTheBody)
{
    MacroTestEnvironment env;
    for (const char* pattern : {"'", "yyyy'", "jjj", "\\", "{", "''", "GGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGGG"}) {
        SCOPED_TRACE(pattern);
        const QString body = QStringLiteral("<{date:%1}>").arg(QString::fromUtf8(pattern));
        const auto result = MacroProcessor::process(body, std::nullopt, {}, {}, env);
        EXPECT_TRUE(result.text.startsWith(QLatin1Char('<'))) << result.text.toStdString();
        EXPECT_TRUE(result.text.endsWith(QLatin1Char('>'))) << result.text.toStdString();
    }
    EXPECT_EQ(MacroProcessor::formatDate(QStringLiteral("''"), env), QStringLiteral("'"));
}

TEST(MacroProcessor, UserLocaleComesFromTheTimeLocaleVariables)
{
    const QByteArray savedAll = qgetenv("LC_ALL");
    const QByteArray savedTime = qgetenv("LC_TIME");
    MacroTestEnvironment env(QString(), QStringLiteral("UTC"));
    struct Case {
        const char* all;
        const char* time;
        const char* expected;
    };
    const std::vector<Case> cases{
        {"", "de_DE.UTF-8", "März"},
        {"", "fr_FR.UTF-8@euro", "mars"},
        {"de_AT", "fr_FR", "März"}, // LC_ALL overrides the category
        {"C.UTF-8", "de_DE", "March"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.time);
        qputenv("LC_ALL", c.all);
        qputenv("LC_TIME", c.time);
        EXPECT_EQ(MacroProcessor::formatDate(QStringLiteral("MMMM"), env), QString::fromUtf8(c.expected));
    }
    qputenv("LC_ALL", savedAll);
    qputenv("LC_TIME", savedTime);
}

TEST(MacroProcessor, SystemTimeZoneIsReadAgainForEveryMacro)
{
    const QByteArray saved = qgetenv("TZ");
    const bool wasSet = qEnvironmentVariableIsSet("TZ");
    MacroTestEnvironment env(QStringLiteral("en_US"), QString());
    qputenv("TZ", "Asia/Tokyo");
    EXPECT_EQ(MacroProcessor::formatTime(QStringLiteral("HH:mm"), env), QStringLiteral("23:07"));
    qputenv("TZ", "America/New_York");
    EXPECT_EQ(MacroProcessor::formatTime(QStringLiteral("HH:mm"), env), QStringLiteral("09:07"));
    if (wasSet)
        qputenv("TZ", saved);
    else
        qunsetenv("TZ");
}

TEST(MacroProcessor, ClipboardPrefersTheCallersTextThenThePasteboard)
{
    MacroTestEnvironment env;
    const QString body = QStringLiteral("[{clipboard}|{Clipboard:ignored}]");
    *env.pasteboard = QStringLiteral("board");
    EXPECT_EQ(MacroProcessor::process(body, QStringLiteral("given"), {}, {}, env).text, QStringLiteral("[given|given]"));
    // An empty text handed in is still handed in.
    EXPECT_EQ(MacroProcessor::process(body, QString(), {}, {}, env).text, QStringLiteral("[|]"));
    EXPECT_EQ(MacroProcessor::process(body, std::nullopt, {}, {}, env).text, QStringLiteral("[board|board]"));
    *env.pasteboard = std::nullopt;
    EXPECT_EQ(MacroProcessor::process(body, std::nullopt, {}, {}, env).text, QStringLiteral("[|]"));
    env.environment.pasteboardText = nullptr;
    EXPECT_EQ(MacroProcessor::process(body, std::nullopt, {}, {}, env).text, QStringLiteral("[|]"));
}

TEST(MacroProcessor, CursorOffsetCountsCharactersAfterTheLastCursor)
{
    MacroTestEnvironment env;
    struct Case {
        QString body;
        QString text;
        int offset;
    };
    const std::vector<Case> cases{
        {QStringLiteral("ab{cursor}cd{cursor}ef"), QStringLiteral("abcdef"), 2},
        {QStringLiteral("{cursor}abc"), QStringLiteral("abc"), 3},
        {QStringLiteral("abc{cursor}"), QStringLiteral("abc"), 0},
        {QStringLiteral("abc"), QStringLiteral("abc"), 0},
        // Any case, any argument.
        {QStringLiteral("a{CURSOR:here}b"), QStringLiteral("ab"), 1},
        // Characters, not code units: the family and the script letter are one each.
        {QStringLiteral("a{cursor}") + family + script + QStringLiteral("e\u0301"), QStringLiteral("a") + family + script + QStringLiteral("e\u0301"), 3},
        // What the macros after the caret resolve to is counted.
        {QStringLiteral("Dear {cursor}, {date:yyyy}"), QStringLiteral("Dear , 2026"), 6},
        {QStringLiteral("{cursor}\r\n"), QStringLiteral("\r\n"), 1},
        // A combining mark right after the caret joins the letter before it.
        {QStringLiteral("e{cursor}\u0301x"), QStringLiteral("e\u0301x"), 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body.toStdString());
        const auto result = MacroProcessor::process(c.body, std::nullopt, {}, {}, env);
        EXPECT_EQ(result.text, c.text);
        EXPECT_EQ(result.cursorOffset, c.offset);
    }
}

TEST(MacroProcessor, MissingFillValuesLeaveTheBodyUntouched)
{
    MacroTestEnvironment env;
    const QString body = QStringLiteral("Hi {fill:Name}{cursor}, {date:yyyy} {fill:Town}, {fill:Name}");
    struct Case {
        MacroProcessor::FillValues values;
        FillInFields missing;
    };
    const std::vector<Case> cases{
        {{}, fields({"Name", "Town"})},
        {{{QStringLiteral("Town"), QStringLiteral("Oslo")}}, fields({"Name"})},
        // Labels are exact: another case or a space is another field.
        {{{QStringLiteral("name"), QStringLiteral("x")}, {QStringLiteral("Town "), QStringLiteral("y")}}, fields({"Name", "Town"})},
    };
    for (const auto& c : cases) {
        const auto result = MacroProcessor::process(body, QStringLiteral("clip"), c.values, {}, env);
        EXPECT_EQ(result.text, body);
        EXPECT_EQ(result.cursorOffset, 0);
        EXPECT_EQ(result.missingFields, c.missing);
    }

    const auto filled = MacroProcessor::process(
        body, std::nullopt, {{QStringLiteral("Name"), QStringLiteral("Ada")}, {QStringLiteral("Town"), QString()}}, {}, env);
    EXPECT_EQ(filled.text, QStringLiteral("Hi Ada, 2026 , Ada"));
    EXPECT_EQ(filled.cursorOffset, 12);
    EXPECT_TRUE(filled.missingFields.isEmpty());

    // {fill} is the field named Value.
    const auto value = MacroProcessor::process(QStringLiteral("{fill}/{fill:Value}"), std::nullopt,
                                               {{QStringLiteral("Value"), QStringLiteral("v")}}, {}, env);
    EXPECT_EQ(value.text, QStringLiteral("v/v"));
}

TEST(MacroProcessor, ExtractsDistinctFillLabelsInOrder)
{
    struct Case {
        const char* body;
        FillInFields expected;
    };
    const std::vector<Case> cases{
        {"no macros", {}},
        {"{fill:B} {fill:A} {FILL:B}", fields({"B", "A"})},
        {"{fill} {fill:Value}", fields({"Value"})},
        {"{fill:name} {fill:Name} {fill: Name}", fields({"name", "Name", " Name"})},
        {"{fill:} {fill}", fields({"", "Value"})},
        {"{fill:two\nlines}", fields({"two\nlines"})},
        // Inside another macro's argument a fill is not a macro of its own.
        {"Tell {ai: a joke about {fill:Topic}} now", {}},
        {"{fills:x} {fil:y}", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        const FillInFields found = MacroProcessor::extractFillInFields(QString::fromUtf8(c.body));
        EXPECT_EQ(found, c.expected);
        for (const auto& field : found)
            EXPECT_EQ(field.id, field.label);
    }
}

TEST(MacroProcessor, NestedSnippetsResolveOneLevel)
{
    MacroTestEnvironment env;
    *env.pasteboard = QStringLiteral("board");
    const auto lookup = lookupOf({
        {QStringLiteral("sig"), QStringLiteral("Best, {fill:Who}")},
        {QStringLiteral("hi"), QStringLiteral("Hi {snippet:other}")},
        {QStringLiteral("other"), QStringLiteral("never shown")},
        {QStringLiteral("caret"), QStringLiteral("a{cursor}b")},
        {QStringLiteral("stamp"), QStringLiteral("{DATE:yyyy} {clipboard} {foo}")},
        {QStringLiteral(" spaced "), QStringLiteral("S")},
    });
    struct Case {
        const char* body;
        std::optional<QString> clipboard;
        const char* text;
        int offset;
    };
    const std::vector<Case> cases{
        // A nested fill is never asked for: the nested body comes back with its macros as written.
        {"{snippet:sig}", std::nullopt, "Best, {fill:Who}", 0},
        {"{snippet:hi}", std::nullopt, "Hi ", 0},
        // A nested caret is dropped and does not move the outer one.
        {"x{snippet:caret}{cursor}yz", std::nullopt, "xabyz", 2},
        {"x{snippet:caret}y", std::nullopt, "xaby", 0},
        {"{snippet:stamp}", QStringLiteral("given"), "2026 given {foo}", 0},
        {"{snippet:stamp}", std::nullopt, "2026 board {foo}", 0},
        {"[{snippet:missing}]", std::nullopt, "[]", 0},
        {"[{snippet}]", std::nullopt, "[]", 0},
        {"[{snippet: spaced }]", std::nullopt, "[S]", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        const auto result = MacroProcessor::process(QString::fromUtf8(c.body), c.clipboard, {}, lookup, env);
        EXPECT_EQ(result.text, QString::fromUtf8(c.text));
        EXPECT_EQ(result.cursorOffset, c.offset);
    }

    // The outer values are not handed down.
    const auto outer = MacroProcessor::process(QStringLiteral("{fill:Who}: {snippet:sig}"), std::nullopt,
                                               {{QStringLiteral("Who"), QStringLiteral("Ada")}}, lookup, env);
    EXPECT_EQ(outer.text, QStringLiteral("Ada: Best, {fill:Who}"));

    // Without an argument the lookup is not asked at all.
    QStringList asked;
    MacroProcessor::process(QStringLiteral("{snippet}{snippet:}{snippet:sig}"), std::nullopt, {},
                            lookupOf({}, &asked), env);
    EXPECT_EQ(asked, (QStringList{QString(), QStringLiteral("sig")}));
}

TEST(MacroProcessor, FindsTheFirstBalancedAIMacro)
{
    struct Case {
        QString text;
        std::optional<MacroProcessor::Range> range;
        std::optional<QString> prompt;
    };
    const QString tell = QStringLiteral("Tell {ai: a joke about {fill:Topic}} now");
    const std::vector<Case> cases{
        {tell, MacroProcessor::Range{5, 31}, QStringLiteral(" a joke about {fill:Topic}")},
        {QStringLiteral("{ai}"), std::nullopt, std::nullopt},
        {QStringLiteral("{AI:x}"), MacroProcessor::Range{0, 6}, QStringLiteral("x")},
        {QStringLiteral("x{aI:y}z"), MacroProcessor::Range{1, 6}, QStringLiteral("y")},
        {QStringLiteral("{ai:}"), MacroProcessor::Range{0, 5}, QString()},
        {QStringLiteral("{ai:"), std::nullopt, std::nullopt},
        {QStringLiteral("{ai"), std::nullopt, std::nullopt},
        {QString(), std::nullopt, std::nullopt},
        {QStringLiteral("{ai:x {y}"), std::nullopt, std::nullopt},
        // Only the first {ai: is examined, even when a good one follows.
        {QStringLiteral("{ai:x {y} then {ai:ok}"), std::nullopt, std::nullopt},
        {QStringLiteral("{ai :x} {ai:ok}"), MacroProcessor::Range{8, 7}, QStringLiteral("ok")},
        {QStringLiteral("{{ai:a}}"), MacroProcessor::Range{1, 6}, QStringLiteral("a")},
        {QStringLiteral("{ai:a}b}"), MacroProcessor::Range{0, 6}, QStringLiteral("a")},
        {QStringLiteral("{ai:line\n{x}\n}"), MacroProcessor::Range{0, 14}, QStringLiteral("line\n{x}\n")},
        // Ranges are code units: the script letter and the emoji are two each.
        {script + QStringLiteral("{ai:😀}") + script, MacroProcessor::Range{2, 7}, QStringLiteral("😀")},
        // Only ASCII letters fold: a fullwidth A is not an a.
        {QStringLiteral("{\uFF21i:x}"), std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(MacroProcessor::findAIMacroRange(c.text), c.range);
        EXPECT_EQ(MacroProcessor::extractAIPrompt(c.text), c.prompt);
    }
}

TEST(MacroProcessor, PreviewShowsMarkersForWhatOnlyExpansionKnows)
{
    MacroTestEnvironment env;
    *env.pasteboard = QStringLiteral("board");
    const QString forty = QStringLiteral("abcdefghijklmnopqrstuvwxyz0123456789ABCD");
    QString familyPrompt;
    for (int i = 0; i < 31; ++i)
        familyPrompt += family;
    struct Case {
        QString body;
        QString expected;
    };
    const std::vector<Case> cases{
        {QStringLiteral("Tell {ai: a joke about {fill:Topic}} now"), QStringLiteral("Tell [AI: a joke about {fill:Topic…]} now")},
        {QStringLiteral("{ai:") + forty + QStringLiteral("}"), QStringLiteral("[AI: ") + forty.left(30) + QStringLiteral("…]")},
        {QStringLiteral("{AI:Hi}"), QStringLiteral("[AI: Hi…]")},
        {QStringLiteral("{ai: \t Hi \t}"), QStringLiteral("[AI: Hi…]")},
        {QStringLiteral("{ai:\nHi}"), QStringLiteral("[AI: \nHi…]")}, // line breaks are not trimmed
        {QStringLiteral("{ai}"), QStringLiteral("[AI]")},
        {QStringLiteral("{ai:}"), QStringLiteral("[AI]")},
        {QStringLiteral("{ai: \t }"), QStringLiteral("[AI]")},
        // Thirty characters, not code units.
        {QStringLiteral("{ai:") + familyPrompt + QStringLiteral("}"), QStringLiteral("[AI: ") + familyPrompt.left(30 * family.size()) + QStringLiteral("…]")},
        {QStringLiteral("{fill}"), QStringLiteral("[Value]")},
        {QStringLiteral("{Fill: Name }"), QStringLiteral("[ Name ]")},
        {QStringLiteral("{fill:}"), QStringLiteral("[]")},
        {QStringLiteral("a{cursor}b"), QStringLiteral("a\u2502b")},
        {QStringLiteral("[{snippet:sig}{snippet}]"), QStringLiteral("[]")},
        {QStringLiteral("{date} {time} {date:}"), QStringLiteral("March 5, 2026 2:07 PM ")},
        {QStringLiteral("{clipboard}"), QStringLiteral("board")},
        {QStringLiteral("{Foo:Bar} { date } {}"), QStringLiteral("{foo:Bar} { date } {}")},
        {script + QStringLiteral("{cursor}") + script, script + QStringLiteral("\u2502") + script},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body.toStdString());
        EXPECT_EQ(MacroProcessor::preview(c.body, env), c.expected);
    }
    *env.pasteboard = std::nullopt;
    EXPECT_EQ(MacroProcessor::preview(QStringLiteral("<{clipboard}>"), env), QStringLiteral("<>"));
}

TEST(MacroProcessor, PresetsComeInOrderWithTheirLabels)
{
    MacroTestEnvironment env;
    const QList<MacroProcessor::DateFormatPreset> dates{
        {QStringLiteral("March 5, 2026"), QStringLiteral("MMMM d, yyyy")},
        {QStringLiteral("03/05/2026"), QStringLiteral("MM/dd/yyyy")},
        {QStringLiteral("2026-03-05"), QStringLiteral("yyyy-MM-dd")},
        {QStringLiteral("Thursday, March 5"), QStringLiteral("EEEE, MMMM d")},
        {QStringLiteral("March 2026"), QStringLiteral("MMMM yyyy")},
        {QStringLiteral("5 Mar 2026"), QStringLiteral("d MMM yyyy")},
    };
    const QList<MacroProcessor::TimeFormatPreset> times{
        {QStringLiteral("2:07 PM"), QStringLiteral("h:mm a")},
        {QStringLiteral("14:07"), QStringLiteral("HH:mm")},
        {QStringLiteral("2:07:09 PM"), QStringLiteral("h:mm:ss a")},
    };
    EXPECT_EQ(MacroProcessor::datePresets(env), dates);
    EXPECT_EQ(MacroProcessor::timePresets(env), times);

    // Labels are made anew on every call, from the moment of that call.
    env.clock->set(QDateTime(QDate(2027, 1, 2), QTime(8, 5, 0), QTimeZone::utc()));
    EXPECT_EQ(MacroProcessor::datePresets(env).at(3).label, QStringLiteral("Saturday, January 2"));
    EXPECT_EQ(MacroProcessor::timePresets(env).at(1).label, QStringLiteral("08:05"));

    MacroTestEnvironment german(QStringLiteral("de_DE"), QStringLiteral("UTC"));
    EXPECT_EQ(MacroProcessor::datePresets(german).at(3).label, QStringLiteral("Donnerstag, März 5"));
}

TEST(MacroProcessor, SystemPasteboardReadsTheDesktopClipboardOnTheGuiThreadOnly)
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->setText(QStringLiteral("from the desktop"));
    EXPECT_EQ(quillmark::systemPasteboardText(), QStringLiteral("from the desktop"));

    std::optional<QString> elsewhere = QStringLiteral("unset");
    std::thread([&] { elsewhere = quillmark::systemPasteboardText(); }).join();
    EXPECT_EQ(elsewhere, std::nullopt);

    clipboard->clear();
    EXPECT_EQ(quillmark::systemPasteboardText(), std::nullopt);

    // Production wiring reads the same clipboard.
    clipboard->setText(QStringLiteral("wired"));
    EXPECT_EQ(MacroProcessor::preview(QStringLiteral("{clipboard}"), MacroProcessor::Environment::system()),
              QStringLiteral("wired"));
    clipboard->clear();
}
