#pragma once

#include "support/SessionBus.h"

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include <optional>

namespace quillmark::e2e {

// A terminal emulator of the distribution, started in the current X session, running bash at a
// prompt with bracketed paste on and nothing of any user's setup (a startup file and an inputrc
// of the test's own). What the prompt line holds is read back through bash itself: a key bound
// to a shell function writes the line to a file, so the answer is the line editor's own and
// not what the screen shows.
class TerminalWindow final {
public:
    enum class Kind { XTerm, Xfce4Terminal, GnomeTerminal, Konsole };

    explicit TerminalWindow(Kind kind);
    ~TerminalWindow();
    TerminalWindow(const TerminalWindow&) = delete;
    TerminalWindow& operator=(const TerminalWindow&) = delete;

    // Starts the terminal and waits until bash has read its startup file and the window holds
    // the keyboard focus.
    bool start();
    QString windowId() const { return m_windowId; }

    // A file that a command line can create (`touch` it): it exists once such a line has run.
    QString markerPath() const;
    bool markerExists() const;

    // Empties the line through a key bound to that, and checks that it is empty.
    bool clearLine();
    // What the line holds now; none when bash did not answer the key within the deadline.
    std::optional<QString> line(int timeoutMs = 10000);
    // Asks again until the line holds `expected`.
    bool waitForLine(const QString& expected, int timeoutMs = 30000);

private:
    Kind m_kind;
    QTemporaryDir m_dir;
    // Goes after the terminal, which it may have started a server for.
    SessionBus m_bus;
    QProcess m_process;
    QString m_windowId;
};

} // namespace quillmark::e2e
