// The software updater against a feed served on 127.0.0.1: what a check shows for each feed, when
// the user may start one, the checks it makes on its own, and the reset of its cycle.

#include "AI/HttpTransport.h"
#include "App/FeedSoftwareUpdater.h"
#include "Foundation/Scheduler.h"
#include "support/RecordingServer.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

using namespace quillmark;
using namespace quillmark::test;
using namespace std::chrono_literals;

namespace {

// Keeps what the updater showed, one line each, and lets the test dismiss it.
class RecordingPresenter final : public UpdatePresenter {
public:
    void showUpdateAvailable(const QString& newVersion, const QString& currentVersion, const QUrl& releasePage,
                             std::function<void()> closed) override
    {
        add(QStringLiteral("available %1 over %2 at %3").arg(newVersion, currentVersion, releasePage.toString()), closed);
    }
    void showUpToDate(const QString& currentVersion, std::function<void()> closed) override
    {
        add(QStringLiteral("up to date at ") + currentVersion, closed);
    }
    void showCheckFailed(const QString& reason, std::function<void()> closed) override
    {
        add(QStringLiteral("failed: ") + reason, closed);
    }

    void dismiss()
    {
        ASSERT_TRUE(m_closed) << "nothing on screen";
        std::exchange(m_closed, {})();
    }

