#pragma once

#include <QObject>
#include <QString>

#include <memory>

class QLocalServer;
class QLockFile;

namespace quillmark {

// One running Quillmark per X display: a second start asks the first to open its main window and
// leaves. The lock and the socket live in the user's private runtime folder, so no other user can
// reach them; a message carries no data beyond "open".
class SingleInstance final : public QObject {
    Q_OBJECT
public:
    // `key` separates independent sessions (the display); `directory` is where the lock and
    // socket go (the runtime folder when empty).
    explicit SingleInstance(QString key, QString directory = {}, QObject* parent = nullptr);
    ~SingleInstance() override;

    static QString keyForDisplay(const QString& display);

    // True when this process is now the running instance; false when another one holds it, in
    // which case that one has been asked to show itself.
    bool claim();

    QString lockPath() const;
    QString socketPath() const;

signals:
    void activationRequested();

private:
    bool notifyRunningInstance() const;

    QString m_key;
    QString m_directory;
    std::unique_ptr<QLockFile> m_lock;
    QLocalServer* m_server = nullptr;
};

} // namespace quillmark
