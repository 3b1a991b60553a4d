#include "support/TerminalWindow.h"

#include "support/TargetWindow.h"
#include "support/XSession.h"

#include <QFile>
#include <QProcessEnvironment>

#include <cstdio>

namespace quillmark::e2e {

namespace {

// The key that dumps the line (F12, which both terminals send as ESC [ 2 4 ~ and neither takes
// for itself) and the one that empties it (Control+X Control+L).
constexpr char kStartup[] = R"(PS1='$ '
unset PROMPT_COMMAND HISTFILE
bind 'set enable-bracketed-paste on'
__quillmark_dump() { printf '%s' "$READLINE_LINE" > '@DIR@/line.part' && mv -f '@DIR@/line.part' '@DIR@/line'; }
__quillmark_clear() { READLINE_LINE=; READLINE_POINT=0; }
bind -x '"\e[24~": __quillmark_dump'
bind -x '"\C-x\C-l": __quillmark_clear'
: > '@DIR@/ready'
)";

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

} // namespace

TerminalWindow::TerminalWindow(Kind kind) : m_kind(kind) {}

TerminalWindow::~TerminalWindow()
{
    stopProcess(m_process);
}

QString TerminalWindow::markerPath() const
{
    return m_dir.filePath(QStringLiteral("ran"));
}

bool TerminalWindow::markerExists() const
{
    return QFile::exists(markerPath());
}

bool TerminalWindow::start()
{
    const QString startup = m_dir.filePath(QStringLiteral("bashrc"));
    const QString inputrc = m_dir.filePath(QStringLiteral("inputrc"));
    if (!writeFile(startup, QByteArray(kStartup).replace("@DIR@", m_dir.path().toUtf8()))
        || !writeFile(inputrc, "set enable-bracketed-paste on\n"))
        return false;

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("LANG"), QStringLiteral("C.UTF-8"));
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    env.insert(QStringLiteral("INPUTRC"), inputrc);
    env.remove(QStringLiteral("BASH_ENV"));
    if (m_kind == Kind::GnomeTerminal || m_kind == Kind::Konsole) {
        // The desktop's terminals talk to a session bus; without one of the test's own they
        // would start one that outlives the test.
        if (!m_bus.start())
            return false;
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), m_bus.address());
        env.insert(QStringLiteral("GSETTINGS_BACKEND"), QStringLiteral("memory"));
        env.insert(QStringLiteral("NO_AT_BRIDGE"), QStringLiteral("1"));
    }
    m_process.setProcessEnvironment(env);
    m_process.setChildProcessModifier(&dieWithParent);
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process.setWorkingDirectory(m_dir.path());
    const QStringList shell{QStringLiteral("bash"), QStringLiteral("--noprofile"), QStringLiteral("--rcfile"), startup,
                            QStringLiteral("-i")};
    switch (m_kind) {
    case Kind::XTerm: m_process.start(QStringLiteral("xterm"), QStringList{QStringLiteral("-u8"), QStringLiteral("-e")} + shell); break;
    case Kind::Xfce4Terminal:
        // Its own process, not a window of a terminal server another test left running.
        m_process.start(QStringLiteral("xfce4-terminal"),
                        QStringList{QStringLiteral("--disable-server"), QStringLiteral("--hide-menubar"), QStringLiteral("-x")} + shell);
        break;
    case Kind::GnomeTerminal:
        // Its windows belong to a terminal server that the session bus starts. Settings stay in
        // memory.
        m_process.start(QStringLiteral("gnome-terminal"),
                        QStringList{QStringLiteral("--wait"), QStringLiteral("--hide-menubar"), QStringLiteral("--")} + shell);
        break;
    case Kind::Konsole:
        m_process.start(QStringLiteral("konsole"), QStringList{QStringLiteral("--nofork"), QStringLiteral("--hide-menubar"),
                                                               QStringLiteral("--hide-tabbar"), QStringLiteral("-e")} + shell);
        break;
    }
    if (!m_process.waitForStarted(10000)) {
        std::fprintf(stderr, "terminal: cannot start: %s\n", qPrintable(m_process.errorString()));
        return false;
    }
    m_windowId = m_kind == Kind::GnomeTerminal ? visibleWindowOfClass(QStringLiteral("Gnome-terminal"), 30000)
                                               : visibleWindowOf(m_process, 30000);
    if (m_windowId.isEmpty()) {
        std::fprintf(stderr, "terminal: no window shown\n");
        return false;
    }
    if (!eventually([&] { return QFile::exists(m_dir.filePath(QStringLiteral("ready"))); }, 30000)) {
        std::fprintf(stderr, "terminal: bash never read its startup file\n");
        return false;
    }
    const bool focused = activateWindow(m_windowId);
    return focused && clearLine();
}

std::optional<QString> TerminalWindow::line(int timeoutMs)
{
    const QString path = m_dir.filePath(QStringLiteral("line"));
    QFile::remove(path);
    if (!pressKeys({QStringLiteral("F12")}) || !eventually([&] { return QFile::exists(path); }, timeoutMs))
        return std::nullopt;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return QString::fromUtf8(file.readAll());
}

bool TerminalWindow::waitForLine(const QString& expected, int timeoutMs)
{
    return eventually([&] { return line(3000) == expected; }, timeoutMs);
}

bool TerminalWindow::clearLine()
{
    return pressKeys({QStringLiteral("ctrl+x"), QStringLiteral("ctrl+l")}) && waitForLine(QString());
}

} // namespace quillmark::e2e
