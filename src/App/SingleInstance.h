#pragma once

#include <QObject>
#include <QString>

#include <memory>

class QLocalServer;
class QLockFile;

namespace quillmark {

// One running Quillmark per X display: a second start asks the first to open its main window and
// leaves. The lock and the socket live in the user's private runtime folder, so no other user can
// reach them; a message carries no data beyond "open", and the only answer is that the second
// start is to take over.
//
// Taking over is how a copy started elsewhere (the move to the applications folder) replaces this
// process: while awaitSuccessor() holds, the next start that reaches this instance is told to take
// over, waits for this process to end and goes on as the running instance. So this process ends
// only once that start has shown it runs.
class SingleInstance final : public QObject {
    Q_OBJECT
public:
    // `key` separates independent sessions (the display); `directory` is where the lock and
    // socket go (the runtime folder when empty).
    explicit SingleInstance(QString key, QString directory = {}, QObject* parent = nullptr);
    ~SingleInstance() override;

    static QString keyForDisplay(const QString& display);

    // How long a start told to take over waits for the running instance to end.
    static constexpr int takeOverWaitMs = 30000;

    // True when this process is now the running instance: it was free, or the running one handed
    // it over and ended. False when another one holds it, in which case that one has been asked to
    // show itself.
    bool claim();

    // The next start that reaches this instance takes its place instead of opening the window:
    // successorArrived() follows, and this process is then to end. One start only.
    void awaitSuccessor();
    // Later starts open the window again.
    void stopAwaitingSuccessor();
    bool isAwaitingSuccessor() const { return m_awaitingSuccessor; }

    QString lockPath() const;
    QString socketPath() const;

signals:
    void activationRequested();
    void successorArrived();

private:
    enum class Answer { none, takeOver };
    Answer notifyRunningInstance() const;
    void listen();

    QString m_key;
    QString m_directory;
    std::unique_ptr<QLockFile> m_lock;
    QLocalServer* m_server = nullptr;
    bool m_awaitingSuccessor = false;
};

} // namespace quillmark
