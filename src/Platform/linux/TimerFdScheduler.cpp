#include "Platform/linux/TimerFdScheduler.h"

#include <QPointer>
#include <QSocketNotifier>

#include <sys/timerfd.h>
#include <unistd.h>

#include <cstdint>

namespace quillmark {

namespace {

// One pending item: the timer's descriptor, watched by the main loop. A child of the item's
// context, so it goes with it and the work never runs orphaned.
class TimerFdWake final : public QObject {
public:
    TimerFdWake(int fd, QObject* context) : QObject(context), m_fd(fd), m_notifier(fd, QSocketNotifier::Read, this) {}
    ~TimerFdWake() override { ::close(m_fd); }

    QSocketNotifier& notifier() { return m_notifier; }
    void stop()
    {
        m_notifier.setEnabled(false);
        deleteLater();
    }

private:
    int m_fd;
    QSocketNotifier m_notifier;
};

} // namespace

ScheduledWork TimerFdScheduler::after(std::chrono::milliseconds delay, QObject* context, std::function<void()> work)
{
    Q_ASSERT(context);
    // A zero delay asks for the next turn of the loop, which a timer does as well.
    if (delay <= std::chrono::milliseconds(0))
        return Scheduler::main().after(delay, context, std::move(work));
    const int fd = ::timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
    if (fd < 0)
        return Scheduler::main().after(delay, context, std::move(work));
    itimerspec due{};
    due.it_value.tv_sec = static_cast<time_t>(delay.count() / 1000);
    due.it_value.tv_nsec = static_cast<long>(delay.count() % 1000) * 1000000L;
    if (::timerfd_settime(fd, 0, &due, nullptr) != 0) {
        ::close(fd);
        return Scheduler::main().after(delay, context, std::move(work));
    }
    auto state = std::make_shared<ScheduledWork::State>();
    state->context = context;
    auto* wake = new TimerFdWake(fd, context);
    QPointer<TimerFdWake> guarded(wake);
    state->onCancel = [guarded] {
        if (guarded)
            guarded->stop();
    };
    // The notifier's connection keeps the state alive, so dropping every handle never cancels work.
    QObject::connect(&wake->notifier(), &QSocketNotifier::activated, wake,
                     [state, wake, fd, work = std::move(work)] {
                         std::uint64_t expirations = 0;
                         if (::read(fd, &expirations, sizeof expirations) != sizeof expirations)
                             return;
                         wake->stop();
                         if (state->cancelled)
                             return;
                         state->finished = true;
                         state->onCancel = nullptr;
                         work();
                     });
    return ScheduledWork(state);
}

ScheduledWork TimerFdScheduler::every(std::chrono::milliseconds interval, QObject* context, std::function<void()> work)
{
    return Scheduler::main().every(interval, context, std::move(work));
}

} // namespace quillmark
