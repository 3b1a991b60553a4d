#include "AppSession.h"

#include "App/AppKeys.h"
#include "Foundation/UserDefaults.h"
#include "support/TargetWindow.h"
#include "support/TestEnvironment.h"
#include "support/XSession.h"

#include "App/AppKeys.h"
#include "Foundation/UserDefaults.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QThread>

#include <gtest/gtest.h>
#include <signal.h>

namespace quillmark::e2e {

namespace {

QProcessEnvironment environmentFor(const QString& display)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (!display.isEmpty())
        env.insert(QStringLiteral("DISPLAY"), display);
    return env;
}

QString activeDisplay(const QString& display)
{
    return display.isEmpty() ? qEnvironmentVariable("DISPLAY") : display;
}

QStringList windowIds(const QByteArray& out);

} // namespace

QString libraryPath()
{
    return qEnvironmentVariable("XDG_DATA_HOME") + QStringLiteral("/Quillmark/Quillmark.sqlite");
}

void markWelcomeShown()
{
    UserDefaults preferences(UserDefaults::standardFilePath());
    preferences.setBool(AppKeys::hasShownWelcome.key, true);
    ASSERT_TRUE(preferences.synchronize());
}

XSession::Options withoutKeyboardAccess()
{
    return {.screen = QStringLiteral("1024x640x24"), .xtest = false, .windowManager = false, .exportDisplay = false};
}

RunningApp::~RunningApp()
{
    stop();
}

QProcessEnvironment RunningApp::environment() const
{
    QProcessEnvironment env = environmentFor(m_display);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    // A runtime folder of its own: the single-instance lock of another test's app is not ours.
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_runtime.path());
    env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
    for (const QString& name : m_extraEnvironment.keys())
        env.insert(name, m_extraEnvironment.value(name));
    return env;
}

bool RunningApp::startSecondInstance()
{
    QProcess second;
    second.setProcessEnvironment(environment());
    second.setChildProcessModifier(&dieWithParent);
    second.setProcessChannelMode(QProcess::ForwardedChannels);
    second.start(m_program, {});
    if (!second.waitForStarted(10000))
        return false;
    if (!second.waitForFinished(30000)) {
        second.kill();
        second.waitForFinished(3000);
        return false;
    }
    return second.exitStatus() == QProcess::NormalExit && second.exitCode() == 0;
}

bool RunningApp::start(const QString& display, std::function<void()> inChild)
{
    m_display = activeDisplay(display);
    m_process.setProcessEnvironment(environment());
    m_process.setChildProcessModifier([inChild = std::move(inChild)] {
        dieWithParent();
        if (inChild)
            inChild();
    });
    m_process.setProcessChannelMode(QProcess::ForwardedChannels);
    m_process.start(m_program, {});
    return m_process.waitForStarted(10000);
}

bool RunningApp::isRunning() const
{
    if (m_relaunched)
        return ::kill(pid_t(m_relaunched), 0) == 0;
    return m_process.state() == QProcess::Running;
}

