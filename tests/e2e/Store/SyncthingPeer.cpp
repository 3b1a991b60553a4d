#include "SyncthingPeer.h"

#include "support/XSession.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QHostAddress>
#include <QRegularExpression>
#include <QTcpServer>

namespace quillmark::e2e {

namespace {

// %1 the folder, %2 this instance's id, %3 the folder's peer devices, %4 the peers, %5 the port.
const char* const configTemplate = R"(<configuration version="36">
    <folder id="quillmark" label="quillmark" path="%1" type="sendreceive" rescanIntervalS="2" fsWatcherEnabled="true" fsWatcherDelayS="1" ignorePerms="false" autoNormalize="true">
        <filesystemType>basic</filesystemType>
        <device id="%2"></device>
%3        <minDiskFree unit="%">0</minDiskFree>
        <maxConflicts>10</maxConflicts>
    </folder>
    <device id="%2" name="self" compression="metadata"><address>dynamic</address></device>
%4    <gui enabled="false" tls="false"><address>127.0.0.1:0</address></gui>
    <options>
        <listenAddress>tcp://127.0.0.1:%5</listenAddress>
        <globalAnnounceEnabled>false</globalAnnounceEnabled>
        <localAnnounceEnabled>false</localAnnounceEnabled>
        <relaysEnabled>false</relaysEnabled>
        <natEnabled>false</natEnabled>
        <startBrowser>false</startBrowser>
        <urAccepted>-1</urAccepted>
        <autoUpgradeIntervalH>0</autoUpgradeIntervalH>
        <crashReportingEnabled>false</crashReportingEnabled>
        <stunKeepaliveStartS>0</stunKeepaliveStartS>
        <reconnectionIntervalS>1</reconnectionIntervalS>
        <minHomeDiskFree unit="%">0</minHomeDiskFree>
    </options>
</configuration>
)";

} // namespace

int SyncthingPeer::freePort()
{
    QTcpServer server;
    if (!server.listen(QHostAddress::LocalHost, 0))
        return 0;
    return server.serverPort();
}

bool SyncthingPeer::generate(const QString& home)
{
    m_home = home;
    QDir().mkpath(home);
    const CommandResult generated =
        run(QStringLiteral("syncthing"), {QStringLiteral("generate"), QStringLiteral("--home=") + home, QStringLiteral("--no-default-folder"),
                                          QStringLiteral("--skip-port-probing")});
    const auto match = QRegularExpression(QStringLiteral("Device ID: ([A-Z0-9-]{63})")).match(QString::fromUtf8(generated.out + generated.err));
    if (!generated.ok() || !match.hasMatch()) {
        m_error = QStringLiteral("syncthing generate failed: ") + QString::fromUtf8(generated.err);
        return false;
    }
    m_deviceId = match.captured(1);
    return true;
}

bool SyncthingPeer::start(const QString& folder, int listenPort, const SyncthingPeer& peer, int peerPort)
{
    return start(folder, listenPort, {{&peer, peerPort}});
}

bool SyncthingPeer::start(const QString& folder, int listenPort, const std::vector<Link>& peers)
{
    QDir().mkpath(folder + QStringLiteral("/.stfolder"));
    QFile config(m_home + QStringLiteral("/config.xml"));
    if (!config.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        m_error = config.errorString();
        return false;
    }
    QString sharedWith;
    QString devices;
    for (const Link& link : peers) {
        sharedWith += QStringLiteral("        <device id=\"%1\"></device>\n").arg(link.peer->deviceId());
        devices += QStringLiteral("    <device id=\"%1\" name=\"peer\" compression=\"metadata\"><address>tcp://127.0.0.1:%2</address></device>\n")
                       .arg(link.peer->deviceId())
                       .arg(link.port);
    }
    config.write(QString::fromLatin1(configTemplate).arg(folder.toHtmlEscaped(), m_deviceId, sharedWith, devices).arg(listenPort).toUtf8());
    config.close();

    // What an earlier run of this instance printed stays in the log, and is not looked at below.
    m_logOfThisRun = log().size();
    m_process = std::make_unique<QProcess>();
    m_process->setChildProcessModifier(&dieWithParent);
    m_process->setProcessChannelMode(QProcess::MergedChannels);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), m_home);
    environment.insert(QStringLiteral("STNORESTART"), QStringLiteral("1"));
    environment.insert(QStringLiteral("STNOUPGRADE"), QStringLiteral("1"));
    m_process->setProcessEnvironment(environment);
    m_process->start(QStringLiteral("syncthing"),
                     {QStringLiteral("serve"), QStringLiteral("--home=") + m_home, QStringLiteral("--no-browser"), QStringLiteral("--no-restart"),
                      QStringLiteral("--no-upgrade"), QStringLiteral("--no-default-folder"), QStringLiteral("--skip-port-probing")});
    if (!m_process->waitForStarted(10000)) {
        m_error = m_process->errorString();
        return false;
    }
    // The port was free when it was chosen; another program may have taken it since.
    m_portTaken = false;
    const QByteArray listening = QStringLiteral("TCP listener (127.0.0.1:%1) starting").arg(listenPort).toLatin1();
    QDeadlineTimer deadline(60000);
    while (!deadline.hasExpired() && m_process->state() == QProcess::Running) {
        m_process->waitForReadyRead(200);
        const QByteArray printed = log().mid(m_logOfThisRun);
        if (printed.contains(listening))
            return true;
        if (printed.contains("bind: address already in use")) {
            m_portTaken = true;
            break;
        }
    }
    m_error = m_portTaken ? QStringLiteral("port %1 is taken").arg(listenPort)
                          : QStringLiteral("syncthing does not listen on port %1:\n").arg(listenPort) + QString::fromUtf8(log());
    stop();
    return false;
}

bool SyncthingPeer::waitForInitialScan(int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!deadline.hasExpired() && m_process && m_process->state() == QProcess::Running) {
        if (log().mid(m_logOfThisRun).contains("Completed initial scan"))
            return true;
        m_process->waitForReadyRead(200);
    }
    return false;
}

QByteArray SyncthingPeer::log() const
{
    if (m_process)
        m_log += m_process->readAll();
    return m_log;
}

void SyncthingPeer::stop()
{
    if (!m_process || m_process->state() == QProcess::NotRunning)
        return;
    m_process->terminate();
    if (!m_process->waitForFinished(10000)) {
        m_process->kill();
        m_process->waitForFinished(5000);
    }
}

SyncthingPeer::~SyncthingPeer()
{
    stop();
}

} // namespace quillmark::e2e
