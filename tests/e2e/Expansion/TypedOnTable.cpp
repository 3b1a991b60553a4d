#include "TypedOnTable.h"

#include "RealEngine.h"

#include "support/Typist.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace quillmark::e2e {

namespace {

// A body of `length` characters of plain words; with `cursorBefore`, a {cursor} that many
// characters before its end.
QString body(int length, int cursorBefore = -1)
{
    static const QString words = QStringLiteral("Kind regards from the north shore, where the ferries run late. ");
    QString text;
    while (text.size() < length)
        text += words;
    text.truncate(length);
    if (text.endsWith(QLatin1Char(' ')))
        text.back() = QLatin1Char('.');
    if (cursorBefore >= 0)
        text.insert(text.size() - cursorBefore, QStringLiteral("{cursor}"));
    return text;
}

// A target's text for a failure's message: its end, where the keys typed on go, with line breaks
// and tabs shown, and its length.
std::string told(const QString& text)
{
    QString end = text.right(40);
    end.replace(QLatin1Char('\n'), QStringLiteral("\\n")).replace(QLatin1Char('\t'), QStringLiteral("\\t"));
    return (text.size() > 40 ? "\"…" : "\"") + end.toStdString() + "\" (" + std::to_string(text.size()) + " characters)";
}

struct TypedOn {
    const char* name;
    QStringList keys;
    bool cursor;
    // The target's text given the body as pasted (without {cursor}).
    std::function<QString(const QString&)> expected;
};

const std::vector<TypedOn>& typedOn()
{
    static const std::vector<TypedOn> list{
        {"text", {"space", "m", "o", "r", "e"}, false, [](const QString& b) { return b + QStringLiteral(" more"); }},
        {"Return then text", {"Return", "n", "e", "x", "t"}, false, [](const QString& b) { return b + QStringLiteral("\nnext"); }},
        {"BackSpace", {"BackSpace", "x"}, false, [](const QString& b) { return b.chopped(1) + QStringLiteral("x"); }},
        {"an arrow key", {"Left", "x"}, false, [](const QString& b) { return b.chopped(1) + QStringLiteral("x") + b.right(1); }},
        {"a capital and Tab", {"shift+m", "Tab", "x"}, false, [](const QString& b) { return b + QStringLiteral("M\tx"); }},
        // Select all, then type over it: only after the body does that leave a lone x.
        {"a shortcut", {"ctrl+a", "x"}, false, [](const QString&) { return QStringLiteral("x"); }},
        {"text at the {cursor}", {"space", "m", "o", "r", "e"}, true,
         [](const QString& b) { return b.chopped(5) + QStringLiteral(" more") + b.right(5); }},
    };
    return list;
}

} // namespace

void expectTypedOnKeysAfterTheBody(TargetWindow::Kind kind)
{
    TargetWindow target(kind);
    ASSERT_TRUE(target.start());
    const std::vector<int> lengths{10, 100, 1000};
    std::vector<SnippetRecord> records;
    // One abbreviation per body, all typed as three letters.
    QStringList abbreviations;
    for (int length : lengths) {
        for (bool cursor : {false, true}) {
            const QString abbreviation = QStringLiteral("q%1%2").arg(QChar(static_cast<char16_t>(u'a' + abbreviations.size() / 2))).arg(cursor ? 'c' : 'p');
            abbreviations << abbreviation;
            records.push_back({abbreviation, body(length, cursor ? 5 : -1), false, {}});
        }
    }
    RealEngine real(std::move(records));
    Typist& typist = Typist::shared();
    const std::vector<int> paces{12, 30, 50, 80, 120, 200};
    int endedBySlips = 0;
    for (int pace : paces) {
        for (std::size_t b = 0; b < lengths.size(); ++b) {
            for (const TypedOn& on : typedOn()) {
                const QString abbreviation = abbreviations[static_cast<int>(b * 2 + (on.cursor ? 1 : 0))];
                const QString pasted = body(lengths[b], on.cursor ? 5 : -1).remove(QStringLiteral("{cursor}"));
                const QString expected = on.expected(pasted);
                const std::string name = std::string(on.name) + ", body of " + std::to_string(lengths[b]) + ", "
                    + std::to_string(pace) + " ms apart";
                // The case before is done with: its expansion has ended, and it left what it expected.
                ASSERT_TRUE(pressKeys({QStringLiteral("ctrl+a"), QStringLiteral("BackSpace")})) << name;
                ASSERT_TRUE(target.waitForText(QString())) << name << ": the clear before it left " << told(target.text());
                QStringList keys;
                for (QChar c : abbreviation)
                    keys << QString(c);
                keys << on.keys;
                const int slipsBefore = real.slips.endedBySlips();
                ASSERT_TRUE(typist.waitFor(typist.keys(keys, pace))) << name << ": the typist did not answer";
                // A key other than text that reached the target before the keyboards were held (the
                // tap read the abbreviation late) ends the expansion: then the target has just what
                // the keys typed, in order.
                const auto landed = [&] {
                    if (real.slips.endedBySlips() == slipsBefore)
                        return target.text() == expected;
                    const QString typedAlone = on.cursor ? abbreviation + QStringLiteral(" more") : on.expected(abbreviation);
                    return target.text() == typedAlone;
                };
                EXPECT_TRUE(eventually(landed) && real.idle())
                    << name << ": got " << told(target.text()) << " (" << expected.size() << " expected"
                    << (real.slips.endedBySlips() > slipsBefore ? ", or the keys as typed: a key slipped past the hold" : "") << ")";
                if (real.slips.endedBySlips() > slipsBefore)
                    ++endedBySlips;
            }
        }
    }
    if (endedBySlips > 0)
        std::fprintf(stderr, "%d of %zu cases ended at their hold: a key slipped past it\n", endedBySlips,
                    paces.size() * lengths.size() * typedOn().size());
}

} // namespace quillmark::e2e
