#include "support/TargetWindow.h"

#include "support/Typist.h"
#include "support/XSession.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTimer>

#include <csignal>
#include <cstdio>

namespace quillmark::e2e {

TargetWindow::TargetWindow(Kind kind) : m_kind(kind) {}

TargetWindow::~TargetWindow()
{
    resume();
    stopProcess(m_process);
}

bool TargetWindow::start()
{
    m_process.setChildProcessModifier(&dieWithParent);
    m_process.setProcessChannelMode(QProcess::ForwardedChannels);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    m_process.setProcessEnvironment(env);
    const QString state = m_dir.filePath(QStringLiteral("state.json"));
    // On a busy machine the window manager now and then never maps a window that came right after
    // it started: such a window is given up on and the program started once more.
    for (int attempt = 1;; ++attempt) {
        switch (m_kind) {
        case Kind::QtTextEdit: m_process.start(QStringLiteral(QUILLMARK_E2E_TARGET), {state}); break;
        case Kind::QtRichTextEdit: m_process.start(QStringLiteral(QUILLMARK_E2E_TARGET), {state, QStringLiteral("rich")}); break;
        case Kind::QtLineEdit: m_process.start(QStringLiteral(QUILLMARK_E2E_TARGET), {state, QStringLiteral("line")}); break;
        case Kind::GtkEntry: m_process.start(QStringLiteral(QUILLMARK_E2E_GTK_TARGET), {state}); break;
        case Kind::GtkTextView: m_process.start(QStringLiteral(QUILLMARK_E2E_GTK_TARGET), {state, QStringLiteral("text")}); break;
        }
        if (!m_process.waitForStarted(10000)) {
            std::fprintf(stderr, "target window: cannot start: %s\n", qPrintable(m_process.errorString()));
            return false;
        }
        CommandResult found;
        m_windowId = visibleWindowOf(m_process, 30000, &found);
        if (!m_windowId.isEmpty())
            break;
        std::fprintf(stderr, "target window: no window shown (%s): %s\n",
                     m_process.state() == QProcess::NotRunning ? "the program ended" : "still running", found.err.constData());
        if (attempt == 2)
            return false;
        stopProcess(m_process);
    }
    return activate();
}

bool TargetWindow::activate()
{
    return activateWindow(m_windowId);
}

bool TargetWindow::pause()
{
    return m_process.processId() > 0 && ::kill(static_cast<pid_t>(m_process.processId()), SIGSTOP) == 0;
}

bool TargetWindow::resume()
{
    return m_process.processId() > 0 && ::kill(static_cast<pid_t>(m_process.processId()), SIGCONT) == 0;
}

QJsonObject TargetWindow::state() const
{
    QFile file(m_dir.filePath(QStringLiteral("state.json")));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(file.readAll()).object();
}

QString TargetWindow::text() const { return state().value(QStringLiteral("text")).toString(); }
int TargetWindow::caret() const { return state().value(QStringLiteral("caret")).toInt(-1); }
int TargetWindow::pastes() const { return state().value(QStringLiteral("pastes")).toInt(); }

QStringList TargetWindow::strings(const QString& key) const
{
    QStringList result;
    for (const auto& value : state().value(key).toArray())
        result << value.toString();
    return result;
}

namespace {

QList<qint64> numbers(const QStringList& texts)
{
    QList<qint64> result;
    for (const QString& text : texts)
        result << text.toLongLong();
    return result;
}

} // namespace

QList<qint64> TargetWindow::keyArrivals() const
{
    return numbers(strings(QStringLiteral("keys")));
}

QStringList TargetWindow::keyNames() const
{
    return strings(QStringLiteral("keyNames"));
}

QList<qint64> TargetWindow::lastPasteTimes() const
{
    return numbers(strings(QStringLiteral("lastPaste")));
}

QStringList TargetWindow::lastPasteFormats() const
{
    QStringList formats;
    for (const auto& value : state().value(QStringLiteral("formats")).toArray())
        formats << value.toString();
    return formats;
}

QByteArray TargetWindow::lastPasteRtf() const
{
    return QByteArray::fromBase64(state().value(QStringLiteral("rtf")).toString().toLatin1());
}

QJsonArray TargetWindow::pieces() const
{
    return state().value(QStringLiteral("pieces")).toArray();
}

bool TargetWindow::waitForText(const QString& expected, int timeoutMs) const
{
    return eventually([&] { return text() == expected; }, timeoutMs);
}

bool TargetWindow::typeUntil(const QString& typed, const QString& expected)
{
    return activate() && eventually([&] {
        if (!text().isEmpty())
            pressKeys({QStringLiteral("ctrl+a"), QStringLiteral("BackSpace")});
        typeText(typed);
        return waitForText(expected, 3000);
    }, 60000);
}

bool typeText(const QString& text, int delayMs)
{
    Typist& typist = Typist::shared();
    return typist.waitFor(typist.type(text, delayMs));
}

bool pressKeys(const QStringList& keys, int delayMs)
{
    Typist& typist = Typist::shared();
    return typist.waitFor(typist.keys(keys, delayMs));
}

namespace {

QByteArray selectionContents(const QString& selection, const QString& mimeType)
{
    // This process may own the selection and must keep serving it while xclip reads.
    QProcess xclip;
    xclip.setChildProcessModifier(&dieWithParent);
    xclip.start(QStringLiteral("xclip"), {QStringLiteral("-o"), QStringLiteral("-selection"), selection,
                                          QStringLiteral("-t"), mimeType});
    if (!xclip.waitForStarted(10000))
        return {};
    if (!eventually([&] { return xclip.state() == QProcess::NotRunning; }, 10000))
        stopProcess(xclip);
    return xclip.readAllStandardOutput();
}

} // namespace

QByteArray clipboard(const QString& mimeType)
{
    return selectionContents(QStringLiteral("clipboard"), mimeType);
}

QByteArray primarySelection(const QString& mimeType)
{
    return selectionContents(QStringLiteral("primary"), mimeType);
}

QStringList clipboardTargets()
{
    QStringList targets;
    for (const QByteArray& line : clipboard(QStringLiteral("TARGETS")).split('\n')) {
        if (!line.trimmed().isEmpty())
            targets << QString::fromLatin1(line.trimmed());
    }
    return targets;
}

bool eventually(const std::function<bool()>& condition, int timeoutMs)
{
    // The thread that waits here runs the engine under test: it must never sleep, or the engine's
    // timers fire late and the clipboard it serves answers late. It waits for events instead, and
    // a tick wakes it to look at the condition again.
    QDeadlineTimer deadline(timeoutMs);
    QTimer tick;
    tick.start(20);
    while (!condition()) {
        if (deadline.hasExpired())
            return condition();
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return true;
}

} // namespace quillmark::e2e
