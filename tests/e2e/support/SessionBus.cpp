#include "support/SessionBus.h"

#include "support/XSession.h"

#include <QDeadlineTimer>

#include <cstdio>

namespace quillmark::e2e {

SessionBus::~SessionBus()
{
    stopProcess(m_daemon);
}

bool SessionBus::start()
{
    m_daemon.setChildProcessModifier(&dieWithParent);
    m_daemon.setStandardErrorFile(QProcess::nullDevice());
    m_daemon.start(QStringLiteral("dbus-daemon"), {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address=1")});
    if (!m_daemon.waitForStarted(10000)) {
        std::fprintf(stderr, "session bus: cannot start dbus-daemon: %s\n", qPrintable(m_daemon.errorString()));
        return false;
    }
    QByteArray line;
    const QDeadlineTimer deadline(20000);
    while (!line.contains('\n') && !deadline.hasExpired() && m_daemon.waitForReadyRead(static_cast<int>(deadline.remainingTime())))
        line += m_daemon.readAllStandardOutput();
    m_address = QString::fromUtf8(line.left(line.indexOf('\n')).trimmed());
    if (m_address.isEmpty()) {
        std::fprintf(stderr, "session bus: dbus-daemon told no address\n");
        return false;
    }
    return true;
}

} // namespace quillmark::e2e
