#pragma once

#include "Foundation/UserDefaults.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace quillmark {

// A small store of typed values shared between this user's devices. Values are booleans, 64-bit
// floating-point numbers or texts, each kept with its type. Main thread only.
class KeyValueStore : public QObject {
    Q_OBJECT
public:
    // Why values changed from outside this process.
    enum class ChangeReason { ServerChange = 0, InitialSync = 1, QuotaViolation = 2, AccountChange = 3 };
    Q_ENUM(ChangeReason)

    using QObject::QObject;
    ~KeyValueStore() override = default;

    virtual void setBool(const QString& key, bool value) = 0;
    virtual void setDouble(const QString& key, double value) = 0;
    virtual void setString(const QString& key, const QString& value) = 0;
    virtual void remove(const QString& key) = 0;
    // The stored value as a bool, double or QString variant; an invalid variant when absent.
    virtual QVariant value(const QString& key) const = 0;
    // Asks the store to exchange its values with the other devices; false when it cannot now.
    virtual bool synchronize() = 0;

signals:
    // Values changed from outside this process (another device). `keys` names the changed keys.
    void didChangeExternally(quillmark::KeyValueStore::ChangeReason reason, const QStringList& keys);
};

// The local half of the store: the same typed JSON file as the user defaults, rewritten atomically
// after every change. An unreadable file is kept aside (never overwritten) and the store starts empty.
class LocalKeyValueStore final : public KeyValueStore {
    Q_OBJECT
public:
    explicit LocalKeyValueStore(QString filePath, QObject* parent = nullptr);

    // $XDG_DATA_HOME/Quillmark/kvstore.json
    static QString standardFilePath();

    QString filePath() const { return m_values.filePath(); }
    // The error of the last failed write, empty after a successful one.
    QString lastError() const { return m_values.lastError(); }
    // Where an unreadable file was moved at load, empty otherwise.
    QString corruptFileBackupPath() const { return m_values.corruptFileBackupPath(); }

    void setBool(const QString& key, bool value) override;
    void setDouble(const QString& key, double value) override;
    void setString(const QString& key, const QString& value) override;
    void remove(const QString& key) override;
    QVariant value(const QString& key) const override;
    // Writes any change that could not be written before.
    bool synchronize() override;

private:
    UserDefaults m_values;
};

} // namespace quillmark
