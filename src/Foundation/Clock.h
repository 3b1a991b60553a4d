#pragma once

#include <QDateTime>

#include <mutex>

namespace quillmark {

// The source of "now". Services take one so that tests can set and move time by hand.
class Clock {
public:
    virtual ~Clock() = default;
    virtual QDateTime now() const = 0;
};

class SystemClock final : public Clock {
public:
    QDateTime now() const override { return QDateTime::currentDateTimeUtc(); }
    static SystemClock& shared();
};

class TestClock final : public Clock {
public:
    explicit TestClock(QDateTime start = QDateTime(QDate(2026, 1, 15), QTime(12, 0), Qt::UTC))
        : m_now(std::move(start)) {}

    QDateTime now() const override
    {
        std::lock_guard lock(m_mutex);
        return m_now;
    }
    void set(QDateTime value)
    {
        std::lock_guard lock(m_mutex);
        m_now = std::move(value);
    }
    void advance(qint64 milliseconds)
    {
        std::lock_guard lock(m_mutex);
        m_now = m_now.addMSecs(milliseconds);
    }

private:
    mutable std::mutex m_mutex;
    QDateTime m_now;
};

} // namespace quillmark
