#include "support/XSession.h"

#include "support/TargetWindow.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QThread>

#include <csignal>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace quillmark::e2e {

namespace {
XSession* currentSession = nullptr;
}

void dieWithParent()
{
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
}

void adoptOrphans()
{
    ::prctl(PR_SET_CHILD_SUBREAPER, 1);
}

void endOrphans()
{
    // Children of ours that no QProcess owns: /proc names each process's parent.
    const pid_t self = ::getpid();
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& entry : entries) {
        bool number = false;
        const int pid = entry.toInt(&number);
        if (!number)
            continue;
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        // "pid (name) state ppid ...": the name may hold spaces, so the fields after it are counted
        // from its closing parenthesis.
        const QByteArray line = stat.readAll();
        const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 1 && fields[1].toInt() == self)
            ::kill(pid, SIGKILL);
    }
    while (::waitpid(-1, nullptr, WNOHANG) > 0) {
    }
}

void stopProcess(QProcess& process)
{
    if (process.state() == QProcess::NotRunning)
        return;
    process.terminate();
    if (!process.waitForFinished(3000)) {
        process.kill();
        process.waitForFinished(3000);
    }
}

namespace {

// Where openbox looks after the user's own folder: each of $XDG_CONFIG_DIRS, /etc/xdg by default.
QString defaultOpenboxConfig()
{
    QString dirs = qEnvironmentVariable("XDG_CONFIG_DIRS");
    if (dirs.isEmpty())
        dirs = QStringLiteral("/etc/xdg");
    for (const QString& dir : dirs.split(QLatin1Char(':'), Qt::SkipEmptyParts)) {
        const QString file = dir + QStringLiteral("/openbox/rc.xml");
        if (QFile::exists(file))
            return file;
    }
    return {};
}

} // namespace

XSession::XSession(Options options) : m_options(std::move(options)) {}

QProcessEnvironment XSession::environment() const
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (!m_display.isEmpty())
        env.insert(QStringLiteral("DISPLAY"), m_display);
    return env;
}

XSession::~XSession()
{
    stop();
}

XSession* XSession::current()
{
    return currentSession;
}

void XSession::setCurrent(XSession* session)
{
    currentSession = session;
}

QProcess* XSession::spawn(const QString& program, const QStringList& arguments)
{
    auto process = std::make_unique<QProcess>();
    process->setProgram(program);
    process->setArguments(arguments);
    process->setProcessEnvironment(environment());
    process->setChildProcessModifier(&dieWithParent);
    process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process->setStandardOutputFile(QProcess::nullDevice());
    process->start();
    if (!process->waitForStarted(10000)) {
        m_error = program + QStringLiteral(" did not start: ") + process->errorString();
        return nullptr;
    }
    m_processes.push_back(std::move(process));
    return m_processes.back().get();
}

bool XSession::start()
{
    m_dir = std::make_unique<QTemporaryDir>();
    // Xvfb chooses a free display and writes its number to the pipe we give it.
    int fds[2];
    if (::pipe(fds) != 0) {
        m_error = QStringLiteral("pipe failed");
        return false;
    }
    auto xvfb = std::make_unique<QProcess>();
    xvfb->setProgram(QStringLiteral("Xvfb"));
    xvfb->setArguments({QStringLiteral("-displayfd"), QString::number(fds[1]), QStringLiteral("-nolisten"),
                        QStringLiteral("tcp"), QStringLiteral("-screen"), QStringLiteral("0"), m_options.screen,
                        m_options.xtest ? QStringLiteral("+extension") : QStringLiteral("-extension"),
                        QStringLiteral("XTEST"), QStringLiteral("-noreset")});
    const int writeEnd = fds[1];
    const int readEnd = fds[0];
    xvfb->setChildProcessModifier([readEnd] {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        ::close(readEnd);
    });
    xvfb->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    xvfb->setStandardOutputFile(QProcess::nullDevice());
    xvfb->start();
    ::close(writeEnd);
    if (!xvfb->waitForStarted(10000)) {
        ::close(readEnd);
        m_error = QStringLiteral("Xvfb did not start: ") + xvfb->errorString();
        return false;
    }
    m_processes.push_back(std::move(xvfb));
    QByteArray number;
    char c;
    while (::read(readEnd, &c, 1) == 1 && c != '\n')
        number += c;
    ::close(readEnd);
    if (number.isEmpty()) {
        m_error = QStringLiteral("Xvfb reported no display");
        return false;
    }
    m_display = QStringLiteral(":") + QString::fromLatin1(number);
    if (m_options.exportDisplay) {
        qputenv("DISPLAY", m_display.toLatin1());
        qunsetenv("WAYLAND_DISPLAY");
        qputenv("XDG_SESSION_TYPE", "x11");
    }

    if (!m_options.windowManager)
        return true;
    // The system's configuration, whatever the user running the tests has made of theirs: the
    // tests see openbox as it comes, and it names the file it loaded (_OB_CONFIG_FILE).
    QStringList windowManager{QStringLiteral("--sm-disable")};
    if (const QString config = defaultOpenboxConfig(); !config.isEmpty())
        windowManager << QStringLiteral("--config-file") << config;
    if (!spawn(QStringLiteral("openbox"), windowManager))
        return false;
    // The window manager is ready once it has claimed the screen's WM selection.
    QDeadlineTimer deadline(20000);
    while (!deadline.hasExpired()) {
        const auto result = runOn(m_display, QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("_NET_SUPPORTING_WM_CHECK")}, 5000);
        if (result.ok() && result.out.contains("window id"))
            return true;
        QThread::msleep(50);
    }
    m_error = QStringLiteral("openbox did not come up");
    return false;
}

