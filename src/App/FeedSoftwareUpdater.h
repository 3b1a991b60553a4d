#pragma once

#include "AI/HttpTransport.h"
#include "App/UpdatePresenter.h"
#include "Foundation/Scheduler.h"
#include "Platform/SoftwareUpdater.h"

#include <QUrl>

#include <atomic>
#include <chrono>
#include <cstdint>

namespace quillmark {

// The software updater: reads the update feed from the product website and, when it lists a newer
// version in a channel the delegate allows, shows that version with a button that opens its
// release page. It never downloads or runs anything.
//
// Once started it checks on its own a while after the start and then once a day, telling the user
// only when something newer is there; a check the user asks for also says when nothing is newer
// and when the feed could not be read. One check (or its message) at a time: while one is under
// way the user cannot start another.
class FeedSoftwareUpdater final : public SoftwareUpdater {
    Q_OBJECT
public:
    struct Dependencies {
        HttpTransport& network;
        Scheduler& scheduler;
        UpdatePresenter& presenter;
        QUrl feedUrl;
        // The only host whose pages may be offered as release pages.
        QString productHost;
        // The running version.
        QString currentVersion;
        std::chrono::milliseconds firstCheckDelay = std::chrono::minutes(1);
        std::chrono::milliseconds checkInterval = std::chrono::hours(24);
        std::chrono::milliseconds requestTimeout = std::chrono::seconds(30);
    };

    // Main thread only.
    explicit FeedSoftwareUpdater(Dependencies dependencies, QObject* parent = nullptr);
    ~FeedSoftwareUpdater() override;

    void start(UpdaterDelegate& delegate) override;
    bool canCheckForUpdates() const override { return m_canCheck.load(); }
    void checkForUpdates() override;
    void resetUpdateCycle() override;

private:
    enum class Origin { user, schedule };

    void scheduleCheck(std::chrono::milliseconds delay);
    void runScheduledCheck();
    void beginCheck(Origin origin);
    void finishCheck(std::uint64_t generation, Origin origin, const QSet<QString>& channels, const HttpResult& outcome);
    void report(Origin origin, const QString& failure);
    // Ends the session when the message on screen is dismissed.
    std::function<void()> sessionCloser();
    void endSession();
    void setCanCheck(bool canCheck);

    Dependencies m_deps;
    UpdaterDelegate* m_delegate = nullptr;
    std::atomic<bool> m_canCheck{false};
    bool m_started = false;
    // A check is under way, or its message is on screen.
    bool m_inSession = false;
    // The session's check still waits for the feed.
    bool m_awaitingFeed = false;
    Origin m_sessionOrigin = Origin::user;
    // Tells a check's answer from the answer of a check that was dropped meanwhile.
    std::uint64_t m_generation = 0;
    ScheduledWork m_nextCheck;
};

} // namespace quillmark
