#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

namespace quillmark::e2e {

// The test's keyboard: a child process that types through an XTEST keyboard of a master device
// of its own, as a physical keyboard would, distinct from the core XTEST keyboard that the program
// under test posts through. Commands are sent without blocking this thread, so the event loop and
// the timers of the code under test keep running while keys arrive.
class Typist final {
public:
    // The one keyboard of this test program, started on first use in the current X session.
    static Typist& shared();

    Typist();
    ~Typist();
    Typist(const Typist&) = delete;
    Typist& operator=(const Typist&) = delete;

    bool start();
    // The XInput id of the keyboard it types through.
    int deviceId() const { return m_deviceId; }
    // Whether another client holds that keyboard with a grab now. Asked by trying to grab it,
    // so nothing may be typed meanwhile.
    bool isHeldElsewhere() const;

    // Sends a command and returns at once; its number, for waitFor().
    int send(const QString& command);
    // Waits (processing events) until the command with that number has been carried out.
    bool waitFor(int command, int timeoutMs = 60000);
    // Sends and waits.
    bool run(const QString& command, int timeoutMs = 60000);

    // One key press and release per character, `paceMs` apart.
    int type(const QString& text, int paceMs);
    // Keys and chords in xdotool's names ("Return", "ctrl+a", "shift+Left").
    int keys(const QStringList& names, int paceMs);

    // When the keys pressed since the last call left the typist (steady clock, microseconds).
    QList<qint64> takeSentTimes();

private:
    QProcess m_process;
    int m_deviceId = -1;
    int m_sent = 0;
    int m_done = 0;
    QList<qint64> m_sentTimes;

    void readLines();
};

} // namespace quillmark::e2e
