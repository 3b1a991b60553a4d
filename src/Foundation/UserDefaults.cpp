#include "Foundation/UserDefaults.h"

#include "Foundation/AtomicFile.h"
#include "Foundation/Logging.h"
#include "Foundation/SharedInstance.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>
#include <QTimer>

#include <cmath>

QUILLMARK_LOGGING_CATEGORY(lcDefaults, "quillmark.defaults")

namespace quillmark {

namespace {

QString typeName(UserDefaults::Type type)
{
    switch (type) {
    case UserDefaults::Type::Bool: return QStringLiteral("bool");
    case UserDefaults::Type::Integer: return QStringLiteral("integer");
    case UserDefaults::Type::Double: return QStringLiteral("double");
    case UserDefaults::Type::String: return QStringLiteral("string");
    case UserDefaults::Type::Bytes: return QStringLiteral("bytes");
    case UserDefaults::Type::Date: return QStringLiteral("date");
    }
    return {};
}

std::optional<UserDefaults::Type> typeFromName(const QString& name)
{
    for (auto type : {UserDefaults::Type::Bool, UserDefaults::Type::Integer, UserDefaults::Type::Double,
                      UserDefaults::Type::String, UserDefaults::Type::Bytes, UserDefaults::Type::Date}) {
        if (typeName(type) == name)
            return type;
    }
    return std::nullopt;
}

std::optional<double> numberFromString(const QString& text)
{
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

} // namespace

UserDefaults::UserDefaults(QString filePath, QObject* parent)
    : QObject(parent), m_filePath(std::move(filePath))
{
    load();
}

UserDefaults::~UserDefaults()
{
    synchronize();
}

QString UserDefaults::standardFilePath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
        + QStringLiteral("/Quillmark/preferences.json");
}

UserDefaults& UserDefaults::standard()
{
    return SharedInstance<UserDefaults>::get();
}

void UserDefaults::load()
{
    QFile file(m_filePath);
    if (!file.exists())
        return;
    bool valid = false;
    std::map<QString, Entry> values;
    if (file.open(QIODevice::ReadOnly)) {
        QJsonParseError error;
        const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
        file.close();
        if (error.error == QJsonParseError::NoError && document.isObject()) {
            valid = true;
            const QJsonObject entries = document.object().value(QStringLiteral("values")).toObject();
            for (auto it = entries.begin(); it != entries.end() && valid; ++it) {
                const QJsonObject item = it.value().toObject();
                const auto type = typeFromName(item.value(QStringLiteral("type")).toString());
                const QJsonValue raw = item.value(QStringLiteral("value"));
                if (!type) {
                    valid = false;
                    break;
                }
                QVariant value;
                switch (*type) {
                case Type::Bool: valid = raw.isBool(); value = raw.toBool(); break;
                case Type::Integer: {
                    bool ok = false;
                    value = raw.toString().toLongLong(&ok);
                    valid = raw.isString() && ok;
                    break;
                }
                case Type::Double: valid = raw.isDouble(); value = raw.toDouble(); break;
                case Type::String: valid = raw.isString(); value = raw.toString(); break;
                case Type::Bytes:
                    valid = raw.isString();
                    value = QByteArray::fromBase64(raw.toString().toLatin1());
                    break;
                case Type::Date: {
                    const QDateTime date = QDateTime::fromString(raw.toString(), Qt::ISODateWithMs);
                    valid = raw.isString() && date.isValid();
                    value = date;
                    break;
                }
                }
                values[it.key()] = Entry{*type, value};
            }
        }
    }
    if (valid) {
        m_values = std::move(values);
        return;
    }
    // Keep the unreadable file for the user instead of overwriting it with defaults.
    const QString stamp = QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString aside = m_filePath + QStringLiteral(".corrupt-") + stamp;
    for (int n = 1; QFileInfo::exists(aside); ++n)
        aside = m_filePath + QStringLiteral(".corrupt-") + stamp + QLatin1Char('-') + QString::number(n);
    if (QFile::rename(m_filePath, aside))
        m_corruptBackupPath = aside;
    qCWarning(lcDefaults) << "preferences file unreadable; kept aside as" << aside;
}

std::optional<UserDefaults::Entry> UserDefaults::entry(const QString& key) const
{
    std::lock_guard lock(m_mutex);
    auto it = m_values.find(key);
    if (it == m_values.end())
        return std::nullopt;
    return it->second;
}

bool UserDefaults::contains(const QString& key) const
{
    return entry(key).has_value();
}

std::optional<UserDefaults::Type> UserDefaults::typeOf(const QString& key) const
{
    const auto e = entry(key);
    if (!e)
        return std::nullopt;
    return e->type;
}

QStringList UserDefaults::keys() const
{
    std::lock_guard lock(m_mutex);
    QStringList result;
    for (const auto& [key, value] : m_values)
        result << key;
    return result;
}

std::optional<bool> UserDefaults::boolValue(const QString& key) const
{
    const auto e = entry(key);
    if (!e || e->type != Type::Bool)
        return std::nullopt;
    return e->value.toBool();
}

std::optional<qint64> UserDefaults::integerValue(const QString& key) const
{
    const auto e = entry(key);
    if (!e || e->type != Type::Integer)
        return std::nullopt;
    return e->value.toLongLong();
}

std::optional<double> UserDefaults::doubleValue(const QString& key) const
{
    const auto e = entry(key);
    if (!e || e->type != Type::Double)
        return std::nullopt;
    return e->value.toDouble();
}

std::optional<QString> UserDefaults::stringValue(const QString& key) const
{
    const auto e = entry(key);
    if (!e || e->type != Type::String)
        return std::nullopt;
    return e->value.toString();
}

std::optional<QByteArray> UserDefaults::bytesValue(const QString& key) const
{
    const auto e = entry(key);
    if (!e || e->type != Type::Bytes)
        return std::nullopt;
    return e->value.toByteArray();
}

std::optional<QDateTime> UserDefaults::dateValue(const QString& key) const
{
    const auto e = entry(key);
    if (!e || e->type != Type::Date)
        return std::nullopt;
    return e->value.toDateTime();
}

QVariant UserDefaults::value(const QString& key) const
{
    const auto e = entry(key);
    return e ? e->value : QVariant();
}

bool UserDefaults::boolForKey(const QString& key) const
{
    const auto e = entry(key);
    if (!e)
        return false;
    switch (e->type) {
    case Type::Bool: return e->value.toBool();
    case Type::Integer: return e->value.toLongLong() != 0;
    case Type::Double: return e->value.toDouble() != 0.0;
    case Type::String: {
        const QString text = e->value.toString().trimmed();
        if (text.compare(QStringLiteral("yes"), Qt::CaseInsensitive) == 0
            || text.compare(QStringLiteral("true"), Qt::CaseInsensitive) == 0)
            return true;
        const auto number = numberFromString(text);
        return number && *number != 0.0;
    }
    default: return false;
    }
}

qint64 UserDefaults::integerForKey(const QString& key) const
{
    const auto e = entry(key);
    if (!e)
        return 0;
    switch (e->type) {
    case Type::Bool: return e->value.toBool() ? 1 : 0;
    case Type::Integer: return e->value.toLongLong();
    case Type::Double: {
        const double d = e->value.toDouble();
        if (!std::isfinite(d) || std::abs(d) >= 9.2e18)
            return 0;
        return static_cast<qint64>(d);
    }
    case Type::String: {
        const auto number = numberFromString(e->value.toString());
        if (!number || std::abs(*number) >= 9.2e18)
            return 0;
        return static_cast<qint64>(*number);
    }
    default: return 0;
    }
}

double UserDefaults::doubleForKey(const QString& key) const
{
    const auto e = entry(key);
    if (!e)
        return 0.0;
    switch (e->type) {
    case Type::Bool: return e->value.toBool() ? 1.0 : 0.0;
    case Type::Integer: return static_cast<double>(e->value.toLongLong());
    case Type::Double: return e->value.toDouble();
    case Type::String: return numberFromString(e->value.toString()).value_or(0.0);
    default: return 0.0;
    }
}

std::optional<QString> UserDefaults::stringForKey(const QString& key) const
{
    const auto e = entry(key);
    if (!e)
        return std::nullopt;
    switch (e->type) {
    case Type::String: return e->value.toString();
    case Type::Integer: return QString::number(e->value.toLongLong());
    case Type::Double: return QString::number(e->value.toDouble(), 'g', 17);
    default: return std::nullopt;
    }
}

void UserDefaults::setBool(const QString& key, bool value) { store(key, {Type::Bool, value}); }
void UserDefaults::setInteger(const QString& key, qint64 value) { store(key, {Type::Integer, value}); }
void UserDefaults::setDouble(const QString& key, double value) { store(key, {Type::Double, value}); }
void UserDefaults::setString(const QString& key, const QString& value) { store(key, {Type::String, value}); }
void UserDefaults::setBytes(const QString& key, const QByteArray& value) { store(key, {Type::Bytes, value}); }
void UserDefaults::setDate(const QString& key, const QDateTime& value) { store(key, {Type::Date, value.toUTC()}); }

bool UserDefaults::setValue(const QString& key, const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::Bool: setBool(key, value.toBool()); return true;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::Long:
    case QMetaType::Short: setInteger(key, value.toLongLong()); return true;
    case QMetaType::Double:
    case QMetaType::Float: setDouble(key, value.toDouble()); return true;
    case QMetaType::QString: setString(key, value.toString()); return true;
    case QMetaType::QByteArray: setBytes(key, value.toByteArray()); return true;
    case QMetaType::QDateTime: setDate(key, value.toDateTime()); return true;
    default: return false;
    }
}

