#include "Store/SyncFileCodec.h"

#include "Store/SyncFolderLayout.h"
#include "Store/SyncSchema.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>
#include <limits>

namespace quillmark {

namespace {

const QString formatName = QStringLiteral("quillmark-sync");
constexpr int formatVersion = 1;
// Integers a JSON number holds exactly.
constexpr double maxExact = 9007199254740991.0;

QString kindName(SyncFileCodec::Kind kind)
{
    return kind == SyncFileCodec::Kind::Batch ? QStringLiteral("batch") : QStringLiteral("snapshot");
}

QJsonArray encodeClock(const HlcTimestamp& clock)
{
    return QJsonArray{static_cast<double>(clock.millis), static_cast<double>(clock.counter), clock.device};
}

std::optional<HlcTimestamp> decodeClock(const QJsonValue& value)
{
    if (!value.isArray())
        return std::nullopt;
    const QJsonArray parts = value.toArray();
    if (parts.size() != 3 || !parts[2].isString())
        return std::nullopt;
    const auto millis = SyncSchema::exactInteger(parts[0], 0, maxExact);
    const auto counter = SyncSchema::exactInteger(parts[1], 0, std::numeric_limits<std::uint32_t>::max());
    const QString device = parts[2].toString();
    if (!millis || !counter || !SyncFolderLayout::isDeviceName(device))
        return std::nullopt;
    return HlcTimestamp{*millis, static_cast<std::uint32_t>(*counter), device};
}

QJsonObject envelope(const QString& kind, const QString& device, qint64 sequence)
{
    return QJsonObject{{QStringLiteral("format"), formatName},
                       {QStringLiteral("kind"), kind},
                       {QStringLiteral("version"), formatVersion},
                       {QStringLiteral("device"), device},
                       {QStringLiteral("sequence"), static_cast<double>(sequence)}};
}

// The parsed top-level object when it is one of ours of `kind`, written by `device` as `sequence`.
std::optional<QJsonObject> openEnvelope(const QByteArray& bytes, const QString& kind, const QString& device, qint64 sequence,
                                        QString& error)
{
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        error = QStringLiteral("not JSON: %1").arg(parseError.errorString());
        return std::nullopt;
    }
    if (!document.isObject()) {
        error = QStringLiteral("not a JSON object");
        return std::nullopt;
    }
    const QJsonObject root = document.object();
    if (root.value(QStringLiteral("format")) != QJsonValue(formatName) || root.value(QStringLiteral("kind")) != QJsonValue(kind)) {
        error = QStringLiteral("not a %1 file").arg(kind);
        return std::nullopt;
    }
    if (root.value(QStringLiteral("version")) != QJsonValue(formatVersion)) {
        error = QStringLiteral("written in a format version this build does not read");
        return std::nullopt;
    }
    if (root.value(QStringLiteral("device")) != QJsonValue(device)
        || SyncSchema::exactInteger(root.value(QStringLiteral("sequence")), 1, maxExact) != sequence) {
        error = QStringLiteral("its device or sequence number does not match its place");
        return std::nullopt;
    }
    return root;
}

QJsonObject encodeRecord(const SyncRecord& record)
{
    QJsonObject object{{QStringLiteral("entity"), SyncSchema::entityName(record.entity)},
                       {QStringLiteral("id"), record.id.toString(QUuid::WithoutBraces)},
                       {QStringLiteral("clock"), encodeClock(record.clock)}};
    if (record.deleted) {
        object.insert(QStringLiteral("deleted"), true);
        return object;
    }
    const auto& schema = SyncSchema::fields(record.entity);
    QJsonObject fields;
    for (const auto& [index, value] : record.fields)
        fields.insert(schema[static_cast<size_t>(index)].name, value);
    object.insert(QStringLiteral("fields"), fields);
    return object;
}

std::optional<SyncRecord> decodeRecord(const QJsonValue& value, QString& error)
{
    if (!value.isObject()) {
        error = QStringLiteral("a record is not an object");
        return std::nullopt;
    }
    const QJsonObject object = value.toObject();
    SyncRecord record;
    const auto entity = SyncSchema::entityKind(object.value(QStringLiteral("entity")).toString());
    if (!entity) {
        error = QStringLiteral("a record names no known entity");
        return std::nullopt;
    }
    record.entity = *entity;
    const QJsonValue id = object.value(QStringLiteral("id"));
    record.id = id.isString() ? QUuid::fromString(id.toString()) : QUuid();
    if (record.id.isNull()) {
        error = QStringLiteral("a record has no valid id");
        return std::nullopt;
    }
    const auto clock = decodeClock(object.value(QStringLiteral("clock")));
    if (!clock) {
        error = QStringLiteral("a record has no valid clock");
        return std::nullopt;
    }
    record.clock = *clock;
    const QJsonValue deleted = object.value(QStringLiteral("deleted"));
    if (!deleted.isUndefined()) {
        if (deleted != QJsonValue(true)) {
            error = QStringLiteral("a record's deleted mark is not true");
            return std::nullopt;
        }
        record.deleted = true;
        return record;
    }
    const QJsonValue fields = object.value(QStringLiteral("fields"));
    if (!fields.isObject()) {
        error = QStringLiteral("a record has neither fields nor a deleted mark");
        return std::nullopt;
    }
    const auto& schema = SyncSchema::fields(record.entity);
    const QJsonObject fieldObject = fields.toObject();
    for (auto it = fieldObject.constBegin(); it != fieldObject.constEnd(); ++it) {
        // A field this build does not know is one a later version added: left alone.
        const auto index = SyncSchema::fieldIndex(record.entity, it.key());
        if (!index)
            continue;
        const auto type = schema[static_cast<size_t>(*index)].type;
        if (!SyncSchema::decode(type, it.value())) {
            error = QStringLiteral("the field “%1” has a value of the wrong type").arg(it.key());
            return std::nullopt;
        }
        // Kept in the canonical form the decoder accepted (ids normalised).
        if (type == SyncSchema::FieldType::CategoryReference && it.value().isString())
            record.fields.emplace_back(*index, std::get<QString>(*SyncSchema::decode(type, it.value())));
        else
            record.fields.emplace_back(*index, it.value());
    }
    return record;
}

} // namespace

