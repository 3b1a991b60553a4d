#include "App/SingleInstance.h"

#include "Foundation/Logging.h"

#include <QDeadlineTimer>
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
const QByteArray takeOverAnswer = QByteArrayLiteral("take over\n");
// A running instance answers at once; one that says nothing in this time is treated as one that
// only opened its window.
constexpr int answerWaitMs = 5000;
} // namespace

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
        const bool handedOver = notifyRunningInstance() == Answer::takeOver;
        if (!handedOver || !m_lock->tryLock(takeOverWaitMs)) {
            if (handedOver)
                qCWarning(lcInstance) << "the instance that handed over did not end";
            m_lock.reset();
            return false;
        }
        qCDebug(lcInstance) << "took over from the instance that ran before";
    }
    listen();
    return true;
}

void SingleInstance::listen()
{
    QLocalServer::removeServer(socketPath());
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server->listen(socketPath())) {
        qCDebug(lcInstance) << "cannot listen on" << socketPath() << m_server->errorString();
        return;
    }
    connect(m_server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* socket = m_server->nextPendingConnection()) {
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
                if (!socket->canReadLine() && socket->bytesAvailable() < 64)
                    return;
                // Anything else than the one message is ignored.
                if (socket->readLine(64) == activateMessage) {
                    if (m_awaitingSuccessor) {
                        m_awaitingSuccessor = false;
                        // Out before this process may end: the new start that never hears it
                        // would leave with nobody running.
                        socket->write(takeOverAnswer);
                        socket->flush();
                        socket->waitForBytesWritten(1000);
                        emit successorArrived();
                    } else {
                        emit activationRequested();
                    }
                }
                // Whatever was written still goes out before the connection closes.
                socket->disconnectFromServer();
            });
        }
    });
}

void SingleInstance::awaitSuccessor()
{
    m_awaitingSuccessor = true;
}

void SingleInstance::stopAwaitingSuccessor()
{
    m_awaitingSuccessor = false;
}

SingleInstance::Answer SingleInstance::notifyRunningInstance() const
{
    QLocalSocket socket;
    socket.connectToServer(socketPath());
    if (!socket.waitForConnected(2000))
        return Answer::none;
    socket.write(activateMessage);
    if (!socket.waitForBytesWritten(2000))
        return Answer::none;
    // The running instance closes the connection once it has acted; before that it may answer.
    QDeadlineTimer deadline(answerWaitMs);
    while (!socket.canReadLine() && socket.state() == QLocalSocket::ConnectedState && !deadline.hasExpired())
        socket.waitForReadyRead(static_cast<int>(deadline.remainingTime()));
    const Answer answer = socket.canReadLine() && socket.readLine(64) == takeOverAnswer ? Answer::takeOver : Answer::none;
    socket.disconnectFromServer();
    if (socket.state() != QLocalSocket::UnconnectedState)
        socket.waitForDisconnected(1000);
    return answer;
}

} // namespace quillmark
