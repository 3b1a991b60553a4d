#pragma once

#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>
#include <vector>

namespace quillmark::e2e {

// Runs an X client program against a given display (the test's own session when empty).
struct DisplayCommand {
    int exitCode = -1;
    QByteArray out;
    bool ok() const { return exitCode == 0; }
};
DisplayCommand runOn(const QString& display, const QString& program, const QStringList& arguments,
                     int timeoutMs = 20000);

// A second, bare X server with a tray and no XTest: a session in which the keyboard cannot be
// watched and typed into, as on a machine without keyboard access.
class DisplayWithoutKeyboardAccess final {
public:
    ~DisplayWithoutKeyboardAccess();
    bool start();
    QString display() const { return m_display; }
    QString error() const { return m_error; }

private:
    std::vector<std::unique_ptr<QProcess>> m_processes;
    QString m_display;
    QString m_error;
};

// The real quillmark program, started with the test's home and its own runtime folder.
class RunningApp final {
public:
    ~RunningApp();
    bool start(const QString& display = {});
    void stop();
    // Starts the program a second time in the same session; true when that one left at once,
    // as a second instance does.
    bool startSecondInstance();
    qint64 pid() const { return m_process.processId(); }
    QString display() const { return m_display; }
    bool isRunning() const { return m_process.state() == QProcess::Running; }

    // The app's tray icon window once a tray has embedded it, else empty.
    QString trayIconWindow() const;
    // The geometry of a window, in screen coordinates.
    QRect geometry(const QString& window) const;
    // A mapped window of the app with the given width (the tray popup is 280 wide).
    QString visibleWindowOfWidth(int width) const;
    QString windowName(const QString& window) const;

private:
    QProcessEnvironment environment() const;

    QProcess m_process;
    QTemporaryDir m_runtime;
    QString m_display;
};

// The contents of part of a display's screen, read through Xlib.
QImage grabScreen(const QString& display, const QRect& area);

} // namespace quillmark::e2e
