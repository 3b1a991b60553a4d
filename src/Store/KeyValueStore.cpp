#include "Store/KeyValueStore.h"

#include <QStandardPaths>

#include <cmath>

namespace quillmark {

LocalKeyValueStore::LocalKeyValueStore(QString filePath, QObject* parent)
    : KeyValueStore(parent), m_values(std::move(filePath))
{
}

QString LocalKeyValueStore::standardFilePath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
        + QStringLiteral("/Quillmark/kvstore.json");
}

void LocalKeyValueStore::setBool(const QString& key, bool value)
{
    m_values.setBool(key, value);
    m_values.synchronize();
}

void LocalKeyValueStore::setDouble(const QString& key, double value)
{
    // JSON has no NaN or infinity; such a value could never be read back.
    if (!std::isfinite(value))
        return;
    m_values.setDouble(key, value);
    m_values.synchronize();
}

void LocalKeyValueStore::setString(const QString& key, const QString& value)
{
    m_values.setString(key, value);
    m_values.synchronize();
}

void LocalKeyValueStore::remove(const QString& key)
{
    m_values.remove(key);
    m_values.synchronize();
}

QVariant LocalKeyValueStore::value(const QString& key) const
{
    return m_values.value(key);
}

bool LocalKeyValueStore::synchronize()
{
    // Writes whatever an earlier failed write left pending.
    return m_values.synchronize();
}

} // namespace quillmark