QByteArray SyncFileCodec::encode(Kind kind, const SyncBatch& batch)
{
    QJsonObject root = envelope(kindName(kind), batch.device, batch.sequence);
    QJsonArray records;
    for (const SyncRecord& record : batch.records)
        records.append(encodeRecord(record));
    root.insert(QStringLiteral("records"), records);
    return QJsonDocument(root).toJson(QJsonDocument::Compact);
}

std::optional<SyncBatch> SyncFileCodec::decode(Kind kind, const QByteArray& bytes, const QString& device, qint64 sequence,
                                               QString& error)
{
    const auto root = openEnvelope(bytes, kindName(kind), device, sequence, error);
    if (!root)
        return std::nullopt;
    const QJsonValue records = root->value(QStringLiteral("records"));
    if (!records.isArray()) {
        error = QStringLiteral("it has no list of records");
        return std::nullopt;
    }
    SyncBatch batch;
    batch.device = device;
    batch.sequence = sequence;
    const QJsonArray list = records.toArray();
    batch.records.reserve(static_cast<size_t>(list.size()));
    for (const QJsonValue& value : list) {
        auto record = decodeRecord(value, error);
        if (!record)
            return std::nullopt;
        batch.records.push_back(std::move(*record));
    }
    return batch;
}

QByteArray SyncFileCodec::encodeKeyValues(const KeyValues& values)
{
    QJsonObject root = envelope(QStringLiteral("keyvalues"), values.device, values.sequence);
    QJsonObject entries;
    for (const auto& [key, entry] : values.entries) {
        QJsonObject object{{QStringLiteral("clock"), encodeClock(entry.clock)}};
        if (!entry.value.isValid())
            object.insert(QStringLiteral("removed"), true);
        else
            object.insert(QStringLiteral("value"), QJsonValue::fromVariant(entry.value));
        entries.insert(key, object);
    }
    root.insert(QStringLiteral("values"), entries);
    return QJsonDocument(root).toJson(QJsonDocument::Compact);
}

std::optional<SyncFileCodec::KeyValues> SyncFileCodec::decodeKeyValues(const QByteArray& bytes, const QString& device,
                                                                       qint64 sequence, QString& error)
{
    const auto root = openEnvelope(bytes, QStringLiteral("keyvalues"), device, sequence, error);
    if (!root)
        return std::nullopt;
    const QJsonValue values = root->value(QStringLiteral("values"));
    if (!values.isObject()) {
        error = QStringLiteral("it has no values");
        return std::nullopt;
    }
    KeyValues result;
    result.device = device;
    result.sequence = sequence;
    const QJsonObject object = values.toObject();
    for (auto it = object.constBegin(); it != object.constEnd(); ++it) {
        if (!it.value().isObject()) {
            error = QStringLiteral("the value of “%1” is not an object").arg(it.key());
            return std::nullopt;
        }
        const QJsonObject entryObject = it.value().toObject();
        const auto clock = decodeClock(entryObject.value(QStringLiteral("clock")));
        if (!clock) {
            error = QStringLiteral("the value of “%1” has no valid clock").arg(it.key());
            return std::nullopt;
        }
        KeyValueEntry entry{*clock, {}};
        const QJsonValue value = entryObject.value(QStringLiteral("value"));
        if (value.isBool())
            entry.value = value.toBool();
        else if (value.isDouble() && std::isfinite(value.toDouble()))
            entry.value = value.toDouble();
        else if (value.isString())
            entry.value = value.toString();
        else if (!value.isUndefined() || entryObject.value(QStringLiteral("removed")) != QJsonValue(true)) {
            error = QStringLiteral("the value of “%1” is of no type the store holds").arg(it.key());
            return std::nullopt;
        }
        result.entries.emplace(it.key(), std::move(entry));
    }
    return result;
}

} // namespace quillmark