    QStringList shown;

private:
    void add(const QString& line, std::function<void()> closed)
    {
        shown << line;
        m_closed = std::move(closed);
    }
    std::function<void()> m_closed;
};

class Channels final : public UpdaterDelegate {
public:
    QSet<QString> allowedUpdateChannels() const override
    {
        ++asked;
        return channels;
    }
    QSet<QString> channels;
    mutable int asked = 0;
};

std::string feed(const std::vector<std::pair<std::string, std::string>>& releases)
{
    std::string body = R"({"items": [)";
    for (std::size_t i = 0; i < releases.size(); ++i) {
        const auto& [version, channel] = releases[i];
        body += (i ? ", " : "") + std::string(R"({"version": ")") + version + R"(", )";
        if (!channel.empty())
            body += R"("channel": ")" + channel + R"(", )";
        body += R"("releasePage": "https://quillmark.app/releases/)" + version + R"("})";
    }
    return body + "]}";
}

class FeedSoftwareUpdaterTest : public ::testing::Test {
protected:
    std::unique_ptr<FeedSoftwareUpdater> makeUpdater(const QString& current = QStringLiteral("1.2.0"))
    {
        return std::make_unique<FeedSoftwareUpdater>(FeedSoftwareUpdater::Dependencies{
            .network = network,
            .scheduler = scheduler,
            .presenter = presenter,
            .feedUrl = QUrl(server.url(QStringLiteral("/updates/feed.json"))),
            .productHost = QStringLiteral("quillmark.app"),
            .currentVersion = current,
            .firstCheckDelay = kFirstCheck,
            .checkInterval = kInterval,
            .requestTimeout = 20s,
        });
    }

    // A check at the user's request, and what it showed.
    QString checkAndWait(FeedSoftwareUpdater& updater)
    {
        const qsizetype before = presenter.shown.size();
        updater.checkForUpdates();
        if (!waitUntil([&] { return presenter.shown.size() > before; }, 30000))
            return QStringLiteral("(nothing shown)");
        return presenter.shown.last();
    }

    static constexpr std::chrono::milliseconds kFirstCheck = 60s;
    static constexpr std::chrono::milliseconds kInterval = 24h;

    RecordingServer server;
    NetworkThreadTransport network;
    VirtualScheduler scheduler;
    RecordingPresenter presenter;
    Channels delegate;
};

} // namespace

TEST_F(FeedSoftwareUpdaterTest, ACheckShowsWhatTheFeedOffers)
{
    struct Case {
        const char* name;
        const char* current;
        QSet<QString> channels;
        ScriptedReply reply;
        QString shown;
    };
    const QString unreadable = QStringLiteral("failed: The update information from the server could not be read.");
    const std::vector<Case> cases = {
        {"newer", "1.2.0", {}, {200, feed({{"1.1.0", ""}, {"1.3.0", ""}})},
         QStringLiteral("available 1.3.0 over 1.2.0 at https://quillmark.app/releases/1.3.0")},
        {"same", "1.3.0", {}, {200, feed({{"1.3.0", ""}})}, QStringLiteral("up to date at 1.3.0")},
        {"older only", "1.3.0", {}, {200, feed({{"1.2.9", ""}})}, QStringLiteral("up to date at 1.3.0")},
        {"numeric components", "1.9.0", {}, {200, feed({{"1.10.0", ""}})},
         QStringLiteral("available 1.10.0 over 1.9.0 at https://quillmark.app/releases/1.10.0")},
        {"beta hidden", "1.3.0", {}, {200, feed({{"1.3.0", ""}, {"1.4.0b1", "beta"}})},
         QStringLiteral("up to date at 1.3.0")},
        {"beta offered", "1.3.0", {QStringLiteral("beta")}, {200, feed({{"1.3.0", ""}, {"1.4.0b1", "beta"}})},
         QStringLiteral("available 1.4.0b1 over 1.3.0 at https://quillmark.app/releases/1.4.0b1")},
        {"malformed", "1.3.0", {}, {200, "<html>Moved</html>", "text/html"}, unreadable},
        {"wrong shape", "1.3.0", {}, {200, R"({"items": {"version": "9.0"}})"}, unreadable},
        {"oversized", "1.3.0", {}, {200, R"({"items": [)" + std::string(200 * 1024, ' ') + "]}"}, unreadable},
        {"release page on another host refused", "1.3.0", {},
         {200, R"({"items": [{"version": "9.0", "releasePage": "https://quillmark.app.example.net/get"}]})"},
         QStringLiteral("up to date at 1.3.0")},
        {"release page over http refused", "1.3.0", {},
         {200, R"({"items": [{"version": "9.0", "releasePage": "http://quillmark.app/get"}]})"},
         QStringLiteral("up to date at 1.3.0")},
        {"server error", "1.3.0", {}, {503, "busy"},
         QStringLiteral("failed: The update server is not available right now.")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server.reply(c.reply);
        delegate.channels = c.channels;
        auto updater = makeUpdater(QString::fromUtf8(c.current));
        updater->start(delegate);
        EXPECT_EQ(checkAndWait(*updater), c.shown);
        presenter.dismiss();
    }
    const RecordedRequest request = server.lastRequest();
    EXPECT_EQ(request.method, "GET");
    EXPECT_EQ(request.path, "/updates/feed.json");
    EXPECT_EQ(request.header("Accept"), "application/json");
}

TEST_F(FeedSoftwareUpdaterTest, OneCheckAtATimeAndOnlyOnceStarted)
{
    server.reply({200, feed({{"1.3.0", ""}})});
    auto updater = makeUpdater();
    std::vector<bool> reports;
    QObject::connect(updater.get(), &SoftwareUpdater::canCheckForUpdatesChanged, [&](bool can) { reports.push_back(can); });

    EXPECT_FALSE(updater->canCheckForUpdates());
    updater->checkForUpdates();
    EXPECT_EQ(server.requestCount(), 0u) << "not started yet";

    updater->start(delegate);
    updater->start(delegate);
    EXPECT_TRUE(updater->canCheckForUpdates());
    updater->checkForUpdates();
    EXPECT_FALSE(updater->canCheckForUpdates()) << "while the check runs";
    updater->checkForUpdates();
    ASSERT_TRUE(waitUntil([&] { return !presenter.shown.isEmpty(); }, 30000));
    EXPECT_FALSE(updater->canCheckForUpdates()) << "while its answer is on screen";
    updater->checkForUpdates();
    presenter.dismiss();
    EXPECT_TRUE(updater->canCheckForUpdates());
    EXPECT_EQ(server.requestCount(), 1u);
    EXPECT_EQ(presenter.shown.size(), 1);
    EXPECT_EQ(reports, (std::vector<bool>{true, false, true}));
    EXPECT_EQ(delegate.asked, 1) << "the channels are asked for at every check";
}

TEST_F(FeedSoftwareUpdaterTest, ChecksOfItsOwnSpeakOnlyOfANewerVersion)
{
    auto updater = makeUpdater();
    updater->start(delegate);
    const auto runScheduledCheck = [&](std::chrono::milliseconds after, const ScriptedReply& reply) {
        server.reply(reply);
        const std::size_t before = server.requestCount();
        scheduler.advance(after - 1ms);
        EXPECT_EQ(server.requestCount(), before) << "too early";
        scheduler.advance(1ms);
        EXPECT_FALSE(updater->canCheckForUpdates());
        // Done when the updater is free again or has something to show.
        EXPECT_TRUE(waitUntil([&] {
            return server.requestCount() == before + 1 && (updater->canCheckForUpdates() || !presenter.shown.isEmpty());
        }, 30000));
    };

    runScheduledCheck(kFirstCheck, {200, feed({{"1.2.0", ""}})});
    runScheduledCheck(kInterval, {500, "down"});
    runScheduledCheck(kInterval, {200, "garbage"});
    EXPECT_TRUE(presenter.shown.isEmpty()) << presenter.shown.join(u'\n').toStdString();

    runScheduledCheck(kInterval, {200, feed({{"1.2.1", ""}})});
    ASSERT_EQ(presenter.shown.size(), 1);
    EXPECT_EQ(presenter.shown.last(), QStringLiteral("available 1.2.1 over 1.2.0 at https://quillmark.app/releases/1.2.1"));
    EXPECT_FALSE(updater->canCheckForUpdates());
    presenter.dismiss();
    EXPECT_TRUE(updater->canCheckForUpdates());
}

TEST_F(FeedSoftwareUpdaterTest, AResetStartsTheCycleAnewWithTheChannelsOfThatMoment)
{
    server.reply({200, feed({{"1.2.0", ""}, {"1.3.0b1", "beta"}})});
    auto updater = makeUpdater();
    updater->start(delegate);
    scheduler.advance(kFirstCheck - 10s);

    delegate.channels = {QStringLiteral("beta")};
    updater->resetUpdateCycle();
    scheduler.advance(kFirstCheck - 1ms);
    EXPECT_EQ(server.requestCount(), 0u) << "the pending check moved with the reset";
    scheduler.advance(1ms);
    ASSERT_TRUE(waitUntil([&] { return !presenter.shown.isEmpty(); }, 30000));
    EXPECT_EQ(presenter.shown.last(), QStringLiteral("available 1.3.0b1 over 1.2.0 at https://quillmark.app/releases/1.3.0b1"));
    presenter.dismiss();
}

TEST_F(FeedSoftwareUpdaterTest, AResetDropsTheAnswerOfAScheduledCheckAskedWithTheOldChannels)
{
    server.reply({200, feed({{"1.3.0b1", "beta"}}), "application/json", {}, ScriptedReply::Behaviour::hang});
    delegate.channels = {QStringLiteral("beta")};
    auto updater = makeUpdater();
    updater->start(delegate);
    scheduler.advance(kFirstCheck);
    ASSERT_TRUE(waitUntil([&] { return server.requestCount() == 1; }, 30000));
    EXPECT_FALSE(updater->canCheckForUpdates());

    delegate.channels = {};
    updater->resetUpdateCycle();
    EXPECT_TRUE(updater->canCheckForUpdates()) << "the dropped check no longer holds the user back";
    server.release();
    // The dropped answer would have offered the beta; a check the user now asks for says no.
    server.reply({200, feed({{"1.3.0b1", "beta"}})});
    EXPECT_EQ(checkAndWait(*updater), QStringLiteral("up to date at 1.2.0"));
    EXPECT_EQ(presenter.shown.size(), 1) << presenter.shown.join(u'\n').toStdString();
    presenter.dismiss();
}
