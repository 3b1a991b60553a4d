#include "Store/KeyValueStore.h"

#include "Foundation/Logging.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QStandardPaths>

#include <cmath>

QUILLMARK_LOGGING_CATEGORY(lcKeyValueStore, "quillmark.kvstore")

namespace quillmark {

namespace {

const QString kBool = QStringLiteral("bool");
const QString kDouble = QStringLiteral("double");
const QString kString = QStringLiteral("string");

} // namespace

LocalKeyValueStore::LocalKeyValueStore(QString filePath, QObject* parent)
    : KeyValueStore(parent), m_filePath(std::move(filePath))
{
    load();
}

QString LocalKeyValueStore::standardFilePath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
        + QStringLiteral("/Quillmark/kvstore.json");
}

void LocalKeyValueStore::load()
{
    QFile file(m_filePath);
    if (!file.exists())
        return;
    bool valid = false;
    std::map<QString, QVariant> values;
    if (file.open(QIODevice::ReadOnly)) {
        QJsonParseError error;
        const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
        file.close();
        if (error.error == QJsonParseError::NoError && document.isObject()) {
            valid = true;
            const QJsonObject entries = document.object().value(QStringLiteral("values")).toObject();
            for (auto it = entries.begin(); it != entries.end(); ++it) {
                const QJsonObject item = it.value().toObject();
                const QString type = item.value(QStringLiteral("type")).toString();
                const QJsonValue raw = item.value(QStringLiteral("value"));
                if (type == kBool && raw.isBool())
                    values[it.key()] = raw.toBool();
                else if (type == kDouble && raw.isDouble())
                    values[it.key()] = raw.toDouble();
                else if (type == kString && raw.isString())
                    values[it.key()] = raw.toString();
                else {
                    valid = false;
                    break;
                }
            }
        }
    }
    if (valid) {
        m_values = std::move(values);
        return;
    }
    const QString stamp = QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString aside = m_filePath + QStringLiteral(".corrupt-") + stamp;
    for (int n = 1; QFileInfo::exists(aside); ++n)
        aside = m_filePath + QStringLiteral(".corrupt-") + stamp + QLatin1Char('-') + QString::number(n);
    if (QFile::rename(m_filePath, aside))
        m_corruptBackupPath = aside;
    qCWarning(lcKeyValueStore) << "key-value file unreadable; kept aside as" << aside;
}

void LocalKeyValueStore::setBool(const QString& key, bool value) { store(key, value); }

void LocalKeyValueStore::setDouble(const QString& key, double value)
{
    // JSON has no NaN or infinity; such a value could never be read back.
    if (!std::isfinite(value))
        return;
    store(key, value);
}

void LocalKeyValueStore::setString(const QString& key, const QString& value) { store(key, value); }

void LocalKeyValueStore::remove(const QString& key)
{
    if (m_values.erase(key) == 0)
        return;
    m_dirty = true;
    write();
}

QVariant LocalKeyValueStore::value(const QString& key) const
{
    const auto it = m_values.find(key);
    return it == m_values.end() ? QVariant() : it->second;
}

bool LocalKeyValueStore::synchronize()
{
    return !m_dirty || write();
}

void LocalKeyValueStore::store(const QString& key, QVariant value)
{
    auto it = m_values.find(key);
    if (it != m_values.end() && it->second.metaType() == value.metaType() && it->second == value && !m_dirty)
        return;
    m_values[key] = std::move(value);
    m_dirty = true;
    write();
}

bool LocalKeyValueStore::write()
{
    QJsonObject entries;
    for (const auto& [key, value] : m_values) {
        switch (value.typeId()) {
        case QMetaType::Bool:
            entries.insert(key, QJsonObject{{QStringLiteral("type"), kBool}, {QStringLiteral("value"), value.toBool()}});
            break;
        case QMetaType::Double:
            entries.insert(key, QJsonObject{{QStringLiteral("type"), kDouble}, {QStringLiteral("value"), value.toDouble()}});
            break;
        default:
            entries.insert(key, QJsonObject{{QStringLiteral("type"), kString}, {QStringLiteral("value"), value.toString()}});
            break;
        }
    }
    const QJsonObject root{{QStringLiteral("version"), 1}, {QStringLiteral("values"), entries}};
    QDir().mkpath(QFileInfo(m_filePath).absolutePath());
    QSaveFile file(m_filePath);
    QString error;
    if (!file.open(QIODevice::WriteOnly)) {
        error = file.errorString();
    } else {
        const QByteArray bytes = QJsonDocument(root).toJson(QJsonDocument::Indented);
        if (file.write(bytes) != bytes.size() || !file.commit())
            error = file.errorString();
    }
    m_lastError = error;
    if (!error.isEmpty()) {
        qCWarning(lcKeyValueStore) << "could not write the key-value file:" << error;
        return false; // still dirty: the next change or synchronize() tries again
    }
    m_dirty = false;
    return true;
}

} // namespace quillmark
