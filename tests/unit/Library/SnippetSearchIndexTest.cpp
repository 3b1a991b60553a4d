#include "Library/SnippetSearchIndex.h"

#include "Foundation/Clock.h"
#include "Library/SnippetSearch.h"
#include "Store/SnippetEntity.h"
#include "Store/ViewContext.h"
#include "support/QStringPrinter.h"

#include <gtest/gtest.h>

#include <functional>

namespace quillmark::test {
namespace {

using O = std::optional<QString>;

// Snippets of every kind the rule tells apart: capitals, letters whose lower case is longer or
// depends on the word (İ, Σ), Latin-1 letters, text beyond Latin-1, absent and empty fields.
struct Library {
    ViewContext context{SystemClock::shared()};
    std::vector<SnippetEntity*> list;

    SnippetEntity* add(O title, O abbreviation, O body)
    {
        SnippetEntity* s = context.insertSnippet();
        s->setTitle(std::move(title));
        s->setAbbreviation(std::move(abbreviation));
        s->setExpandedText(std::move(body));
        list.push_back(s);
        return s;
    }

    Library()
    {
        add(O("Monthly Report"), O(";mre"), O("Dear team,\nthe report for MARCH is attached."));
        add(O(QStringLiteral(u"İSTANBUL")), O(";ist"), O(QStringLiteral(u"Grüße aus der Straße")));
        add(O(QStringLiteral(u"ΣΟΦΙΑΣ")), O(), O(QStringLiteral(u"Привет, мир")));
        add(O(), O(";x"), O("Kind Regards, Ann"));
        add(O(""), O(""), O(""));
        add(O("Café Menu"), O(";cafe"), O(QStringLiteral(u"Crème brûlée \U0001F370 and CAFÉ")));
        add(O("Meeting notes"), O(";mtg"), O("Meeting at noon; bring the report"));
        // Where a short search text stands first is not where a longer one does: in the title
        // for "re", only in the body for "rep"; "eport" early in the body, "report" later.
        add(O("Re: notes"), O(";ren"), O("Deport the crates, then prepare the report"));
        for (int i = 0; i < 50; ++i)
            add(O(QStringLiteral("Snippet %1").arg(i)), O(QStringLiteral(";s%1").arg(i)), O(QStringLiteral("Body number %1 of the library").arg(i)));
    }
};

// What the rule keeps, snippet by snippet.
std::vector<SnippetEntity*> reference(const std::vector<SnippetEntity*>& list, const QString& searchText)
{
    if (SnippetSearch::keepsEverything(searchText))
        return list;
    const QString needle = SnippetSearch::lowercased(searchText);
    std::vector<SnippetEntity*> kept;
    for (SnippetEntity* s : list) {
        if (SnippetSearch::matches(needle, s->title(), s->abbreviation(), s->expandedText()))
            kept.push_back(s);
    }
    return kept;
}

// One step of a user at the search field, or a change to the library between two keystrokes.
struct Step {
    const char* what;
    std::function<QString(const QString& searchText)> search;
    std::function<void(Library&)> change{};
};

Step typed(const char* what, QString append)
{
    return {what, [append](const QString& text) { return text + append; }};
}

Step erased(const char* what)
{
    return {what, [](const QString& text) { return text.chopped(1); }};
}

Step changed(const char* what, std::function<void(Library&)> change)
{
    return {what, [](const QString& text) { return text; }, std::move(change)};
}

TEST(SnippetSearchIndex, KeystrokeByKeystrokeItFindsWhatTheRuleFinds)
{
    Library library;
    SnippetSearchIndex index;
    const std::vector<Step> steps{
        typed("a first letter", QStringLiteral("r")),
        typed("narrowing", QStringLiteral("e")),
        typed("narrowing further", QStringLiteral("p")),
        changed("a body that now holds the text, after the search began",
                [](Library& l) { l.list[20]->setExpandedText(QStringLiteral("the REPly")); }),
        typed("narrowing after the change", QStringLiteral("l")),
        erased("back"),
        erased("back again, to a text searched before"),
        changed("a title that loses the text", [](Library& l) { l.list[0]->setTitle(QStringLiteral("Monthly")); }),
        erased("back to one letter"),
        erased("empty"),
        typed("capitals find small letters", QStringLiteral("MARCH")),
        erased("m-a-r-c"),
        changed("the same text written anew", [](Library& l) { l.list[0]->setExpandedText(QString(*l.list[0]->expandedText())); }),
        typed("and on", QStringLiteral("h")),
        changed("a snippet gone from the list", [](Library& l) { l.list.erase(l.list.begin()); }),
        erased("after it went"),
        changed("the search cleared", [](Library&) {}),
        {"a text inside a word", [](const QString&) { return QStringLiteral("eport"); }},
        {"the word around it", [](const QString&) { return QStringLiteral("report"); }},
        {"further on in the word", [](const QString&) { return QStringLiteral("reports"); }},
        {"a dotted capital I searched for", [](const QString&) { return QStringLiteral(u"İst"); }},
        {"a small letter that a capital I lowers to", [](const QString&) { return QStringLiteral(u"i\u0307s"); }},
        {"a final sigma", [](const QString&) { return QStringLiteral(u"ς"); }},
        {"beyond Latin-1", [](const QString&) { return QStringLiteral(u"мир"); }},
        {"Latin-1 letters", [](const QString&) { return QStringLiteral(u"crème"); }},
        {"a Latin-1 search in a text beyond it", [](const QString&) { return QStringLiteral(u"é"); }},
        {"an emoji", [](const QString&) { return QStringLiteral(u"\U0001F370"); }},
        {"spaces only", [](const QString&) { return QStringLiteral("  "); }},
        {"a run of spaces found", [](const QString&) { return QStringLiteral(" "); }},
        changed("a snippet added", [](Library& l) { l.add(O("New one"), O(";new"), O("a fresh report")); }),
        {"found in the new one", [](const QString&) { return QStringLiteral("fresh"); }},
        {"found nowhere", [](const QString&) { return QStringLiteral("zzzq"); }},
    };
    QString searchText;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        if (step.change) {
            step.change(library);
            // As the window does on every change of the library.
            index.forgetResults();
        }
        searchText = step.search(searchText);
        EXPECT_EQ(index.filter(library.list, searchText), reference(library.list, searchText)) << searchText.toStdString();
    }
}

TEST(SnippetSearchIndex, FindsTheSameBeforeItsIdleWorkIsDoneAndAfter)
{
    Library library;
    for (int i = 0; i < 1000; ++i)
        library.add(O(QStringLiteral("More %1").arg(i)), O(), O(QStringLiteral("Report %1").arg(i)));
    SnippetSearchIndex partly;
    SnippetSearchIndex wholly;
    // An expired deadline still does a few.
    EXPECT_FALSE(partly.prepare(library.list, QDeadlineTimer(0)));
    EXPECT_TRUE(wholly.prepare(library.list, QDeadlineTimer::Forever));
    for (const QString& searchText : {QStringLiteral("report"), QStringLiteral("REP"), QStringLiteral(u"Straße"), QStringLiteral("1")}) {
        EXPECT_EQ(partly.filter(library.list, searchText), reference(library.list, searchText)) << searchText.toStdString();
        EXPECT_EQ(wholly.filter(library.list, searchText), reference(library.list, searchText)) << searchText.toStdString();
    }
    // A field changed after the idle work is lower-cased again when searched.
    library.list[3]->setExpandedText(QStringLiteral("Now it says MARCH"));
    wholly.forgetResults();
    EXPECT_EQ(wholly.filter(library.list, QStringLiteral("march")), reference(library.list, QStringLiteral("march")));
}

TEST(SnippetSearchIndex, KeepsTheListsOrder)
{
    Library library;
    SnippetSearchIndex index;
    std::vector<SnippetEntity*> reversed(library.list.rbegin(), library.list.rend());
    EXPECT_EQ(index.filter(library.list, QStringLiteral("snippet")), reference(library.list, QStringLiteral("snippet")));
    EXPECT_EQ(index.filter(reversed, QStringLiteral("snippet")), reference(reversed, QStringLiteral("snippet")));
    EXPECT_EQ(index.filter(reversed, QString()), reversed);
}

} // namespace
} // namespace quillmark::test