bool XSession::startTray()
{
    if (!spawn(QStringLiteral("trayer"), {QStringLiteral("--edge"), QStringLiteral("top"), QStringLiteral("--align"),
                                           QStringLiteral("right"), QStringLiteral("--widthtype"), QStringLiteral("pixel"),
                                           QStringLiteral("--width"), QStringLiteral("200"), QStringLiteral("--height"),
                                           QStringLiteral("24"), QStringLiteral("--SetDockType"), QStringLiteral("true")}))
        return false;
    QDeadlineTimer deadline(20000);
    while (!deadline.hasExpired()) {
        const auto owner = runOn(m_display, QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--class"), QStringLiteral("trayer")}, 5000);
        if (owner.ok() && !owner.out.trimmed().isEmpty())
            return true;
        QThread::msleep(50);
    }
    m_error = QStringLiteral("trayer did not come up");
    return false;
}

void XSession::stop()
{
    // Newest first: the tray and the window manager before the server they talk to.
    for (auto it = m_processes.rbegin(); it != m_processes.rend(); ++it)
        stopProcess(**it);
    m_processes.clear();
}

namespace {

CommandResult runIn(const QProcessEnvironment& environment, const QString& program, const QStringList& arguments,
                    int timeoutMs, const QByteArray& input)
{
    QProcess process;
    process.setChildProcessModifier(&dieWithParent);
    process.setProcessEnvironment(environment);
    process.start(program, arguments);
    CommandResult result;
    if (!process.waitForStarted(10000))
        return result;
    if (!input.isEmpty())
        process.write(input);
    process.closeWriteChannel();
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        process.waitForFinished(3000);
        return result;
    }
    result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.out = process.readAllStandardOutput();
    result.err = process.readAllStandardError();
    return result;
}

} // namespace

CommandResult run(const QString& program, const QStringList& arguments, int timeoutMs, const QByteArray& input)
{
    return runIn(QProcessEnvironment::systemEnvironment(), program, arguments, timeoutMs, input);
}

CommandResult runOn(const QString& display, const QString& program, const QStringList& arguments, int timeoutMs)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), display);
    return runIn(environment, program, arguments, timeoutMs, {});
}

QString visibleWindowOf(const QProcess& process, int timeoutMs, CommandResult* lastSearch)
{
    // Searched again until found: one search fails outright when a window it looks at goes away
    // meanwhile, as the previous test's do.
    CommandResult found;
    eventually([&] {
        found = run(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--pid"),
                                                QString::number(process.processId())}, 10000);
        return (found.ok() && !found.out.trimmed().isEmpty()) || process.state() == QProcess::NotRunning;
    }, timeoutMs);
    if (lastSearch)
        *lastSearch = found;
    return found.ok() ? QString::fromLatin1(found.out.trimmed().split('\n').value(0)) : QString();
}

QString visibleWindowOfClass(const QString& windowClass, int timeoutMs)
{
    CommandResult found;
    eventually([&] {
        found = run(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--class"), windowClass}, 10000);
        return found.ok() && !found.out.trimmed().isEmpty();
    }, timeoutMs);
    return found.ok() ? QString::fromLatin1(found.out.trimmed().split('\n').value(0)) : QString();
}

bool activateWindow(const QString& windowId)
{
    return run(QStringLiteral("xdotool"), {QStringLiteral("windowactivate"), QStringLiteral("--sync"), windowId}, 20000).ok()
        && eventually([&] {
               const auto active = run(QStringLiteral("xdotool"), {QStringLiteral("getactivewindow")}, 5000);
               return active.ok() && QString::fromLatin1(active.out.trimmed()) == windowId;
           });
}

} // namespace quillmark::e2e
