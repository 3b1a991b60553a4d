#include "App/SoftwareVersion.h"

#include <gtest/gtest.h>

using namespace quillmark;

namespace {

SoftwareVersion version(const char* text)
{
    const auto parsed = SoftwareVersion::parse(QString::fromUtf8(text));
    EXPECT_TRUE(parsed) << text;
    return parsed.value_or(*SoftwareVersion::parse(QStringLiteral("0")));
}

} // namespace

TEST(SoftwareVersion, ComparesComponentsAsNumbers)
{
    struct Case {
        const char* older;
        const char* newer;
    };
    const std::vector<Case> cases = {
        {"1.9", "1.10"},
        {"1.2.9", "1.10.0"},
        {"1.0.0", "1.0.1"},
        {"1.3.0b23", "1.3.0"},   // a pre-release comes before its release
        {"1.3.0b9", "1.3.0b23"}, // and its number counts as a number
        {"1.2.9", "1.3.0b1"},    // but after the release before it
        {"2.0-alpha.3", "2.0-beta.1"},
        {"2.0b5", "2.0rc1"},
        {"9", "10"},
        {"1.0.0", "v1.0.1"},
        {"99999999.9", "100000000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.older) + " < " + c.newer);
        EXPECT_LT(version(c.older), version(c.newer));
        EXPECT_GT(version(c.newer), version(c.older));
    }
}

TEST(SoftwareVersion, MissingComponentsCountAsZero)
{
    for (const auto& [a, b] : std::vector<std::pair<const char*, const char*>>{
             {"1.2", "1.2.0"}, {"1", "1.0.0.0"}, {"1.02", "1.2"}, {"2.0b1", "2.0.0-b.1"}, {" 1.4 ", "1.4"}, {"1.3.0B2", "1.3.0b2"}}) {
        SCOPED_TRACE(std::string(a) + " == " + b);
        EXPECT_EQ(version(a), version(b));
    }
}

TEST(SoftwareVersion, RefusesWhatIsNoVersion)
{
    for (const char* text : {"", "latest", "1..2", ".1", "1.", "1.2-3", "1.2 beta", "1.2-", "١.٢", "1;rm -rf",
                             "12345678901.0", "1.0b1b2"}) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(SoftwareVersion::parse(QString::fromUtf8(text)));
    }
}