void UserDefaults::store(const QString& key, Entry entry)
{
    {
        std::lock_guard lock(m_mutex);
        m_values[key] = std::move(entry);
        m_dirty = true;
    }
    scheduleWrite();
    emit valueChanged(key);
}

void UserDefaults::remove(const QString& key)
{
    {
        std::lock_guard lock(m_mutex);
        if (m_values.erase(key) == 0)
            return;
        m_dirty = true;
    }
    scheduleWrite();
    emit valueChanged(key);
}

void UserDefaults::scheduleWrite()
{
    {
        std::lock_guard lock(m_mutex);
        if (m_writeScheduled)
            return;
        m_writeScheduled = true;
    }
    QMetaObject::invokeMethod(this, [this] { synchronize(); }, Qt::QueuedConnection);
}

bool UserDefaults::synchronize()
{
    QJsonObject entries;
    {
        std::lock_guard lock(m_mutex);
        m_writeScheduled = false;
        if (!m_dirty)
            return true;
        for (const auto& [key, e] : m_values) {
            QJsonValue raw;
            switch (e.type) {
            case Type::Bool: raw = e.value.toBool(); break;
            // JSON numbers are doubles; integers are kept as text so that every 64-bit value survives.
            case Type::Integer: raw = QString::number(e.value.toLongLong()); break;
            case Type::Double: raw = std::isfinite(e.value.toDouble()) ? QJsonValue(e.value.toDouble()) : QJsonValue(0.0); break;
            case Type::String: raw = e.value.toString(); break;
            case Type::Bytes: raw = QString::fromLatin1(e.value.toByteArray().toBase64()); break;
            case Type::Date: raw = e.value.toDateTime().toUTC().toString(Qt::ISODateWithMs); break;
            }
            entries.insert(key, QJsonObject{{QStringLiteral("type"), typeName(e.type)}, {QStringLiteral("value"), raw}});
        }
        m_dirty = false;
    }
    QJsonObject root{{QStringLiteral("version"), 1}, {QStringLiteral("values"), entries}};
    QDir().mkpath(QFileInfo(m_filePath).absolutePath());
    const std::optional<QString> failure = AtomicFile::write(m_filePath, QJsonDocument(root).toJson(QJsonDocument::Indented));
    std::lock_guard lock(m_mutex);
    m_lastError = failure.value_or(QString());
    if (failure) {
        m_dirty = true; // try again with the next change or synchronize()
        qCWarning(lcDefaults) << "could not write preferences:" << *failure;
        return false;
    }
    return true;
}

QString UserDefaults::lastError() const
{
    std::lock_guard lock(m_mutex);
    return m_lastError;
}

QString UserDefaults::corruptFileBackupPath() const
{
    std::lock_guard lock(m_mutex);
    return m_corruptBackupPath;
}

} // namespace quillmark
