#pragma once

#include <QProcess>
#include <QString>

#include <memory>

namespace quillmark::e2e {

// One Syncthing instance for a test: its own home, listening only on 127.0.0.1, with discovery,
// relays, NAT traversal, usage and crash reports and upgrades off, sharing one folder with one
// peer at an explicit address. Started and stopped by the test, by PID.
class SyncthingPeer final {
public:
    // Makes the instance's keys in `home`; false, with error(), when syncthing is missing.
    bool generate(const QString& home);
    const QString& deviceId() const { return m_deviceId; }
    const QString& error() const { return m_error; }

    // Writes the configuration and starts the instance.
    bool start(const QString& folder, int listenPort, const SyncthingPeer& peer, int peerPort);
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
    std::unique_ptr<QProcess> m_process;
};

} // namespace quillmark::e2e
