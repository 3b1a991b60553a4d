#include "support/ClipboardOwner.h"

#include "support/TargetWindow.h"
#include "support/XSession.h"

#include <QDeadlineTimer>

#include <sched.h>

namespace quillmark::e2e {

ClipboardOwner::ClipboardOwner(Kind kind, int keepAfterMs) : m_kind(kind), m_keepAfterMs(keepAfterMs)
{
    m_process.setChildProcessModifier(&dieWithParent);
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
}

ClipboardOwner::~ClipboardOwner()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.closeWriteChannel();
    if (!m_process.waitForFinished(5000))
        m_process.kill();
}

bool ClipboardOwner::copy(const QByteArray& text)
{
    if (text.contains('\n'))
        return false;
    if (m_process.state() == QProcess::NotRunning) {
        m_process.start(QStringLiteral(QUILLMARK_E2E_CLIPBOARD_OWNER),
                        m_kind == Kind::Keeping ? QStringList{QStringLiteral("keep"), QString::number(m_keepAfterMs)} : QStringList{});
        if (!m_process.waitForStarted(10000))
            return false;
        if (m_kind == Kind::Keeping) {
            // Its claim back bears the time of the claim it answers and goes in one request; with
            // real-time scheduling (where the test may give it: as root, as CI runs) it is also
            // sent at once, ahead of every process that takes its turn, however busy the machine.
            sched_param priority{};
            priority.sched_priority = 1;
            ::sched_setscheduler(static_cast<pid_t>(m_process.processId()), SCHED_FIFO, &priority);
        }
    }
    m_process.write(text + '\n');
    QByteArray answer;
    return readAnswer(answer) && answer == "owned";
}

bool ClipboardOwner::copyNow(const QByteArray& text)
{
    if (text.contains('\n') || m_process.state() != QProcess::Running)
        return false;
    m_process.write(text + '\n');
    m_process.waitForBytesWritten(20000);
    const QDeadlineTimer deadline(20000);
    for (;;) {
        while (!m_process.canReadLine()) {
            if (deadline.hasExpired() || !m_process.waitForReadyRead(static_cast<int>(deadline.remainingTime())))
                return false;
        }
        const QByteArray answer = m_process.readLine().trimmed();
        if (!countRetake(answer))
            return answer == "owned";
    }
}

bool ClipboardOwner::readAnswer(QByteArray& answer)
{
    for (;;) {
        const bool answered = eventually([this] { return m_process.canReadLine() || m_process.state() == QProcess::NotRunning; }, 20000);
        if (!answered || !m_process.canReadLine())
            return false;
        answer = m_process.readLine().trimmed();
        if (!countRetake(answer))
            return true;
    }
}

bool ClipboardOwner::countRetake(const QByteArray& line)
{
    if (!line.startsWith("retaken"))
        return false;
    ++m_retakes;
    m_slowestRetakeMs = std::max(m_slowestRetakeMs, line.mid(8).toInt());
    return true;
}

int ClipboardOwner::retakes()
{
    while (m_process.canReadLine() || m_process.waitForReadyRead(0)) {
        if (!m_process.canReadLine())
            break;
        countRetake(m_process.readLine().trimmed());
    }
    return m_retakes;
}

} // namespace quillmark::e2e