bool RunningApp::followRelaunch(const QString& title, int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    if (!m_process.waitForFinished(int(std::max<qint64>(deadline.remainingTime(), 0))))
        return false;
    const QString pattern = QStringLiteral("^%1( \u2014 Quillmark)?$").arg(QRegularExpression::escape(title));
    return eventually(
        [&] {
            const auto found = runOn(m_display, QStringLiteral("xdotool"),
                                     {QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"), pattern});
            const QStringList ids = windowIds(found.out);
            if (ids.isEmpty())
                return false;
            const auto owner = runOn(m_display, QStringLiteral("xdotool"), {QStringLiteral("getwindowpid"), ids.last()});
            m_relaunched = owner.out.trimmed().toLongLong();
            return m_relaunched > 0;
        },
        int(std::max<qint64>(deadline.remainingTime(), 0)));
}

void RunningApp::stop()
{
    if (m_relaunched) {
        const auto pid = pid_t(m_relaunched);
        ::kill(pid, SIGTERM);
        if (!eventually([pid] { return ::kill(pid, 0) != 0; }, 5000))
            ::kill(pid, SIGKILL);
        m_relaunched = 0;
    }
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.terminate();
    if (!m_process.waitForFinished(5000)) {
        m_process.kill();
        m_process.waitForFinished(3000);
    }
}

namespace {

QStringList windowIds(const QByteArray& out)
{
    QStringList ids;
    for (const QByteArray& line : out.split('\n')) {
        const QByteArray id = line.trimmed();
        if (!id.isEmpty())
            ids << QString::fromLatin1(id);
    }
    return ids;
}

// The parent of a window as xwininfo reports it, as a decimal id; empty at the root.
QString parentOf(const QString& display, const QString& window)
{
    const auto info = runOn(display, QStringLiteral("xwininfo"), {QStringLiteral("-children"), QStringLiteral("-id"), window});
    if (!info.ok())
        return {};
    const QString text = QString::fromLatin1(info.out);
    const auto root = QRegularExpression(QStringLiteral("Root window id: (0x[0-9a-f]+)")).match(text);
    const auto parent = QRegularExpression(QStringLiteral("Parent window id: (0x[0-9a-f]+)")).match(text);
    if (!parent.hasMatch() || (root.hasMatch() && root.captured(1) == parent.captured(1)))
        return {};
    bool ok = false;
    const qulonglong id = parent.captured(1).toULongLong(&ok, 16);
    return ok ? QString::number(id) : QString();
}

} // namespace

QString RunningApp::trayIconWindow() const
{
    const auto trayers = runOn(m_display, QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--class"), QStringLiteral("trayer")});
    const QStringList trayWindows = windowIds(trayers.out);
    if (trayWindows.isEmpty())
        return {};
    const auto ours = runOn(m_display, QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--pid"), QString::number(pid())});
    for (const QString& window : windowIds(ours.out)) {
        QString ancestor = parentOf(m_display, window);
        for (int depth = 0; depth < 8 && !ancestor.isEmpty(); ++depth) {
            if (trayWindows.contains(ancestor))
                return window;
            ancestor = parentOf(m_display, ancestor);
        }
    }
    return {};
}

QRect RunningApp::geometry(const QString& window) const
{
    const auto info = runOn(m_display, QStringLiteral("xdotool"), {QStringLiteral("getwindowgeometry"), QStringLiteral("--shell"), window});
    if (!info.ok())
        return {};
    QRect rect;
    for (const QByteArray& line : info.out.split('\n')) {
        const QList<QByteArray> pair = line.split('=');
        if (pair.size() != 2)
            continue;
        const int value = pair[1].trimmed().toInt();
        if (pair[0] == "X")
            rect.moveLeft(value);
        else if (pair[0] == "Y")
            rect.moveTop(value);
        else if (pair[0] == "WIDTH")
            rect.setWidth(value);
        else if (pair[0] == "HEIGHT")
            rect.setHeight(value);
    }
    return rect;
}

QString RunningApp::windowName(const QString& window) const
{
    return QString::fromUtf8(runOn(m_display, QStringLiteral("xdotool"), {QStringLiteral("getwindowname"), window}).out.trimmed());
}

QString RunningApp::windowTitled(const QString& title) const
{
    const QString pattern = QStringLiteral("^%1( \u2014 Quillmark)?$").arg(QRegularExpression::escape(title));
    const auto found = runOn(m_display, QStringLiteral("xdotool"),
                             {QStringLiteral("search"), QStringLiteral("--all"), QStringLiteral("--onlyvisible"), QStringLiteral("--pid"),
                              QString::number(pid()), QStringLiteral("--name"), pattern});
    const QStringList ids = windowIds(found.out);
    return ids.isEmpty() ? QString() : ids.last();
}

bool ensureTray()
{
    static const bool started = XSession::current() && XSession::current()->startTray();
    return started;
}

QString openNewSnippetSheet(const RunningApp& app, const QString& libraryWindow)
{
    // Walk down from the detail column's centre until the sheet opens: the text and the symbol
    // above the button ignore clicks.
    const QRect window = app.geometry(libraryWindow);
    const int columnCentre = window.x() + window.width() * 3 / 4;
    QString sheet;
    for (int dy = -20; dy <= 140 && sheet.isEmpty(); dy += 8) {
        for (int dx : {0, -40, 40}) {
            if (!clickAt(QPoint(columnCentre + dx, window.y() + window.height() / 2 + dy)))
                return {};
            if (eventually([&] { return !(sheet = app.windowTitled(QStringLiteral("New Snippet"))).isEmpty(); }, 400))
                break;
        }
    }
    return sheet;
}

bool fillNewSnippetSheet(const RunningApp& app, const QString& sheet, const QString& title, const QString& abbreviation)
{
    // The Title field holds the focus; Tab walks Abbreviation, Category, the plus button, Cancel
    // and Create.
    const QStringList toCreate(4, QStringLiteral("Tab"));
    return focusWindow(sheet) && typeText(title) && pressKeys({QStringLiteral("Tab")}) && typeText(abbreviation)
           && pressKeys(toCreate + QStringList{QStringLiteral("space")})
           && eventually([&] { return app.windowTitled(QStringLiteral("New Snippet")).isEmpty(); });
}

QString libraryWindow(const RunningApp& app)
{
    QString window;
    const bool shown = eventually([&] { return !(window = app.windowTitled(QStringLiteral("Quillmark"))).isEmpty(); }, 60000)
        && focusWindow(window) && eventually([&] { return app.geometry(window).width() > 600; });
    return shown ? window : QString();
}

void snapshot(const QString& name)
{
    QGuiApplication::primaryScreen()->grabWindow(0).save(QDir(quillmark::test::artifactsDir()).filePath(name + QStringLiteral(".png")));
}

bool focusWindow(const QString& window)
{
    return eventually([&] {
        run(QStringLiteral("xdotool"), {QStringLiteral("windowactivate"), QStringLiteral("--sync"), window});
        return QString::fromLatin1(run(QStringLiteral("xdotool"), {QStringLiteral("getactivewindow")}).out.trimmed()) == window;
    });
}

bool clickAt(const QPoint& point)
{
    return run(QStringLiteral("xdotool"), {QStringLiteral("mousemove"), QStringLiteral("--sync"), QString::number(point.x()),
                                           QString::number(point.y()), QStringLiteral("click"), QStringLiteral("1")})
        .ok();
}

QString RunningApp::visibleWindowOfWidth(int width) const
{
    const auto ours = runOn(m_display, QStringLiteral("xdotool"),
                            {QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--pid"), QString::number(pid())});
    for (const QString& window : windowIds(ours.out)) {
        if (geometry(window).width() == width)
            return window;
    }
    return {};
}

} // namespace quillmark::e2e
