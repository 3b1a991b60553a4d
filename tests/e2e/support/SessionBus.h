#pragma once

#include <QProcess>
#include <QString>

namespace quillmark::e2e {

// A D-Bus session bus of the test's own, for the programs that need one (a terminal whose windows
// a server on the bus shows, a desktop's applications that ask it for their settings). What the bus
// starts writes nowhere the test runner reads, so nothing it leaves running holds the test's output
// open.
class SessionBus final {
public:
    SessionBus() = default;
    ~SessionBus();
    SessionBus(const SessionBus&) = delete;
    SessionBus& operator=(const SessionBus&) = delete;

    bool start();
    QString address() const { return m_address; }

private:
    QProcess m_daemon;
    QString m_address;
};

} // namespace quillmark::e2e
