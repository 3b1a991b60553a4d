#include "Foundation/Scheduler.h"

#include <QTimer>

#include <algorithm>

namespace quillmark {

void ScheduledWork::cancel()
{
    if (!m_state || m_state->cancelled)
        return;
    m_state->cancelled = true;
    if (m_state->onCancel) {
        auto onCancel = std::move(m_state->onCancel);
        m_state->onCancel = nullptr;
        onCancel();
    }
}

bool ScheduledWork::isPending() const
{
    return m_state && !m_state->cancelled && !m_state->finished && !m_state->context.isNull();
}

Scheduler& Scheduler::main()
{
    static MainQueueScheduler scheduler;
    return scheduler;
}

ScheduledWork MainQueueScheduler::after(std::chrono::milliseconds delay, QObject* context,
                                        std::function<void()> work)
{
    return start(delay, false, context, std::move(work));
}

ScheduledWork MainQueueScheduler::every(std::chrono::milliseconds interval, QObject* context,
                                        std::function<void()> work)
{
    return start(interval, true, context, std::move(work));
}

ScheduledWork MainQueueScheduler::start(std::chrono::milliseconds delay, bool repeating,
                                        QObject* context, std::function<void()> work)
{
    Q_ASSERT(context);
    auto state = std::make_shared<ScheduledWork::State>();
    state->context = context;
    // The timer is a child of the context, so it dies with it and the work never runs orphaned.
    auto* timer = new QTimer(context);
    timer->setSingleShot(!repeating);
    timer->setTimerType(Qt::PreciseTimer);
    QPointer<QTimer> guardedTimer(timer);
    state->onCancel = [guardedTimer] {
        if (guardedTimer) {
            guardedTimer->stop();
            guardedTimer->deleteLater();
        }
    };
    // The timer's connection keeps the state alive, so dropping every handle never cancels work.
    QObject::connect(timer, &QTimer::timeout, timer, [state, timer, repeating, work = std::move(work)] {
        if (state->cancelled)
            return;
        if (!repeating) {
            state->finished = true;
            state->onCancel = nullptr;
            timer->deleteLater();
        }
        work();
    });
    timer->start(delay);
    return ScheduledWork(state);
}

ScheduledWork VirtualScheduler::after(std::chrono::milliseconds delay, QObject* context,
                                      std::function<void()> work)
{
    return add(delay, std::chrono::milliseconds(0), context, std::move(work));
}

ScheduledWork VirtualScheduler::every(std::chrono::milliseconds interval, QObject* context,
                                      std::function<void()> work)
{
    Q_ASSERT(interval.count() > 0);
    return add(interval, interval, context, std::move(work));
}

ScheduledWork VirtualScheduler::add(std::chrono::milliseconds delay,
                                    std::chrono::milliseconds interval, QObject* context,
                                    std::function<void()> work)
{
    Q_ASSERT(context);
    auto state = std::make_shared<ScheduledWork::State>();
    state->context = context;
    m_items.push_back({m_now + std::max(delay, std::chrono::milliseconds(0)), interval,
                       m_sequence++, state, std::move(work)});
    return ScheduledWork(state);
}

void VirtualScheduler::prune()
{
    std::erase_if(m_items, [](const Item& item) {
        return item.state->cancelled || item.state->finished || item.state->context.isNull();
    });
}

void VirtualScheduler::advance(std::chrono::milliseconds by)
{
    const auto target = m_now + std::max(by, std::chrono::milliseconds(0));
    for (;;) {
        prune();
        auto next = std::min_element(m_items.begin(), m_items.end(), [](const Item& a, const Item& b) {
            return a.due != b.due ? a.due < b.due : a.sequence < b.sequence;
        });
        if (next == m_items.end() || next->due > target)
            break;
        m_now = std::max(m_now, next->due);
        auto state = next->state;
        std::function<void()> work;
        if (next->interval.count() > 0) {
            next->due += next->interval;
            next->sequence = m_sequence++;
            work = next->work;
        } else {
            state->finished = true;
            work = std::move(next->work);
            m_items.erase(next);
        }
        work();
    }
    m_now = target;
}

std::size_t VirtualScheduler::pendingCount() const
{
    return std::count_if(m_items.begin(), m_items.end(), [](const Item& item) {
        return !item.state->cancelled && !item.state->finished && !item.state->context.isNull();
    });
}

std::chrono::milliseconds VirtualScheduler::nextDueTime() const
{
    std::chrono::milliseconds best{-1};
    for (const Item& item : m_items) {
        if (item.state->cancelled || item.state->finished || item.state->context.isNull())
            continue;
        if (best.count() < 0 || item.due < best)
            best = item.due;
    }
    return best;
}

} // namespace quillmark
