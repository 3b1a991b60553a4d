#pragma once

#include "Store/ManagedObject.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QUuid>

#include <optional>

// Conversions between attribute values and the values of store columns. Reading is lenient: a
// value of an unexpected kind reads as absent rather than as something made up.
namespace quillmark::storevalues {

inline StoreValue from(const std::optional<QString>& v) { return v ? StoreValue(*v) : StoreValue(); }
inline StoreValue from(const std::optional<QByteArray>& v) { return v ? StoreValue(*v) : StoreValue(); }
inline StoreValue from(const std::optional<QDateTime>& v)
{
    return v && v->isValid() ? StoreValue(static_cast<qint64>(v->toMSecsSinceEpoch())) : StoreValue();
}
inline StoreValue from(const std::optional<QUuid>& v)
{
    return v ? StoreValue(v->toString(QUuid::WithoutBraces)) : StoreValue();
}
inline StoreValue from(bool v) { return StoreValue(qint64(v ? 1 : 0)); }
inline StoreValue from(qint32 v) { return StoreValue(qint64(v)); }

inline std::optional<QString> toText(const StoreValue& v)
{
    if (const auto* s = std::get_if<QString>(&v))
        return *s;
    if (const auto* b = std::get_if<QByteArray>(&v))
        return QString::fromUtf8(*b);
    return std::nullopt;
}
inline std::optional<QByteArray> toBytes(const StoreValue& v)
{
    if (const auto* b = std::get_if<QByteArray>(&v))
        return *b;
    if (const auto* s = std::get_if<QString>(&v))
        return s->toUtf8();
    return std::nullopt;
}
inline std::optional<QDateTime> toDate(const StoreValue& v)
{
    if (const auto* i = std::get_if<qint64>(&v))
        return QDateTime::fromMSecsSinceEpoch(*i, Qt::UTC);
    if (const auto* d = std::get_if<double>(&v))
        return QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(*d), Qt::UTC);
    return std::nullopt;
}
inline std::optional<QUuid> toUuid(const StoreValue& v)
{
    const auto text = toText(v);
    if (!text)
        return std::nullopt;
    const QUuid uuid = QUuid::fromString(*text);
    if (uuid.isNull() && !text->startsWith(QStringLiteral("00000000")))
        return std::nullopt;
    return uuid;
}
inline qint64 toInteger(const StoreValue& v)
{
    if (const auto* i = std::get_if<qint64>(&v))
        return *i;
    if (const auto* d = std::get_if<double>(&v))
        return static_cast<qint64>(*d);
    return 0;
}

} // namespace quillmark::storevalues
