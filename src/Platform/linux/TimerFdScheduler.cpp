#include "Platform/linux/TimerFdScheduler.h"

#include <QPointer>
#include <QSocketNotifier>

#include <sys/timerfd.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>

namespace quillmark {

namespace {

using Clock = std::chrono::steady_clock;

// How much earlier than its time the timer wakes the main loop. Waking a thread that sleeps takes
// a few hundred microseconds on a loaded or virtual machine; the rest of the wait is spent
// watching the clock, so the work starts on time rather than that much after it. Only waits at
// least 50 times as long do so: a short check repeated while waiting for something else need not
// start to the microsecond, and would spend a tenth of its wait with the loop unable to serve the
// clipboard.
constexpr auto kEarlyWake = std::chrono::microseconds(400);
constexpr auto kShortestEarlyWoken = 50 * kEarlyWake;

timespec toTimespec(Clock::time_point at)
{
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(at.time_since_epoch()).count();
    return {static_cast<time_t>(ns / 1'000'000'000), static_cast<long>(ns % 1'000'000'000)};
}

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
    // steady_clock is CLOCK_MONOTONIC, the timer's clock.
    const Clock::time_point deadline = Clock::now() + delay;
    itimerspec due{};
    due.it_value = toTimespec(delay >= kShortestEarlyWoken ? deadline - kEarlyWake : deadline);
    if (::timerfd_settime(fd, TFD_TIMER_ABSTIME, &due, nullptr) != 0) {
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
                     [state, wake, fd, deadline, work = std::move(work)] {
                         std::uint64_t expirations = 0;
                         if (::read(fd, &expirations, sizeof expirations) != sizeof expirations)
                             return;
                         wake->stop();
                         if (state->cancelled)
                             return;
                         while (Clock::now() < deadline) {
                         }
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
