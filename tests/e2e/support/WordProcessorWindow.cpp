#include "support/WordProcessorWindow.h"

#include "support/TargetWindow.h"
#include "support/XSession.h"

#include <cstdio>

namespace quillmark::e2e {

WordProcessorWindow::WordProcessorWindow() = default;

WordProcessorWindow::~WordProcessorWindow()
{
    stopProcess(m_process);
}

bool WordProcessorWindow::start()
{
    m_process.setChildProcessModifier(&dieWithParent);
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Its settings, recent files and autosaves stay in a folder of this test.
    env.insert(QStringLiteral("HOME"), m_profile.path());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_profile.filePath(QStringLiteral("config")));
    m_process.setProcessEnvironment(env);
    m_process.start(QStringLiteral("abiword"), {});
    if (!m_process.waitForStarted(10000)) {
        std::fprintf(stderr, "word processor: cannot start: %s\n", qPrintable(m_process.errorString()));
        return false;
    }
    m_windowId = visibleWindowOf(m_process, 60000);
    if (m_windowId.isEmpty()) {
        std::fprintf(stderr, "word processor: no window shown\n");
        return false;
    }
    const bool active = activateWindow(m_windowId);
    // The document takes keys once it is drawn: a first key typed and read back says so.
    return active && eventually([this] { return clear() && typeText(QStringLiteral("x")) && text() == u"x"; }, 60000)
        && clear();
}

bool WordProcessorWindow::clear()
{
    return pressKeys({QStringLiteral("ctrl+a"), QStringLiteral("BackSpace")}, 40);
}

QString WordProcessorWindow::text()
{
    // A mark on the clipboard first, so that a copy that did not happen is never read as one.
    static const QByteArray kMark("\x01no copy\x01");
    if (!run(QStringLiteral("xclip"), {"-i", "-selection", "clipboard"}, 10000, kMark).ok())
        return {};
    if (!pressKeys({QStringLiteral("ctrl+a"), QStringLiteral("ctrl+c")}, 40))
        return {};
    QByteArray bytes;
    eventually([&] {
        bytes = clipboard(QStringLiteral("UTF8_STRING"));
        return bytes != kMark;
    }, 5000);
    if (bytes == kMark)
        return {};
    while (bytes.endsWith('\0') || bytes.endsWith('\n'))
        bytes.chop(1);
    return QString::fromUtf8(bytes);
}

bool WordProcessorWindow::waitForText(const QString& expected, int timeoutMs)
{
    return eventually([&] {
        m_lastText = text();
        return m_lastText == expected;
    }, timeoutMs);
}

} // namespace quillmark::e2e
