#pragma once

#include "support/XSession.h"

#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <functional>

namespace quillmark::e2e {

// A second, bare X server with no XTest and no window manager, to which a tray is added: a session
// in which the keyboard cannot be watched and typed into, as on a machine without keyboard access.
XSession::Options withoutKeyboardAccess();

// The snippet library file the program opens in the test's home.
QString libraryPath();

// The first-run callout counts as seen in the test's home: it stays away from what a test looks at.
void markWelcomeShown();

// The real quillmark program, started with the test's home and its own runtime folder.
class RunningApp final {
public:
    ~RunningApp();
    // The program to start; the built one unless set.
    void setProgram(const QString& path) { m_program = path; }
    // A variable of the program's environment beside those every start has (a scale, say).
    void setEnvironmentValue(const QString& name, const QString& value) { m_extraEnvironment.insert(name, value); }
    // `inChild` runs in the program's process before it starts (dieWithParent always does).
    bool start(const QString& display = {}, std::function<void()> inChild = {});
    void stop();
    // Starts the program a second time in the same session; true when that one left at once,
    // as a second instance does.
    bool startSecondInstance();
    // After the program relaunched itself: waits for the started process to end, then takes on
    // the instance that shows a window titled `title` in its place. True when that one shows.
    bool followRelaunch(const QString& title, int timeoutMs = 60000);
    // The program's process: the one started, or the one a relaunch brought in its place.
    qint64 pid() const { return m_relaunched ? m_relaunched : m_process.processId(); }
    QString display() const { return m_display; }
    bool isRunning() const;

    // The app's tray icon window once a tray has embedded it, else empty.
    QString trayIconWindow() const;
    // The geometry of a window, in screen coordinates.
    QRect geometry(const QString& window) const;
    // A mapped window of the app with the given width (the tray popup is 280 wide).
    QString visibleWindowOfWidth(int width) const;
    QString windowName(const QString& window) const;
    // A mapped window of the app with this title (the platform may add " — Quillmark"), else empty.
    QString windowTitled(const QString& title) const;

private:
    QProcessEnvironment environment() const;

    QString m_program = QStringLiteral(QUILLMARK_APP_BINARY);
    QProcessEnvironment m_extraEnvironment;
    QProcess m_process;
    // Not our child: the relaunch started it, detached.
    qint64 m_relaunched = 0;
    QTemporaryDir m_runtime;
    QString m_display;
};

// Starts the session's tray, once per test program; false when it cannot.
bool ensureTray();

// Waits for the library window (without a tray it opens at launch) and gives it the focus; empty
// when it did not open.
QString libraryWindow(const RunningApp& app);

// Clicks "New Snippet" in the middle of an empty library's detail column until the sheet opens;
// the sheet's window, or empty.
QString openNewSnippetSheet(const RunningApp& app, const QString& libraryWindow);

// Types the title and the abbreviation into the open New Snippet sheet and presses Create; true
// once the sheet has closed.
bool fillNewSnippetSheet(const RunningApp& app, const QString& sheet, const QString& title, const QString& abbreviation);

// Activates the window and waits until the window manager reports it active.
bool focusWindow(const QString& window);
// A click of the first button at a point of the current display.
bool clickAt(const QPoint& point);

// The whole screen of the test's display, saved under the test artefacts as <name>.png.
void snapshot(const QString& name);

// The contents of part of a display's screen, read through Xlib.
QImage grabScreen(const QString& display, const QRect& area);

} // namespace quillmark::e2e
