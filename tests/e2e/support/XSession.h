#pragma once

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>
#include <vector>

namespace quillmark::e2e {

// A private X session for end-to-end tests: Xvfb on a display of its own (no TCP), a window
// manager, and optionally a system tray. Everything it starts is stopped by PID when it goes away,
// and the children die with the test process if it is killed.
class XSession final {
public:
    struct Options {
        QString screen = QStringLiteral("1280x800x24");
        // Without XTest nothing can be typed into the session, and its keyboard cannot be watched.
        bool xtest = true;
        bool windowManager = true;
        // Points this process's DISPLAY at the session (the test program's own session does).
        bool exportDisplay = true;
    };

    XSession() : XSession(Options{}) {}
    explicit XSession(Options options);
    ~XSession();
    XSession(const XSession&) = delete;
    XSession& operator=(const XSession&) = delete;

    // Starts Xvfb and the window manager. False, with error(), when it cannot.
    bool start();
    bool startTray();
    void stop();
    // Programs run on this session's display.
    QProcessEnvironment environment() const;

    QString display() const { return m_display; }
    QString error() const { return m_error; }
    QString runtimeDir() const { return m_dir ? m_dir->path() : QString(); }

    // The session that E2EMain started for this test program.
    static XSession* current();
    static void setCurrent(XSession* session);

private:
    QProcess* spawn(const QString& program, const QStringList& arguments);

    Options m_options;
    std::unique_ptr<QTemporaryDir> m_dir;
    std::vector<std::unique_ptr<QProcess>> m_processes;
    QString m_display;
    QString m_error;
};

// Runs a program to completion (bounded) in the session and returns its standard output.
struct CommandResult {
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
    bool ok() const { return exitCode == 0; }
};
CommandResult run(const QString& program, const QStringList& arguments, int timeoutMs = 30000,
                  const QByteArray& input = {});
// The same on another display.
CommandResult runOn(const QString& display, const QString& program, const QStringList& arguments,
                    int timeoutMs = 30000);

// The first window `process` shows, looked for until one shows, the process ends or `timeoutMs`
// has passed; empty when none showed. `lastSearch`, when given, gets the last search's result.
QString visibleWindowOf(const QProcess& process, int timeoutMs, CommandResult* lastSearch = nullptr);
// The same for a window of this class (a program whose windows another process shows).
QString visibleWindowOfClass(const QString& windowClass, int timeoutMs);
// Raises the window and waits until the window manager reports it active.
bool activateWindow(const QString& windowId);

// Child processes get this modifier so that they die with the test program.
void dieWithParent();
// Makes the test program the parent of whatever its children leave running (services a bus of its
// own started, say), and ends those once it is done with them.
void adoptOrphans();
void endOrphans();

// Asks a child to end, then ends it.
void stopProcess(QProcess& process);

} // namespace quillmark::e2e
