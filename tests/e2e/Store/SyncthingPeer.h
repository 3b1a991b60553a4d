#pragma once

#include <QProcess>
#include <QString>

#include <memory>
#include <vector>

namespace quillmark::e2e {

// One Syncthing instance for a test: its own home, listening only on 127.0.0.1, with discovery,
// relays, NAT traversal, usage and crash reports and upgrades off, sharing one folder with its
// peers at explicit addresses, and keeping conflict copies as a folder made in Syncthing's own
// interface does (a folder read from a configuration file without the setting keeps none).
// Started and stopped by the test, by PID.
class SyncthingPeer final {
public:
    // A peer and the port it listens on.
    struct Link {
        const SyncthingPeer* peer;
        int port;
    };

    // Makes the instance's keys in `home`; false, with error(), when syncthing is missing.
    bool generate(const QString& home);
    const QString& deviceId() const { return m_deviceId; }
    const QString& error() const { return m_error; }

    // Writes the configuration, starts the instance and waits until it listens on its port.
    // False, with error(), when it does not; portTaken() then says whether another program had
    // the port (engineers and CI run these tests side by side), so that new ports are worth a try.
    bool start(const QString& folder, int listenPort, const SyncthingPeer& peer, int peerPort);
    bool start(const QString& folder, int listenPort, const std::vector<Link>& peers);
    bool portTaken() const { return m_portTaken; }
    // Waits until the instance has scanned its folder once since it was started.
    bool waitForInitialScan(int timeoutMs);
    void stop();
    // What the instance printed, for the failure message of a test.
    QByteArray log() const;
    ~SyncthingPeer();

    // A TCP port on 127.0.0.1 that nothing listens on right now.
    static int freePort();

private:
    QString m_home;
    QString m_deviceId;
    QString m_error;
    bool m_portTaken = false;
    std::unique_ptr<QProcess> m_process;
    mutable QByteArray m_log;
    qsizetype m_logOfThisRun = 0; // where this run's output starts in m_log
};

} // namespace quillmark::e2e
