#include "Editor/LinkAddress.h"

#include <gtest/gtest.h>

#include <optional>

namespace quillmark::test {
namespace {

struct AddressCase {
    const char* name;
    QString typed;
    std::optional<QString> address;
};

class LinkAddressFromTyped : public ::testing::TestWithParam<AddressCase> {};

TEST_P(LinkAddressFromTyped, SchemeRuleAndStrictParsing)
{
    EXPECT_EQ(LinkAddress::fromTyped(GetParam().typed), GetParam().address);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LinkAddressFromTyped,
    ::testing::Values(
        AddressCase{"BareHostGetsHttps", "example.com", QStringLiteral("https://example.com")},
        AddressCase{"TrimmedBeforeTheRule", QStringLiteral(" \texample.com/a\u00A0"), QStringLiteral("https://example.com/a")},
        AddressCase{"HttpKeptAsTyped", "http://example.com/x?y=1#z", QStringLiteral("http://example.com/x?y=1#z")},
        AddressCase{"AnySchemeWithSlashesKept", "ftp://files.example.com", QStringLiteral("ftp://files.example.com")},
        AddressCase{"MailtoCompleteAsTyped", "mailto:ann@example.com", QStringLiteral("mailto:ann@example.com")},
        AddressCase{"TelCompleteAsTyped", "tel:+15551234", QStringLiteral("tel:+15551234")},
        AddressCase{"SchemeCaseIgnored", "MAILTO:ann@example.com", QStringLiteral("mailto:ann@example.com")},
        AddressCase{"HostWithPortGetsHttps", "localhost:8080/x", QStringLiteral("https://localhost:8080/x")},
        AddressCase{"NonAsciiPercentEncoded", QStringLiteral("example.com/caf\u00E9"), QStringLiteral("https://example.com/caf%C3%A9")},
        AddressCase{"EmptyRefused", "", std::nullopt},
        AddressCase{"BlanksRefused", "   \t", std::nullopt},
        AddressCase{"SpaceInsideRefused", "https://example.com/a b", std::nullopt},
        AddressCase{"SpaceInHostRefused", "exa mple.com", std::nullopt},
        AddressCase{"SpaceInTelRefused", "tel:+1 555", std::nullopt},
        AddressCase{"StrayPercentRefused", "example.com/100%", std::nullopt},
        AddressCase{"AngleBracketsRefused", "example.com/<b>", std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace quillmark::test
