#include "Store/SyncSchema.h"

#include "Store/CategoryEntity.h"
#include "Store/SnippetEntity.h"

#include <QUuid>

#include <cmath>
#include <cstring>
#include <limits>

namespace quillmark {

namespace {

// Milliseconds within ±275,000 years: what a date can be, and exact in a JSON number.
constexpr double maxMillis = 8.64e15;

std::vector<SyncSchema::Field> makeSnippetFields()
{
    using T = SyncSchema::FieldType;
    const QStringList& names = SnippetEntity::storedAttributeNames();
    std::vector<SyncSchema::Field> fields;
    auto add = [&](int attribute, T type) { fields.push_back({names[attribute], type, attribute}); };
    add(SnippetEntity::Abbreviation, T::Text);
    add(SnippetEntity::CodeLanguage, T::Text);
    add(SnippetEntity::CreatedAt, T::Date);
    add(SnippetEntity::ExpandedText, T::Text);
    add(SnippetEntity::ExpandedTextRTF, T::Bytes);
    add(SnippetEntity::IsCodeSnippet, T::Boolean);
    add(SnippetEntity::IsRichText, T::Boolean);
    add(SnippetEntity::Title, T::Text);
    add(SnippetEntity::TrashedAt, T::Date);
    add(SnippetEntity::UpdatedAt, T::Date);
    fields.push_back({QStringLiteral("category"), T::CategoryReference, -1});
    return fields;
}

std::vector<SyncSchema::Field> makeCategoryFields()
{
    using T = SyncSchema::FieldType;
    const QStringList& names = CategoryEntity::storedAttributeNames();
    std::vector<SyncSchema::Field> fields;
    auto add = [&](int attribute, T type) { fields.push_back({names[attribute], type, attribute}); };
    add(CategoryEntity::ColorHex, T::Text);
    add(CategoryEntity::CreatedAt, T::Date);
    add(CategoryEntity::Name, T::Text);
    add(CategoryEntity::SortOrder, T::Integer32);
    add(CategoryEntity::TrashedAt, T::Date);
    add(CategoryEntity::UpdatedAt, T::Date);
    return fields;
}

} // namespace

std::optional<qint64> SyncSchema::exactInteger(const QJsonValue& value, double low, double high)
{
    if (!value.isDouble())
        return std::nullopt;
    const double number = value.toDouble();
    if (!std::isfinite(number) || number != std::trunc(number) || number < low || number > high)
        return std::nullopt;
    return static_cast<qint64>(number);
}

const std::vector<SyncSchema::Field>& SyncSchema::fields(EntityKind entity)
{
    static const std::vector<Field> snippet = makeSnippetFields();
    static const std::vector<Field> category = makeCategoryFields();
    return entity == EntityKind::Snippet ? snippet : category;
}

std::optional<int> SyncSchema::fieldIndex(EntityKind entity, const QString& name)
{
    const auto& all = fields(entity);
    for (size_t i = 0; i < all.size(); ++i)
        if (all[i].name == name)
            return static_cast<int>(i);
    return std::nullopt;
}

int SyncSchema::idAttribute(EntityKind entity)
{
    return entity == EntityKind::Snippet ? int(SnippetEntity::Id) : int(CategoryEntity::Id);
}

int SyncSchema::categoryField()
{
    static const int index = *fieldIndex(EntityKind::Snippet, QStringLiteral("category"));
    return index;
}

int SyncSchema::trashField(EntityKind entity)
{
    static const int snippet = *fieldIndex(EntityKind::Snippet, SnippetEntity::storedAttributeNames()[SnippetEntity::TrashedAt]);
    static const int category = *fieldIndex(EntityKind::Category, CategoryEntity::storedAttributeNames()[CategoryEntity::TrashedAt]);
    return entity == EntityKind::Snippet ? snippet : category;
}

QString SyncSchema::entityName(EntityKind entity)
{
    return entity == EntityKind::Snippet ? QStringLiteral("snippet") : QStringLiteral("category");
}

std::optional<EntityKind> SyncSchema::entityKind(const QString& name)
{
    if (name == QLatin1String("snippet"))
        return EntityKind::Snippet;
    if (name == QLatin1String("category"))
        return EntityKind::Category;
    return std::nullopt;
}

QJsonValue SyncSchema::encode(FieldType type, const StoreValue& value)
{
    switch (type) {
    case FieldType::Text:
    case FieldType::CategoryReference:
        if (const auto* text = std::get_if<QString>(&value))
            return *text;
        if (const auto* bytes = std::get_if<QByteArray>(&value))
            return QString::fromUtf8(*bytes);
        return QJsonValue::Null;
    case FieldType::Date:
        if (const auto* millis = std::get_if<qint64>(&value))
            return static_cast<double>(*millis);
        if (const auto* real = std::get_if<double>(&value); real && std::isfinite(*real))
            return std::trunc(*real);
        return QJsonValue::Null;
    case FieldType::Bytes:
        if (const auto* bytes = std::get_if<QByteArray>(&value))
            return QString::fromLatin1(bytes->toBase64());
        if (const auto* text = std::get_if<QString>(&value))
            return QString::fromLatin1(text->toUtf8().toBase64());
        return QJsonValue::Null;
    case FieldType::Boolean:
        if (const auto* number = std::get_if<qint64>(&value))
            return *number != 0;
        if (const auto* real = std::get_if<double>(&value))
            return *real != 0;
        return false;
    case FieldType::Integer32: {
        qint64 number = 0;
        if (const auto* integer = std::get_if<qint64>(&value))
            number = *integer;
        else if (const auto* real = std::get_if<double>(&value); real && std::isfinite(*real))
            number = static_cast<qint64>(*real);
        return static_cast<double>(std::clamp<qint64>(number, std::numeric_limits<qint32>::min(), std::numeric_limits<qint32>::max()));
    }
    }
    return QJsonValue::Null;
}

std::optional<StoreValue> SyncSchema::decode(FieldType type, const QJsonValue& value)
{
    switch (type) {
    case FieldType::Text:
        if (value.isNull())
            return StoreValue{};
        if (value.isString())
            return StoreValue(value.toString());
        return std::nullopt;
    case FieldType::Date:
        if (value.isNull())
            return StoreValue{};
        if (const auto millis = exactInteger(value, -maxMillis, maxMillis))
            return StoreValue(*millis);
        return std::nullopt;
    case FieldType::Bytes: {
        if (value.isNull())
            return StoreValue{};
        if (!value.isString())
            return std::nullopt;
        auto decoded = QByteArray::fromBase64Encoding(value.toString().toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
        if (!decoded || decoded.decoded.toBase64() != value.toString().toLatin1())
            return std::nullopt;
        // An empty body is a value, not an absence.
        return StoreValue(decoded.decoded.isEmpty() ? QByteArray("") : decoded.decoded);
    }
    case FieldType::Boolean:
        if (value.isBool())
            return StoreValue(qint64(value.toBool() ? 1 : 0));
        return std::nullopt;
    case FieldType::Integer32:
        if (const auto number = exactInteger(value, std::numeric_limits<qint32>::min(), std::numeric_limits<qint32>::max()))
            return StoreValue(*number);
        return std::nullopt;
    case FieldType::CategoryReference: {
        if (value.isNull())
            return StoreValue{};
        if (!value.isString())
            return std::nullopt;
        const QUuid id = QUuid::fromString(value.toString());
        if (id.isNull())
            return std::nullopt;
        return StoreValue(id.toString(QUuid::WithoutBraces));
    }
    }
    return std::nullopt;
}

quint64 SyncSchema::fingerprint(const QJsonValue& value)
{
    QByteArray form;
    switch (value.type()) {
    case QJsonValue::Bool:
        form = value.toBool() ? "b1" : "b0";
        break;
    case QJsonValue::Double: {
        const double number = value.toDouble();
        form = "d";
        if (number == std::trunc(number) && std::abs(number) < 9.2e18) {
            form += QByteArray::number(static_cast<qint64>(number));
        } else {
            char bits[sizeof(double)];
            std::memcpy(bits, &number, sizeof bits);
            form += QByteArray(bits, sizeof bits).toHex();
        }
        break;
    }
    case QJsonValue::String:
        form = "s" + value.toString().toUtf8();
        break;
    default:
        form = "n";
        break;
    }
    // FNV-1a: fast, and fixed for good (a stored fingerprint must match in every later version,
    // which Qt's own hashes do not promise).
    quint64 hash = 14695981039346656037ULL;
    for (const char byte : std::as_const(form)) {
        hash ^= static_cast<unsigned char>(byte);
        hash *= 1099511628211ULL;
    }
    return hash;
}

} // namespace quillmark
