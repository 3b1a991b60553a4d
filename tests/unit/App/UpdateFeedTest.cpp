#include "App/UpdateFeed.h"

#include <gtest/gtest.h>

using namespace quillmark;

namespace {

const QString kHost = QStringLiteral("quillmark.app");

std::vector<UpdateFeed::Item> items(const QByteArray& feed)
{
    auto parsed = UpdateFeed::parse(feed, kHost);
    EXPECT_TRUE(std::holds_alternative<std::vector<UpdateFeed::Item>>(parsed)) << feed.toStdString();
    return std::holds_alternative<std::vector<UpdateFeed::Item>>(parsed) ? std::get<std::vector<UpdateFeed::Item>>(parsed)
                                                                          : std::vector<UpdateFeed::Item>{};
}

QStringList versions(const std::vector<UpdateFeed::Item>& list)
{
    QStringList texts;
    for (const auto& item : list)
        texts << item.versionText;
    return texts;
}

} // namespace

TEST(UpdateFeed, OffersTheNewestItemOfTheAllowedChannels)
{
    const auto feed = items(R"({"items": [
        {"version": "1.3.0", "releasePage": "https://quillmark.app/releases/1.3.0"},
        {"version": "1.4.0b2", "channel": "beta", "releasePage": "https://quillmark.app/releases/1.4.0b2"},
        {"version": "1.3.5", "channel": "", "releasePage": "https://quillmark.app/releases/1.3.5"},
        {"version": "1.5.0a1", "channel": "nightly", "releasePage": "https://quillmark.app/releases/1.5.0a1"},
        {"version": "1.2.0", "channel": null, "releasePage": "https://quillmark.app/releases/1.2.0"}
    ]})");
    ASSERT_EQ(feed.size(), 5u);
    struct Case {
        const char* name;
        const char* current;
        QSet<QString> channels;
        const char* offered; // none: nothing newer
    };
    const std::vector<Case> cases = {
        {"default channel only", "1.2.0", {}, "1.3.5"},
        {"beta allowed", "1.2.0", {QStringLiteral("beta")}, "1.4.0b2"},
        {"several allowed", "1.2.0", {QStringLiteral("beta"), QStringLiteral("nightly")}, "1.5.0a1"},
        {"already newest", "1.3.5", {}, nullptr},
        {"newer than the feed", "2.0", {QStringLiteral("beta")}, nullptr},
        {"a beta user with beta off is offered nothing older", "1.4.0b2", {}, nullptr},
        {"a beta user is offered the release of that beta", "1.4.0b1", {QStringLiteral("beta")}, "1.4.0b2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto offered =
            UpdateFeed::newestOffered(feed, *SoftwareVersion::parse(QString::fromUtf8(c.current)), c.channels);
        if (!c.offered) {
            EXPECT_FALSE(offered) << offered->versionText.toStdString();
            continue;
        }
        ASSERT_TRUE(offered);
        EXPECT_EQ(offered->versionText, QString::fromUtf8(c.offered));
        EXPECT_EQ(offered->releasePage, QUrl(QStringLiteral("https://quillmark.app/releases/") + offered->versionText));
    }
}

TEST(UpdateFeed, DropsItemsOfTheWrongShape)
{
    const auto feed = items(R"({"items": [
        "1.9.0",
        {"version": 2, "releasePage": "https://quillmark.app/r"},
        {"version": "1.9.1"},
        {"version": "1.9.2", "releasePage": ["https://quillmark.app/r"]},
        {"version": "1.9.3", "channel": true, "releasePage": "https://quillmark.app/r"},
        {"version": "soon", "releasePage": "https://quillmark.app/r"},
        {"version": "1.9.4", "releasePage": "https://quillmark.app/r", "extra": {"ignored": 1}}
    ], "more": "ignored"})");
    EXPECT_EQ(versions(feed), QStringList{QStringLiteral("1.9.4")});
}

TEST(UpdateFeed, ReleasePagesOnlyOnTheProductsOwnHostOverHttps)
{
    struct Case {
        const char* page;
        bool allowed;
    };
    const std::vector<Case> cases = {
        {"https://quillmark.app/releases/2.0", true},
        {"https://QuillMark.App/releases/2.0", true},
        {"https://quillmark.app:443/releases", true},
        {"http://quillmark.app/releases/2.0", false},
        {"https://quillmark.app.example.com/releases", false},
        {"https://example.com/quillmark.app", false},
        {"https://download.quillmark.app/releases", false},
        {"https://quillmark.app@example.com/", false},
        {"https://user@quillmark.app/", false},
        {"https://quillmark.app:8443/", false},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"//quillmark.app/releases", false},
        {"/releases/2.0", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.page);
        const QByteArray feed = R"({"items": [{"version": "2.0", "releasePage": ")" + QByteArray(c.page) + R"("}]})";
        EXPECT_EQ(items(feed).size(), c.allowed ? 1u : 0u);
    }
}

TEST(UpdateFeed, RefusesAMalformedOrOversizedFeed)
{
    struct Case {
        const char* name;
        QByteArray body;
        UpdateFeed::Error error;
    };
    const QByteArray padding(UpdateFeed::maximumSize, ' ');
    const std::vector<Case> cases = {
        {"not JSON", "<html>Not found</html>", UpdateFeed::Error::malformed},
        {"empty", "", UpdateFeed::Error::malformed},
        {"an array", R"([{"version": "2.0"}])", UpdateFeed::Error::malformed},
        {"items not an array", R"({"items": {"version": "2.0"}})", UpdateFeed::Error::malformed},
        {"no items", R"({"releases": []})", UpdateFeed::Error::malformed},
        {"truncated", R"({"items": [{"version": "2.0", "releasePage": "https://quill)", UpdateFeed::Error::malformed},
        {"one byte too long", R"({"items": []})" + padding, UpdateFeed::Error::tooLarge},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto parsed = UpdateFeed::parse(c.body, kHost);
        ASSERT_TRUE(std::holds_alternative<UpdateFeed::Error>(parsed));
        EXPECT_EQ(std::get<UpdateFeed::Error>(parsed), c.error);
    }
    // At the limit a feed is still read.
    const QByteArray atLimit = R"({"items": []})" + QByteArray(UpdateFeed::maximumSize - 13, ' ');
    ASSERT_EQ(atLimit.size(), UpdateFeed::maximumSize);
    EXPECT_TRUE(items(atLimit).empty());
}
