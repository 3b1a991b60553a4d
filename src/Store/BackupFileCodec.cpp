#include "Store/BackupFileCodec.h"

#include "RichText/RtfReader.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QJsonValue>
#include <QRegularExpression>

#include <algorithm>
#include <charconv>
#include <cmath>

namespace quillmark {

namespace {

// The float's shortest decimal text read back as a double, so the writer prints 0.8 and not the
// float's exact binary value widened to a double.
double shortestDecimal(float value)
{
    if (!std::isfinite(value))
        return 0.0;
    char buffer[32];
    const auto written = std::to_chars(buffer, buffer + sizeof buffer, value);
    double result = 0.0;
    std::from_chars(buffer, written.ptr, result);
    return result;
}

void insertText(QJsonObject& object, const QString& key, const std::optional<QString>& value)
{
    if (value)
        object.insert(key, *value);
}

void insertDate(QJsonObject& object, const QString& key, const std::optional<QDateTime>& value)
{
    if (value && value->isValid())
        object.insert(key, BackupFileCodec::dateText(*value));
}

QJsonObject encodeSnippet(const SnippetBackup& snippet)
{
    QJsonObject object;
    object.insert(QStringLiteral("id"), snippet.id);
    insertText(object, QStringLiteral("title"), snippet.title);
    insertText(object, QStringLiteral("abbreviation"), snippet.abbreviation);
    insertText(object, QStringLiteral("expandedText"), snippet.expandedText);
    insertText(object, QStringLiteral("expandedTextRTFBase64"), snippet.expandedTextRTFBase64);
    object.insert(QStringLiteral("isRichText"), snippet.isRichText);
    object.insert(QStringLiteral("isCodeSnippet"), snippet.isCodeSnippet);
    insertText(object, QStringLiteral("codeLanguage"), snippet.codeLanguage);
    insertText(object, QStringLiteral("categoryName"), snippet.categoryName);
    insertText(object, QStringLiteral("categoryColorHex"), snippet.categoryColorHex);
    insertDate(object, QStringLiteral("createdAt"), snippet.createdAt);
    insertDate(object, QStringLiteral("updatedAt"), snippet.updatedAt);
    insertDate(object, QStringLiteral("trashedAt"), snippet.trashedAt);
    return object;
}

QJsonObject encodeCategory(const CategoryBackup& category)
{
    QJsonObject object;
    object.insert(QStringLiteral("id"), category.id);
    insertText(object, QStringLiteral("name"), category.name);
    insertText(object, QStringLiteral("colorHex"), category.colorHex);
    insertDate(object, QStringLiteral("createdAt"), category.createdAt);
    insertDate(object, QStringLiteral("trashedAt"), category.trashedAt);
    return object;
}

QJsonObject encodeSettings(const AppSettingsBackup& settings)
{
    QJsonObject object;
    object.insert(QStringLiteral("expansionEnabled"), settings.expansionEnabled);
    object.insert(QStringLiteral("soundEnabled"), settings.soundEnabled);
    object.insert(QStringLiteral("soundVolume"), shortestDecimal(settings.soundVolume));
    object.insert(QStringLiteral("selectedSound"), settings.selectedSound);
    return object;
}

// Reads one object of the file and remembers the first thing wrong with it, named by its path
// in the document ("snippets[3].isRichText").
class ObjectReader {
public:
    ObjectReader(const QJsonObject& object, QString path, std::optional<QString>& failure)
        : m_object(object), m_path(std::move(path)), m_failure(failure)
    {
    }

    std::optional<QString> text(const QString& key, bool required)
    {
        const QJsonValue value = present(key, required);
        if (value.isUndefined())
            return std::nullopt;
        if (!value.isString()) {
            fail(key, QStringLiteral("must be text"));
            return std::nullopt;
        }
        return value.toString();
    }

    bool boolean(const QString& key)
    {
        const QJsonValue value = present(key, true);
        if (value.isUndefined())
            return false;
        if (!value.isBool()) {
            fail(key, QStringLiteral("must be true or false"));
            return false;
        }
        return value.toBool();
    }

    std::optional<double> number(const QString& key)
    {
        const QJsonValue value = present(key, true);
        if (value.isUndefined())
            return std::nullopt;
        if (!value.isDouble()) {
            fail(key, QStringLiteral("must be a number"));
            return std::nullopt;
        }
        return value.toDouble();
    }

    std::optional<QDateTime> date(const QString& key, bool required)
    {
        const QJsonValue value = present(key, required);
        if (value.isUndefined())
            return std::nullopt;
        std::optional<QDateTime> moment;
        if (value.isString())
            moment = BackupFileCodec::parseDate(value.toString());
        if (!moment)
            fail(key, QStringLiteral("must be a date of the form 2025-01-31T09:15:00Z"));
        return moment;
    }

