#include "Library/SnippetSearch.h"

#include <gtest/gtest.h>

using namespace quillmark;

TEST(SnippetSearch, matchRule)
{
    using O = std::optional<QString>;
    struct Case {
        const char* name;
        QString search;
        O title, abbreviation, text;
        bool matches;
    };
    const Case cases[] = {
        {"capitals find small letters", "SIG", O("Signature"), O(), O(), true},
        {"small letters find capitals", "addr", O(), O(";ADDR"), O(), true},
        {"body is searched", "regards", O("Mail"), O(";m"), O("Kind Regards,\nAnn"), true},
        {"spaces are a search of their own", "  ", O("a  b"), O(), O(), true},
        {"spaces are not trimmed away", "  ", O("a b"), O(";ab"), O("one two"), false},
        {"absent fields never match", "x", O(), O(), O(), false},
        {"empty fields never match a non-empty needle", "x", O(""), O(""), O(""), false},
        {"full lower-casing: dotted capital I", QString::fromUtf8("İst"), O(QString::fromUtf8("İSTANBUL")), O(), O(), true},
        {"sharp s stays itself", QString::fromUtf8("straße"), O(QString::fromUtf8("STRAßE")), O(), O(), true},
        {"no match anywhere", "zzz", O("Title"), O(";t"), O("text"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(SnippetSearch::keepsEverything(c.search));
        EXPECT_EQ(SnippetSearch::matches(SnippetSearch::lowercased(c.search), c.title, c.abbreviation, c.text), c.matches);
    }
    EXPECT_TRUE(SnippetSearch::keepsEverything(QString()));
}
