#include "Store/SyncFileCodec.h"

#include "Foundation/SnippetLimits.h"
#include "Store/SyncFolderLayout.h"
#include "Store/SyncSchema.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>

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

// Whether the top-level object is one of ours of `kind`, written by `device` as `sequence`.
bool checkEnvelope(const QJsonObject& root, const QString& kind, const QString& device, qint64 sequence, QString& error)
{
    if (root.value(QStringLiteral("format")) != QJsonValue(formatName) || root.value(QStringLiteral("kind")) != QJsonValue(kind)) {
        error = QStringLiteral("not a %1 file").arg(kind);
        return false;
    }
    if (root.value(QStringLiteral("version")) != QJsonValue(formatVersion)) {
        error = QStringLiteral("written in a format version this build does not read");
        return false;
    }
    if (root.value(QStringLiteral("device")) != QJsonValue(device)
        || SyncSchema::exactInteger(root.value(QStringLiteral("sequence")), 1, maxExact) != sequence) {
        error = QStringLiteral("its device or sequence number does not match its place");
        return false;
    }
    return true;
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
    if (!checkEnvelope(root, kind, device, sequence, error))
        return std::nullopt;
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

using Json = nlohmann::json;

// A value of the parsed text in the form the schema checks. Containers are of no field's type; they
// stand as empty ones.
QJsonValue scalar(const Json& value)
{
    switch (value.type()) {
    case Json::value_t::null:
        return QJsonValue::Null;
    case Json::value_t::boolean:
        return value.get<bool>();
    case Json::value_t::number_integer:
        return static_cast<double>(value.get<std::int64_t>());
    case Json::value_t::number_unsigned:
        return static_cast<double>(value.get<std::uint64_t>());
    case Json::value_t::number_float:
        return value.get<double>();
    case Json::value_t::string: {
        const auto& text = value.get_ref<const std::string&>();
        return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    }
    case Json::value_t::object:
        return QJsonObject();
    case Json::value_t::array:
        return QJsonArray();
    default:
        return QJsonValue::Undefined;
    }
}

const Json* member(const Json& object, const char* key)
{
    const auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

std::optional<int> fieldIndex(EntityKind entity, const std::string& key)
{
    const auto& fields = SyncSchema::fields(entity);
    const QLatin1String name(key.data(), static_cast<qsizetype>(key.size()));
    for (size_t i = 0; i < fields.size(); ++i)
        if (fields[i].name == name)
            return static_cast<int>(i);
    return std::nullopt;
}

// The snippet fields the limits apply to.
int abbreviationField()
{
    static const int index = *SyncSchema::fieldIndex(EntityKind::Snippet, QStringLiteral("abbreviation"));
    return index;
}

int bodyField()
{
    static const int index = *SyncSchema::fieldIndex(EntityKind::Snippet, QStringLiteral("expandedText"));
    return index;
}

int richBodyField()
{
    static const int index = *SyncSchema::fieldIndex(EntityKind::Snippet, QStringLiteral("expandedTextRTF"));
    return index;
}

// Base64 of the largest rich body: any longer text decodes to more.
constexpr size_t maxRichBodyBase64 = 4 * ((SnippetLimits::kRichBodyBytes + 2) / 3);
// Enough of a longer body to find the whole characters that fit the limit: the cut looks at the
// text a little way past it.
constexpr size_t bodyPrefixBytes = SnippetLimits::kBodyBytes + 4096;

// Decodes records one at a time as the parser finishes each, so that a file is never held as a
// parsed tree beside its bytes, and bounds each snippet as a restore does before its values are
// kept: a megabyte body is cut where it is read, not copied whole first.
class RecordReader {
public:
    explicit RecordReader(SyncBatch& batch) : m_batch(batch) {}

    bool read(const Json& object, QString& error)
    {
        SyncRecord record;
        const Json* entityName = member(object, "entity");
        const auto entity = entityName && entityName->is_string()
            ? SyncSchema::entityKind(QString::fromStdString(entityName->get<std::string>()))
            : std::nullopt;
        if (!entity) {
            error = QStringLiteral("a record names no known entity");
            return false;
        }
        record.entity = *entity;
        const Json* id = member(object, "id");
        record.id = id && id->is_string() ? QUuid::fromString(QString::fromStdString(id->get<std::string>())) : QUuid();
        if (record.id.isNull()) {
            error = QStringLiteral("a record has no valid id");
            return false;
        }
        const Json* clockValue = member(object, "clock");
        const auto clock = clockValue && clockValue->is_array() && clockValue->size() == 3
            ? decodeClock(QJsonArray{scalar((*clockValue)[0]), scalar((*clockValue)[1]), scalar((*clockValue)[2])})
            : std::nullopt;
        if (!clock) {
            error = QStringLiteral("a record has no valid clock");
            return false;
        }
        record.clock = *clock;
        // Nearly every clock names the file's own writer: one copy of the name for all of them.
        if (record.clock.device == m_lastDevice)
            record.clock.device = m_lastDevice;
        else
            m_lastDevice = record.clock.device;
        if (const Json* deleted = member(object, "deleted")) {
            if (!deleted->is_boolean() || !deleted->get<bool>()) {
                error = QStringLiteral("a record's deleted mark is not true");
                return false;
            }
            record.deleted = true;
            m_batch.records.push_back(std::move(record));
            return true;
        }
        const Json* fields = member(object, "fields");
        if (!fields || !fields->is_object()) {
            error = QStringLiteral("a record has neither fields nor a deleted mark");
            return false;
        }
        bool shortened = false;
        if (!readFields(record, *fields, shortened, error))
            return false;
        if (record.entity == EntityKind::Snippet && !fitsASnippet(record, shortened))
            return true;
        m_batch.records.push_back(std::move(record));
        return true;
    }

private:
    bool readFields(SyncRecord& record, const Json& fields, bool& shortened, QString& error) const
    {
        const auto& schema = SyncSchema::fields(record.entity);
        const bool snippet = record.entity == EntityKind::Snippet;
        record.fields.reserve(fields.size());
        for (auto it = fields.begin(); it != fields.end(); ++it) {
            // A field this build does not know is one a later version added: left alone.
            const auto index = fieldIndex(record.entity, it.key());
            if (!index)
                continue;
            const Json& raw = it.value();
            if (snippet && *index == bodyField() && raw.is_string() && raw.get_ref<const std::string&>().size() > size_t(SnippetLimits::kBodyBytes)) {
                const std::string& text = raw.get_ref<const std::string&>();
                const QString prefix = QString::fromUtf8(text.data(), static_cast<qsizetype>(std::min(text.size(), bodyPrefixBytes)));
                record.fields.emplace_back(*index, SnippetLimits::boundedBody(prefix));
                shortened = true;
                continue;
            }
            if (snippet && *index == richBodyField() && raw.is_string() && raw.get_ref<const std::string&>().size() > maxRichBodyBase64) {
                record.fields.emplace_back(*index, QJsonValue::Null);
                shortened = true;
                continue;
            }
            const QJsonValue value = scalar(raw);
            const auto type = schema[static_cast<size_t>(*index)].type;
            const auto decoded = SyncSchema::decode(type, value);
            if (!decoded) {
                error = QStringLiteral("the field “%1” has a value of the wrong type").arg(QString::fromStdString(it.key()));
                return false;
            }
            // Kept in the canonical form the decoder accepted (ids normalised).
            if (type == SyncSchema::FieldType::CategoryReference && value.isString())
                record.fields.emplace_back(*index, std::get<QString>(*decoded));
            else
                record.fields.emplace_back(*index, value);
        }
        return true;
    }

    // False for a snippet that could never expand, which is left out; a shortened body loses its
    // formatting, which cannot be cut to match.
    bool fitsASnippet(SyncRecord& record, bool shortened)
    {
        for (const auto& [index, value] : record.fields) {
            if (index == abbreviationField() && value.isString() && !SnippetLimits::abbreviationCanBeTyped(value.toString())) {
                ++m_batch.snippetsLeftOut;
                return false;
            }
        }
        if (!shortened)
            return true;
        ++m_batch.bodiesShortened;
        const int richBody = richBodyField();
        const auto rich = std::find_if(record.fields.begin(), record.fields.end(), [richBody](const auto& field) { return field.first == richBody; });
        if (rich != record.fields.end())
            rich->second = QJsonValue::Null;
        else
            record.fields.emplace_back(richBody, QJsonValue::Null);
        return true;
    }

    SyncBatch& m_batch;
    QString m_lastDevice;
};

// The text of the parser's message without its catalogue number.
QString parseFailure(const char* what)
{
    const QString message = QString::fromUtf8(what);
    const qsizetype end = message.startsWith(QLatin1Char('[')) ? message.indexOf(QStringLiteral("] ")) : -1;
    return end < 0 ? message : message.mid(end + 2);
}

} // namespace

QByteArray SyncFileCodec::encode(Kind kind, const SyncBatch& batch)
{
    return encode(kind, batch.device, batch.sequence, batch.records);
}

QByteArray SyncFileCodec::encode(Kind kind, const QString& device, qint64 sequence, std::span<const SyncRecord> records)
{
    // Written a record at a time into the envelope's empty list: a whole library as one JSON tree
    // takes many times the file's size. The bytes are those the tree would give.
    QJsonObject root = envelope(kindName(kind), device, sequence);
    root.insert(QStringLiteral("records"), QJsonArray());
    const QByteArray whole = QJsonDocument(root).toJson(QJsonDocument::Compact);
    static const QByteArray emptyList = QByteArrayLiteral("\"records\":[]");
    const qsizetype listEnd = whole.indexOf(emptyList) + emptyList.size() - 1;
    QByteArray bytes = whole.first(listEnd);
    for (size_t i = 0; i < records.size(); ++i) {
        if (i > 0)
            bytes += ',';
        bytes += QJsonDocument(encodeRecord(records[i])).toJson(QJsonDocument::Compact);
    }
    bytes += whole.sliced(listEnd);
    return bytes;
}

std::optional<std::vector<size_t>> SyncFileCodec::split(Kind kind, const QString& device, std::span<const SyncRecord> records,
                                                        qint64 maxBytes)
{
    // The envelope measured with the longest number any file is given.
    const qint64 envelope = encode(kind, device, SyncFolderLayout::maxSequence, {}).size();
    std::vector<size_t> counts;
    qint64 bytes = envelope;
    size_t count = 0;
    for (const SyncRecord& record : records) {
        const qint64 size = QJsonDocument(encodeRecord(record)).toJson(QJsonDocument::Compact).size();
        if (envelope + size > maxBytes)
            return std::nullopt;
        if (count > 0 && bytes + 1 + size > maxBytes) {
            counts.push_back(count);
            bytes = envelope;
            count = 0;
        }
        bytes += size + (count > 0 ? 1 : 0);
        ++count;
    }
    if (count > 0 || counts.empty())
        counts.push_back(count);
    return counts;
}

std::optional<SyncBatch> SyncFileCodec::decode(Kind kind, const QByteArray& bytes, const QString& device, qint64 sequence,
                                               QString& error)
{
    SyncBatch batch;
    batch.device = device;
    batch.sequence = sequence;
    RecordReader reader(batch);
    // Thrown out of the parser at the first record that makes the file unreadable.
    struct Refused {};
    std::string topKey;
    bool inRecords = false;
    bool hadRecords = false;
    const auto isEnvelopeKey = [&topKey] {
        for (const char* key : {"format", "kind", "version", "device", "sequence", "records"})
            if (topKey == key)
                return true;
        return false;
    };
    const auto onEvent = [&](int depth, Json::parse_event_t event, Json& parsed) -> bool {
        using Event = Json::parse_event_t;
        if (depth == 1) {
            if (event == Event::key) {
                topKey = parsed.get<std::string>();
                return true;
            }
            if (event == Event::array_start && topKey == "records") {
                if (hadRecords) {
                    error = QStringLiteral("it has more than one list of records");
                    throw Refused{};
                }
                inRecords = hadRecords = true;
                return true;
            }
            if (event == Event::array_end)
                inRecords = false;
            // Whatever else the top level holds is of no use here and is not kept.
            return event == Event::array_start || event == Event::object_start || isEnvelopeKey();
        }
        if (depth != 2 || !inRecords || event == Event::object_start)
            return true;
        if (event != Event::object_end) {
            error = QStringLiteral("a record is not an object");
            throw Refused{};
        }
        if (!reader.read(parsed, error))
            throw Refused{};
        return false;
    };
    Json root;
    try {
        root = Json::parse(bytes.constBegin(), bytes.constEnd(), onEvent);
    } catch (const Refused&) {
        return std::nullopt;
    } catch (const Json::exception& failure) {
        error = QStringLiteral("not JSON: %1").arg(parseFailure(failure.what()));
        return std::nullopt;
    } catch (const std::bad_alloc&) {
        error = QStringLiteral("there is not enough memory to read it");
        return std::nullopt;
    }
    if (!root.is_object()) {
        error = QStringLiteral("not a JSON object");
        return std::nullopt;
    }
    QJsonObject envelope;
    for (auto it = root.begin(); it != root.end(); ++it)
        if (it.key() != "records")
            envelope.insert(QString::fromStdString(it.key()), scalar(it.value()));
    if (!checkEnvelope(envelope, kindName(kind), device, sequence, error))
        return std::nullopt;
    const auto records = root.find("records");
    if (!hadRecords || records == root.end() || !records->is_array()) {
        error = QStringLiteral("it has no list of records");
        return std::nullopt;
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