    // An array or object member; undefined when it is absent and not required, or wrong.
    QJsonValue member(const QString& key, bool required, QJsonValue::Type type)
    {
        const QJsonValue value = present(key, required);
        if (value.isUndefined())
            return value;
        if (value.type() != type) {
            fail(key, type == QJsonValue::Array ? QStringLiteral("must be a list") : QStringLiteral("must be an object"));
            return QJsonValue(QJsonValue::Undefined);
        }
        return value;
    }

    QString pathOf(const QString& key) const { return m_path.isEmpty() ? key : m_path + QLatin1Char('.') + key; }

    void fail(const QString& key, const QString& problem)
    {
        if (!m_failure)
            m_failure = QStringLiteral("“%1” %2").arg(pathOf(key), problem);
    }

private:
    // The value under `key`; undefined when it is absent or null (after recording a missing
    // required one) or when an earlier problem already stopped the reading.
    QJsonValue present(const QString& key, bool required)
    {
        if (m_failure)
            return QJsonValue(QJsonValue::Undefined);
        const QJsonValue value = m_object.value(key);
        if (value.isUndefined() || value.isNull()) {
            if (required)
                fail(key, QStringLiteral("is missing"));
            return QJsonValue(QJsonValue::Undefined);
        }
        return value;
    }

    const QJsonObject& m_object;
    QString m_path;
    std::optional<QString>& m_failure;
};

SnippetBackup decodeSnippet(const QJsonObject& object, const QString& path, std::optional<QString>& failure)
{
    ObjectReader reader(object, path, failure);
    SnippetBackup snippet;
    snippet.id = reader.text(QStringLiteral("id"), true).value_or(QString());
    snippet.title = reader.text(QStringLiteral("title"), false);
    snippet.abbreviation = reader.text(QStringLiteral("abbreviation"), false);
    snippet.expandedText = reader.text(QStringLiteral("expandedText"), false);
    snippet.expandedTextRTFBase64 = reader.text(QStringLiteral("expandedTextRTFBase64"), false);
    snippet.isRichText = reader.boolean(QStringLiteral("isRichText"));
    snippet.isCodeSnippet = reader.boolean(QStringLiteral("isCodeSnippet"));
    snippet.codeLanguage = reader.text(QStringLiteral("codeLanguage"), false);
    snippet.categoryName = reader.text(QStringLiteral("categoryName"), false);
    snippet.categoryColorHex = reader.text(QStringLiteral("categoryColorHex"), false);
    snippet.createdAt = reader.date(QStringLiteral("createdAt"), false);
    snippet.updatedAt = reader.date(QStringLiteral("updatedAt"), false);
    snippet.trashedAt = reader.date(QStringLiteral("trashedAt"), false);

    // Bytes that are not Base64 are dropped by the restore; bytes that are, but are not an RTF
    // document the reader accepts (too large, nested too deeply, truncated), make the file bad.
    if (!failure && snippet.expandedTextRTFBase64) {
        const auto bytes = BackupFileCodec::decodeBase64(*snippet.expandedTextRTFBase64);
        if (bytes && !bytes->isEmpty() && !RtfReader::read(*bytes))
            reader.fail(QStringLiteral("expandedTextRTFBase64"), QStringLiteral("is not a rich text document that can be read"));
    }
    return snippet;
}

CategoryBackup decodeCategory(const QJsonObject& object, const QString& path, std::optional<QString>& failure)
{
    ObjectReader reader(object, path, failure);
    CategoryBackup category;
    category.id = reader.text(QStringLiteral("id"), true).value_or(QString());
    category.name = reader.text(QStringLiteral("name"), false);
    category.colorHex = reader.text(QStringLiteral("colorHex"), false);
    category.createdAt = reader.date(QStringLiteral("createdAt"), false);
    category.trashedAt = reader.date(QStringLiteral("trashedAt"), false);
    return category;
}

AppSettingsBackup decodeSettings(const QJsonObject& object, const QString& path, std::optional<QString>& failure)
{
    ObjectReader reader(object, path, failure);
    AppSettingsBackup settings;
    settings.expansionEnabled = reader.boolean(QStringLiteral("expansionEnabled"));
    settings.soundEnabled = reader.boolean(QStringLiteral("soundEnabled"));
    // Clamped while still a double: a float cannot hold every number a file may write.
    settings.soundVolume = float(std::clamp(reader.number(QStringLiteral("soundVolume")).value_or(0.0), 0.0, 1.0));
    settings.selectedSound = reader.text(QStringLiteral("selectedSound"), true).value_or(QString());
    return settings;
}

// Each element of a list member must be an object; `decodeOne` reads it.
template <class Record, class Decode>
std::vector<Record> decodeList(const QJsonArray& array, const QString& path, std::optional<QString>& failure, Decode decodeOne)
{
    std::vector<Record> records;
    records.reserve(static_cast<size_t>(array.size()));
    for (qsizetype i = 0; i < array.size() && !failure; ++i) {
        const QString itemPath = QStringLiteral("%1[%2]").arg(path).arg(i);
        const QJsonValue item = array.at(i);
        if (!item.isObject()) {
            failure = QStringLiteral("“%1” must be an object").arg(itemPath);
            break;
        }
        records.push_back(decodeOne(item.toObject(), itemPath, failure));
    }
    return records;
}

BackupError notABackup(const QString& detail)
{
    return BackupError(BackupError::Code::notABackup, QStringLiteral("The file is not a valid backup: %1.").arg(detail));
}

} // namespace

QByteArray BackupFileCodec::encode(const BackupFile& file)
{
    QJsonArray snippets;
    for (const SnippetBackup& snippet : file.snippets)
        snippets.append(encodeSnippet(snippet));
    QJsonArray categories;
    for (const CategoryBackup& category : file.trashedCategories.value_or(std::vector<CategoryBackup>{}))
        categories.append(encodeCategory(category));

    // QJsonObject keeps its keys in ascending order, which is the order the file wants.
    QJsonObject root;
    root.insert(QStringLiteral("exportedAt"), dateText(file.exportedAt));
    root.insert(QStringLiteral("appVersion"), file.appVersion);
    root.insert(QStringLiteral("snippets"), snippets);
    if (file.trashedCategories)
        root.insert(QStringLiteral("trashedCategories"), categories);
    if (file.settings)
        root.insert(QStringLiteral("settings"), encodeSettings(*file.settings));
    return QJsonDocument(root).toJson(QJsonDocument::Indented);
}

BackupResult<BackupFile> BackupFileCodec::decode(QByteArray bytes)
{
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &parseError);
    // The parsed document holds everything now; the text would only add to the peak.
    bytes = QByteArray();
    if (parseError.error == QJsonParseError::IllegalUTF8String)
        return notABackup(QStringLiteral("its text is not valid UTF-8"));
    if (parseError.error != QJsonParseError::NoError)
        return notABackup(QStringLiteral("it is not valid JSON (%1 at byte %2)").arg(parseError.errorString()).arg(parseError.offset));
    if (!document.isObject())
        return notABackup(QStringLiteral("it does not hold a backup object"));

