#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <map>
#include <mutex>
#include <optional>

namespace quillmark {

// The user's preferences: a typed key-value file written atomically. Each value keeps the type it
// was stored with, so "a stored Boolean, if the key exists" can be told apart from "false because
// nothing is stored". Reads and writes are safe from any thread; writes reach the disk on the next
// event-loop turn of the object's thread, or at once with synchronize().
class UserDefaults final : public QObject {
    Q_OBJECT
public:
    enum class Type { Bool, Integer, Double, String, Bytes, Date };

    explicit UserDefaults(QString filePath, QObject* parent = nullptr);
    ~UserDefaults() override;

    // The application's own preferences, the instance over standardFilePath() that the
    // composition root made.
    static UserDefaults& standard();
    // $XDG_CONFIG_HOME/Quillmark/preferences.json
    static QString standardFilePath();

    QString filePath() const { return m_filePath; }

    bool contains(const QString& key) const;
    std::optional<Type> typeOf(const QString& key) const;
    QStringList keys() const;

    // Strict reads: a value only when one of exactly that type is stored.
    std::optional<bool> boolValue(const QString& key) const;
    std::optional<qint64> integerValue(const QString& key) const;
    std::optional<double> doubleValue(const QString& key) const;
    std::optional<QString> stringValue(const QString& key) const;
    std::optional<QByteArray> bytesValue(const QString& key) const;
    std::optional<QDateTime> dateValue(const QString& key) const;
    // The stored value as a variant of its own type (bool, qint64, double, QString, QByteArray,
    // QDateTime), or an invalid variant when absent.
    QVariant value(const QString& key) const;

    // Lenient reads in the manner of a preferences API: numbers and numeric strings convert,
    // absence gives false / 0 / 0.0.
    bool boolForKey(const QString& key) const;
    qint64 integerForKey(const QString& key) const;
    double doubleForKey(const QString& key) const;
    // Strings, and numbers rendered as text; none for other types or when absent.
    std::optional<QString> stringForKey(const QString& key) const;

    void setBool(const QString& key, bool value);
    void setInteger(const QString& key, qint64 value);
    void setDouble(const QString& key, double value);
    void setString(const QString& key, const QString& value);
    void setBytes(const QString& key, const QByteArray& value);
    void setDate(const QString& key, const QDateTime& value);
    // Stores a variant of one of the supported types; anything else is ignored and returns false.
    bool setValue(const QString& key, const QVariant& value);
    void remove(const QString& key);

    // Writes pending changes now. False (and the changes kept for the next try) when the file
    // cannot be written.
    bool synchronize();
    QString lastError() const;
    // Where a corrupt file was moved when it was found at load, empty otherwise.
    QString corruptFileBackupPath() const;

signals:
    // Emitted on the thread that made the change, after the change is visible to readers.
    void valueChanged(const QString& key);

private:
    struct Entry {
        Type type;
        QVariant value;
        bool operator==(const Entry& other) const { return type == other.type && value == other.value; }
    };

    void load();
    void store(const QString& key, Entry entry);
    void scheduleWrite();
    std::optional<Entry> entry(const QString& key) const;

    QString m_filePath;
    mutable std::mutex m_mutex;
    std::map<QString, Entry> m_values;
    bool m_dirty = false;
    bool m_writeScheduled = false;
    QString m_lastError;
    QString m_corruptBackupPath;
};

} // namespace quillmark
