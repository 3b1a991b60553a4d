#pragma once

#include "Foundation/Scheduler.h"

namespace quillmark {

// The main queue with one-shot work woken by a timerfd, to the microsecond. Qt's timers wake the
// main loop only on whole milliseconds, which makes every delay up to a millisecond late; the
// expansion's steps follow each other by fixed delays, so each of them would add its own; the
// timer wakes the loop a little early and the work starts when its time has come. Falls
// back to the Qt timers where no timerfd can be had; repeating work stays on them. Main thread.
class TimerFdScheduler final : public Scheduler {
public:
    ScheduledWork after(std::chrono::milliseconds delay, QObject* context, std::function<void()> work) override;
    ScheduledWork every(std::chrono::milliseconds interval, QObject* context, std::function<void()> work) override;
};

} // namespace quillmark