    const QJsonObject root = document.object();
    std::optional<QString> failure;
    ObjectReader reader(root, QString(), failure);
    BackupFile file;
    file.exportedAt = reader.date(QStringLiteral("exportedAt"), true).value_or(QDateTime());
    file.appVersion = reader.text(QStringLiteral("appVersion"), true).value_or(QString());
    const QJsonValue snippets = reader.member(QStringLiteral("snippets"), true, QJsonValue::Array);
    const QJsonValue categories = reader.member(QStringLiteral("trashedCategories"), false, QJsonValue::Array);
    const QJsonValue settings = reader.member(QStringLiteral("settings"), false, QJsonValue::Object);
    if (!failure)
        file.snippets = decodeList<SnippetBackup>(snippets.toArray(), QStringLiteral("snippets"), failure, decodeSnippet);
    if (!failure && categories.isArray())
        file.trashedCategories = decodeList<CategoryBackup>(categories.toArray(), QStringLiteral("trashedCategories"), failure, decodeCategory);
    if (!failure && settings.isObject())
        file.settings = decodeSettings(settings.toObject(), QStringLiteral("settings"), failure);
    if (failure)
        return notABackup(*failure);
    return file;
}

QString BackupFileCodec::dateText(const QDateTime& moment)
{
    // ISODate leaves the milliseconds out: they are dropped, not rounded.
    return moment.toUTC().toString(Qt::ISODate);
}

std::optional<QDateTime> BackupFileCodec::parseDate(const QString& text)
{
    static const QRegularExpression pattern(QStringLiteral(
        "^([0-9]{4})-([0-9]{2})-([0-9]{2})T([0-9]{2}):([0-9]{2}):([0-9]{2})(?:(Z)|([+-])([0-9]{2}):([0-9]{2}))$"));
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    auto field = [&](int group) { return match.capturedView(group).toInt(); };
    const QDate date(field(1), field(2), field(3));
    const QTime time(field(4), field(5), field(6));
    if (!date.isValid() || !time.isValid())
        return std::nullopt;
    int offsetSeconds = 0;
    if (!match.hasCaptured(7)) {
        const int hours = field(9);
        const int minutes = field(10);
        if (hours > 23 || minutes > 59)
            return std::nullopt;
        offsetSeconds = (hours * 3600 + minutes * 60) * (match.capturedView(8) == QLatin1String("-") ? -1 : 1);
    }
    return QDateTime(date, time, Qt::UTC).addSecs(-offsetSeconds);
}

std::optional<QByteArray> BackupFileCodec::decodeBase64(const QString& text)
{
    if (text.size() % 4 != 0)
        return std::nullopt;
    auto decoded = QByteArray::fromBase64Encoding(text.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return std::nullopt;
    return std::move(decoded.decoded);
}

} // namespace quillmark
