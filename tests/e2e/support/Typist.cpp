#include "support/Typist.h"

#include "support/TargetWindow.h"
#include "support/XSession.h"

#include <utility>

#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>

namespace quillmark::e2e {

Typist& Typist::shared()
{
    // Never destroyed: it dies with the test program, after the application object is gone.
    static Typist* typist = new Typist();
    if (typist->m_deviceId < 0)
        typist->start();
    return *typist;
}

Typist::Typist() = default;

Typist::~Typist()
{
    stopProcess(m_process);
}

bool Typist::start()
{
    m_process.setChildProcessModifier(&dieWithParent);
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process.start(QStringLiteral(QUILLMARK_E2E_TYPIST), {});
    if (!m_process.waitForStarted(10000))
        return false;
    const bool ready = eventually([this] { return m_process.canReadLine() || m_process.state() == QProcess::NotRunning; }, 20000);
    const QByteArray line = ready ? m_process.readLine().trimmed() : QByteArray();
    if (!line.startsWith("ready "))
        return false;
    m_deviceId = line.mid(6).toInt();
    return true;
}

bool Typist::isHeldElsewhere() const
{
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return false;
    unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {};
    XISetMask(bits, XI_KeyPress);
    XIEventMask mask{m_deviceId, static_cast<int>(sizeof(bits)), bits};
    const int status = XIGrabDevice(display, m_deviceId, DefaultRootWindow(display), CurrentTime, None, XIGrabModeAsync,
                                    XIGrabModeAsync, False, &mask);
    if (status == GrabSuccess)
        XIUngrabDevice(display, m_deviceId, CurrentTime);
    XCloseDisplay(display);
    return status == AlreadyGrabbed;
}

int Typist::send(const QString& command)
{
    m_process.write(command.toUtf8() + '\n');
    return ++m_sent;
}

bool Typist::waitFor(int command, int timeoutMs)
{
    return eventually(
        [&] {
            readLines();
            return m_done >= command || m_process.state() == QProcess::NotRunning;
        },
        timeoutMs)
        && m_done >= command;
}

void Typist::readLines()
{
    while (m_process.canReadLine()) {
        const QByteArray line = m_process.readLine().trimmed();
        if (line == "done")
            ++m_done;
        else if (line.startsWith("sent "))
            m_sentTimes << line.mid(5).toLongLong();
    }
}

QList<qint64> Typist::takeSentTimes()
{
    readLines();
    return std::exchange(m_sentTimes, {});
}

bool Typist::run(const QString& command, int timeoutMs)
{
    return waitFor(send(command), timeoutMs);
}

int Typist::type(const QString& text, int paceMs)
{
    QString line = text;
    line.replace(QLatin1Char('\n'), QChar(0x2028)); // one command per line; the typist reads it back
    return send(QStringLiteral("type %1 %2").arg(paceMs).arg(line));
}

int Typist::keys(const QStringList& names, int paceMs)
{
    return send(QStringLiteral("keys %1 %2").arg(paceMs).arg(names.join(QLatin1Char(' '))));
}

} // namespace quillmark::e2e
