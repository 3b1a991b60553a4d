#include "App/SingleInstance.h"

#include "Foundation/Logging.h"

#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QRegularExpression>
#include <QStandardPaths>

namespace quillmark {

QUILLMARK_LOGGING_CATEGORY(lcInstance, "quillmark.app.instance")

namespace {
const QByteArray activateMessage = QByteArrayLiteral("open\n");
}

SingleInstance::SingleInstance(QString key, QString directory, QObject* parent)
    : QObject(parent), m_key(std::move(key)), m_directory(std::move(directory))
{
    if (m_directory.isEmpty())
        m_directory = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (m_directory.isEmpty())
        m_directory = QDir::tempPath();
}

SingleInstance::~SingleInstance()
{
    if (m_server)
        m_server->close();
}

QString SingleInstance::keyForDisplay(const QString& display)
{
    QString key = display;
    key.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9.]")), QStringLiteral("_"));
    return key.isEmpty() ? QStringLiteral("default") : key;
}

QString SingleInstance::lockPath() const
{
    return QDir(m_directory).filePath(QStringLiteral("quillmark-%1.lock").arg(m_key));
}

QString SingleInstance::socketPath() const
{
    return QDir(m_directory).filePath(QStringLiteral("quillmark-%1.socket").arg(m_key));
}

bool SingleInstance::claim()
{
    QDir().mkpath(m_directory);
    m_lock = std::make_unique<QLockFile>(lockPath());
    // A lock left by a crashed instance is taken over once its process is gone.
    m_lock->setStaleLockTime(0);
    if (!m_lock->tryLock(0)) {
        qCDebug(lcInstance) << "another instance holds" << lockPath();
        m_lock.reset();
        notifyRunningInstance();
        return false;
    }
    QLocalServer::removeServer(socketPath());
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server->listen(socketPath())) {
        qCDebug(lcInstance) << "cannot listen on" << socketPath() << m_server->errorString();
        return true;
    }
    connect(m_server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* socket = m_server->nextPendingConnection()) {
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
                if (!socket->canReadLine() && socket->bytesAvailable() < 64)
                    return;
                // Anything else than the one message is ignored.
                if (socket->readLine(64) == activateMessage)
                    emit activationRequested();
                socket->disconnectFromServer();
            });
        }
    });
    return true;
}

bool SingleInstance::notifyRunningInstance() const
{
    QLocalSocket socket;
    socket.connectToServer(socketPath());
    if (!socket.waitForConnected(2000))
        return false;
    socket.write(activateMessage);
    const bool written = socket.waitForBytesWritten(2000);
    socket.disconnectFromServer();
    if (socket.state() != QLocalSocket::UnconnectedState)
        socket.waitForDisconnected(1000);
    return written;
}

} // namespace quillmark
