#include "App/FeedSoftwareUpdater.h"

#include "App/UpdateFeed.h"
#include "Foundation/Logging.h"

#include <QFuture>
#include <QPointer>
#include <QPromise>

#include <memory>

namespace quillmark {

QUILLMARK_LOGGING_CATEGORY(lcUpdater, "quillmark.app.updater")

namespace {

// The releases the feed lists, or why it could not be read.
std::variant<std::vector<UpdateFeed::Item>, QString> readFeed(const HttpResult& outcome, const QString& productHost)
{
    const QString unreadable = QStringLiteral("The update information from the server could not be read.");
    if (const auto* error = std::get_if<TransportError>(&outcome))
        return error->kind == TransportError::Kind::responseTooLarge ? unreadable : error->localizedDescription();
    const auto& response = std::get<HttpResponse>(outcome);
    if (response.status != 200)
        return QStringLiteral("The update server is not available right now.");
    auto parsed = UpdateFeed::parse(response.body, productHost);
    if (std::holds_alternative<UpdateFeed::Error>(parsed))
        return unreadable;
    return std::get<std::vector<UpdateFeed::Item>>(std::move(parsed));
}

} // namespace

FeedSoftwareUpdater::FeedSoftwareUpdater(Dependencies dependencies, QObject* parent)
    : SoftwareUpdater(parent), m_deps(std::move(dependencies))
{
}

FeedSoftwareUpdater::~FeedSoftwareUpdater()
{
    m_nextCheck.cancel();
}

void FeedSoftwareUpdater::start(UpdaterDelegate& delegate)
{
    if (m_started)
        return;
    m_started = true;
    m_delegate = &delegate;
    setCanCheck(true);
    scheduleCheck(m_deps.firstCheckDelay);
}

void FeedSoftwareUpdater::checkForUpdates()
{
    if (!m_started || m_inSession)
        return;
    beginCheck(Origin::user);
}

void FeedSoftwareUpdater::resetUpdateCycle()
{
    if (!m_started)
        return;
    // A scheduled check that still waits for the feed asked with the old channels: its answer is
    // dropped. A check the user asked for runs on; the user is waiting for it.
    if (m_inSession && m_awaitingFeed && m_sessionOrigin == Origin::schedule) {
        ++m_generation;
        endSession();
    }
    scheduleCheck(m_deps.firstCheckDelay);
}

void FeedSoftwareUpdater::scheduleCheck(std::chrono::milliseconds delay)
{
    m_nextCheck.cancel();
    m_nextCheck = m_deps.scheduler.after(delay, this, [this] { runScheduledCheck(); });
}

void FeedSoftwareUpdater::runScheduledCheck()
{
    scheduleCheck(m_deps.checkInterval);
    // The user's own check is under way (or its answer on screen): this turn is skipped.
    if (!m_inSession)
        beginCheck(Origin::schedule);
}

void FeedSoftwareUpdater::beginCheck(Origin origin)
{
    m_inSession = true;
    m_awaitingFeed = true;
    m_sessionOrigin = origin;
    setCanCheck(false);
    // Asked afresh for every check, so a changed beta choice counts from the next check on.
    const QSet<QString> channels = m_delegate->allowedUpdateChannels();
    const std::uint64_t generation = ++m_generation;

    HttpRequest request;
    request.url = m_deps.feedUrl;
    request.headers = {{"Accept", "application/json"}};
    request.timeout = m_deps.requestTimeout;
    request.maximumResponseSize = UpdateFeed::maximumSize;

    auto promise = std::make_shared<QPromise<HttpResult>>();
    promise->start();
    // The transport answers on its own thread; the answer is taken up on the main thread, and
    // not at all once this updater is gone.
    promise->future().then(this, [this, generation, origin, channels](const HttpResult& outcome) {
        finishCheck(generation, origin, channels, outcome);
    });
    qCDebug(lcUpdater) << "checking" << m_deps.feedUrl << "channels" << channels.values();
    m_deps.network.send(std::move(request), [promise](HttpResult outcome) {
        promise->addResult(std::move(outcome));
        promise->finish();
    });
}

void FeedSoftwareUpdater::finishCheck(std::uint64_t generation, Origin origin, const QSet<QString>& channels,
                                      const HttpResult& outcome)
{
    if (generation != m_generation)
        return;
    m_awaitingFeed = false;

    auto feed = readFeed(outcome, m_deps.productHost);
    if (const auto* failure = std::get_if<QString>(&feed)) {
        qCDebug(lcUpdater) << "check failed:" << *failure;
        return report(origin, *failure);
    }
    const auto& items = std::get<std::vector<UpdateFeed::Item>>(feed);

    const std::optional<SoftwareVersion> current = SoftwareVersion::parse(m_deps.currentVersion);
    const std::optional<UpdateFeed::Item> newest =
        current ? UpdateFeed::newestOffered(items, *current, channels) : std::nullopt;
    if (newest) {
        m_deps.presenter.showUpdateAvailable(newest->versionText, m_deps.currentVersion, newest->releasePage,
                                             sessionCloser());
        return;
    }
    report(origin, {});
}

// What a check without a newer version says: nothing when it ran on its own schedule.
void FeedSoftwareUpdater::report(Origin origin, const QString& failure)
{
    if (origin == Origin::schedule)
        return endSession();
    if (failure.isEmpty())
        m_deps.presenter.showUpToDate(m_deps.currentVersion, sessionCloser());
    else
        m_deps.presenter.showCheckFailed(failure, sessionCloser());
}

std::function<void()> FeedSoftwareUpdater::sessionCloser()
{
    // The message may outlive this updater.
    return [self = QPointer<FeedSoftwareUpdater>(this), generation = m_generation] {
        if (self && generation == self->m_generation)
            self->endSession();
    };
}

void FeedSoftwareUpdater::endSession()
{
    m_inSession = false;
    m_awaitingFeed = false;
    setCanCheck(m_started);
}

void FeedSoftwareUpdater::setCanCheck(bool canCheck)
{
    if (m_canCheck.exchange(canCheck) != canCheck)
        emit canCheckForUpdatesChanged(canCheck);
}

} // namespace quillmark
