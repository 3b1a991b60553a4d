#pragma once

#include <QObject>
#include <QPointer>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace quillmark {

// A handle to work put on the main queue. Copies share the work; cancelling any of them stops it.
class ScheduledWork {
public:
    ScheduledWork() = default;

    void cancel();
    // True while the work may still run: neither cancelled, nor run (for one-shot work), nor
    // orphaned by the death of its context.
    bool isPending() const;

    struct State {
        bool cancelled = false;
        bool finished = false;
        QPointer<QObject> context;
        std::function<void()> onCancel;
    };
    explicit ScheduledWork(std::shared_ptr<State> state) : m_state(std::move(state)) {}

private:
    std::shared_ptr<State> m_state;
};

// Delayed and repeating work on the main queue. Every item is bound to a context object: once the
// context is destroyed the item does nothing, which is how an engine's pending steps die with it.
// Main thread only.
class Scheduler {
public:
    virtual ~Scheduler() = default;

    virtual ScheduledWork after(std::chrono::milliseconds delay, QObject* context,
                                std::function<void()> work) = 0;
    virtual ScheduledWork every(std::chrono::milliseconds interval, QObject* context,
                                std::function<void()> work) = 0;

    // The real main queue, backed by Qt timers.
    static Scheduler& main();
};

class MainQueueScheduler final : public Scheduler {
public:
    ScheduledWork after(std::chrono::milliseconds delay, QObject* context,
                        std::function<void()> work) override;
    ScheduledWork every(std::chrono::milliseconds interval, QObject* context,
                        std::function<void()> work) override;

private:
    ScheduledWork start(std::chrono::milliseconds delay, bool repeating, QObject* context,
                        std::function<void()> work);
};

// A scheduler for tests: time stands still until advance() moves it, and due items then run in
// order of their due time (items due at the same moment in the order they were scheduled).
class VirtualScheduler final : public Scheduler {
public:
    ScheduledWork after(std::chrono::milliseconds delay, QObject* context,
                        std::function<void()> work) override;
    ScheduledWork every(std::chrono::milliseconds interval, QObject* context,
                        std::function<void()> work) override;

    void advance(std::chrono::milliseconds by);
    // Runs every item due now without moving time.
    void runDue() { advance(std::chrono::milliseconds(0)); }
    std::chrono::milliseconds now() const { return m_now; }
    std::size_t pendingCount() const;
    // Due time of the earliest pending item, or -1 ms when none is pending.
    std::chrono::milliseconds nextDueTime() const;

private:
    struct Item {
        std::chrono::milliseconds due;
        std::chrono::milliseconds interval; // zero for one-shot work
        std::uint64_t sequence;
        std::shared_ptr<ScheduledWork::State> state;
        std::function<void()> work;
    };
    ScheduledWork add(std::chrono::milliseconds delay, std::chrono::milliseconds interval,
                      QObject* context, std::function<void()> work);
    void prune();

    std::vector<Item> m_items;
    std::chrono::milliseconds m_now{0};
    std::uint64_t m_sequence = 0;
};

} // namespace quillmark
