#include "Foundation/SnippetLimits.h"

#include <gtest/gtest.h>

#include <functional>

using namespace quillmark;

// Where a body that is too long is cut: within the bound in UTF-8 as it is stored and written,
// and never inside a character, a surrogate pair included.
TEST(SnippetLimits, ABodyIsCutWithinTheBoundBetweenCharacters)
{
    const qsizetype bound = SnippetLimits::kBodyBytes;
    const QString grin = QStringLiteral("\U0001F600"); // four bytes, two code units
    struct Case {
        const char* name;
        QString body;
        qsizetype utf8Size;
        std::function<bool(const QString&)> ends;
    };
    const std::vector<Case> cases{
        {"ASCII at the bound is kept", QString(bound, 'a'), bound, {}},
        {"one byte more", QString(bound + 1, 'a'), bound, {}},
        {"a pair across the bound", QStringLiteral("a") + grin.repeated(bound / 4), bound - 3,
         [&](const QString& kept) { return kept.endsWith(grin); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString kept = SnippetLimits::boundedBody(c.body);
        EXPECT_EQ(kept.toUtf8().size(), c.utf8Size);
        EXPECT_TRUE(c.body.startsWith(kept));
        if (c.ends) {
            EXPECT_TRUE(c.ends(kept));
        }
    }
}
