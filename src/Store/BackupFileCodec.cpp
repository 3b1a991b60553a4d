#include "Store/BackupFileCodec.h"

#include "Foundation/SnippetLimits.h"
#include "RichText/RtfReader.h"

#include <QBuffer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QRegularExpression>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

namespace quillmark {

namespace {

// A lone surrogate would go out as an escape that strict JSON readers refuse; the file gets the
// replacement character in its place, as the restore reads such an escape in older files.
QString wellFormed(const QString& text)
{
    if (text.isValidUtf16())
        return text;
    QString result = text;
    for (qsizetype i = 0; i < result.size(); ++i) {
        if (result.at(i).isHighSurrogate() && i + 1 < result.size() && result.at(i + 1).isLowSurrogate())
            ++i;
        else if (result.at(i).isSurrogate())
            result[i] = QChar::ReplacementCharacter;
    }
    return result;
}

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
        object.insert(key, wellFormed(*value));
}

void insertDate(QJsonObject& object, const QString& key, const std::optional<QDateTime>& value)
{
    if (value && value->isValid())
        object.insert(key, BackupFileCodec::dateText(*value));
}

QJsonObject encodeSnippet(const SnippetBackup& snippet)
{
    QJsonObject object;
    object.insert(QStringLiteral("id"), wellFormed(snippet.id));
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
    object.insert(QStringLiteral("id"), wellFormed(category.id));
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
    object.insert(QStringLiteral("selectedSound"), wellFormed(settings.selectedSound));
    return object;
}

BackupError notABackup(const QString& detail)
{
    return BackupError(BackupError::Code::notABackup, QStringLiteral("The file is not a valid backup: %1.").arg(detail));
}

// One record of a list as the pretty printer puts it two levels down: each line indented by two
// levels of four spaces.
void appendIndented(QByteArray& out, const QJsonObject& record)
{
    const QByteArray text = QJsonDocument(record).toJson(QJsonDocument::Indented);
    static constexpr QByteArrayView indent("        ");
    qsizetype begin = 0;
    while (begin < text.size()) {
        qsizetype end = text.indexOf('\n', begin);
        if (end < 0)
            end = text.size();
        out += indent;
        out += QByteArrayView(text).sliced(begin, end - begin);
        if (end + 1 < text.size())
            out += '\n';
        begin = end + 1;
    }
}

// ---------------------------------------------------------------------------------------------
// Reading

// Base64 of the largest rich body: any longer text decodes to more.
constexpr qsizetype kMaxRichBodyBase64 = 4 * ((SnippetLimits::kRichBodyBytes + 2) / 3);
// Enough of a longer body to find the whole characters that fit the limit: the cut looks at the
// text a little way past it.
constexpr qsizetype kBodyPrefixBytes = SnippetLimits::kBodyBytes + 4096;

bool isBase64(const std::string& text)
{
    if (text.size() % 4 != 0)
        return false;
    const size_t padding = text.ends_with("==") ? 2 : text.ends_with('=') ? 1 : 0;
    return std::all_of(text.begin(), text.end() - static_cast<std::ptrdiff_t>(padding), [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/';
    });
}

// Earlier versions wrote a lone surrogate held in a text as its escape ("\ud800") and read such
// files back; the JSON parser refuses that escape, and with it the whole file. So each piece of
// the file is mended before the parser reads it: inside strings, the escape of a lone surrogate
// becomes that of U+FFFD, which is what the writer now writes in its place. It is six bytes for
// six, so positions and bounds stay the file's. Every other byte stays as it is, escapes outside
// strings too, which the parser refuses as before. An escape that may go on past the end of a
// piece is held back for the next one: at most the twelve bytes of a pair.
class LoneSurrogateMender {
public:
    // How many bytes of `data` are mended and can be read; the rest are to come again at the
    // start of the next piece. At the end of the file, `last`, the whole piece can be read.
    qsizetype mend(char* data, qsizetype size, bool last)
    {
        // Where the next backslash is: found once for all the quotes before it.
        qsizetype backslash = -1;
        qsizetype i = 0;
        while (i < size) {
            if (!m_inText) {
                i = find(data, i, size, '"');
                if (i == size)
                    return size;
                ++i;
                m_inText = true;
                continue;
            }
            if (backslash < i)
                backslash = find(data, i, size, '\\');
            if (const qsizetype quote = find(data, i, backslash, '"'); quote < backslash) {
                m_inText = false;
                i = quote + 1;
                continue;
            }
            if (backslash == size)
                return size;
            i = backslash;
            const int unit = escapedUnit(data, size, i);
            if (unit == kUnfinished && !last)
                return i;
            if (unit < 0) {
                // Another escape, or none the parser accepts: the backslash and the byte it escapes.
                i += 2;
                continue;
            }
            if (QChar::isHighSurrogate(char32_t(unit))) {
                const int next = escapedUnit(data, size, i + 6);
                if (next == kUnfinished) {
                    if (!last)
                        return i;
                    // The file ends here: the parser says so as it always did.
                    return size;
                }
                if (QChar::isLowSurrogate(char32_t(next))) {
                    i += 12;
                    continue;
                }
            }
            if (QChar::isSurrogate(char32_t(unit)))
                std::memcpy(data + i + 2, "FFFD", 4);
            i += 6;
        }
        return std::min(i, size);
    }

private:
    static constexpr int kNotAnEscape = -1;
    static constexpr int kUnfinished = -2;

    // The first `c` in data[from, to), or `to`.
    static qsizetype find(const char* data, qsizetype from, qsizetype to, char c)
    {
        const void* found = std::memchr(data + from, c, size_t(to - from));
        return found ? static_cast<const char*>(found) - data : to;
    }

    static int hexDigit(char c)
    {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        return -1;
    }

    // The code unit of the "\uXXXX" at `at`, kNotAnEscape when the bytes there are not one, or
    // kUnfinished when the piece ends before they tell.
    static int escapedUnit(const char* data, qsizetype size, qsizetype at)
    {
        int unit = 0;
        for (qsizetype k = 0; k < 6; ++k) {
            if (at + k >= size)
                return kUnfinished;
            const char c = data[at + k];
            if ((k == 0 && c != '\\') || (k == 1 && c != 'u'))
                return kNotAnEscape;
            if (k >= 2) {
                const int digit = hexDigit(c);
                if (digit < 0)
                    return kNotAnEscape;
                unit = unit * 16 + digit;
            }
        }
        return unit;
    }

    bool m_inText = false;
};

// The file's bytes in pieces, with a count of them: a record that runs on past its bound ends
// the input there, so nothing is ever held beyond one record.
class BoundedStream {
public:
    BoundedStream(QIODevice& in, qint64 maxRecordBytes)
        : m_in(in), m_maxRecordBytes(maxRecordBytes), m_limit(maxRecordBytes), m_buffer(kChunk, Qt::Uninitialized)
    {
    }

    bool atEnd()
    {
        if (m_offset + m_position >= m_limit) {
            m_overran = true;
            return true;
        }
        return m_position == m_size && !refill();
    }
    char current() const { return m_buffer.at(m_position); }
    void advance() { ++m_position; }

    // A record starts here: it may take the bound from here on.
    void startRecord() { m_limit = m_offset + m_position + m_maxRecordBytes; }
    bool overran() const { return m_overran; }
    bool readFailed() const { return m_readFailed; }

private:
    static constexpr qsizetype kChunk = 256 * 1024;

    bool refill()
    {
        // What the mender held back comes first.
        char* data = m_buffer.data();
        const qsizetype held = m_filled - m_size;
        std::memmove(data, data + m_size, size_t(held));
        m_offset += m_size;
        m_position = 0;
        m_filled = held;
        m_size = 0;
        while (m_size == 0) {
            const qint64 read = m_in.read(data + m_filled, kChunk - m_filled);
            if (read < 0) {
                m_readFailed = true;
                m_filled = 0;
                return false;
            }
            m_filled += qsizetype(read);
            m_size = m_mender.mend(data, m_filled, read == 0);
            if (read == 0)
                break;
        }
        return m_size > 0;
    }

    QIODevice& m_in;
    const qint64 m_maxRecordBytes;
    qint64 m_limit;
    QByteArray m_buffer;
    LoneSurrogateMender m_mender;
    // The file's offset of the buffer's first byte.
    qint64 m_offset = 0;
    qsizetype m_position = 0;
    // The bytes mended and read from, then those held back for the next piece.
    qsizetype m_size = 0;
    qsizetype m_filled = 0;
    bool m_overran = false;
    bool m_readFailed = false;
};

// What the JSON parser reads through: the stream's bytes, one at a time.
class StreamIterator {
public:
    using iterator_category = std::input_iterator_tag;
    using value_type = char;
    using difference_type = std::ptrdiff_t;
    using pointer = const char*;
    using reference = char;

    explicit StreamIterator(BoundedStream* stream = nullptr) : m_stream(stream) {}
    char operator*() const { return m_stream->current(); }
    StreamIterator& operator++()
    {
        m_stream->advance();
        return *this;
    }
    friend bool operator==(const StreamIterator& a, const StreamIterator& b) { return a.done() == b.done(); }

private:
    bool done() const { return !m_stream || m_stream->atEnd(); }

    BoundedStream* m_stream;
};

using Json = nlohmann::json;

// Builds the backup from the parser's events as they come: each record is checked and kept as its
// closing brace is read, and everything the backup does not use is passed over unkept.
class BackupReader {
public:
    BackupReader(BoundedStream& stream, const BackupFileCodec::Limits& limits) : m_stream(stream), m_limits(limits) {}

    // The parser's events.
    bool null() { return scalar(Kind::Null); }
    bool boolean(bool value)
    {
        m_boolean = value;
        return scalar(Kind::Boolean);
    }
    bool number_integer(Json::number_integer_t value) { return number(double(value)); }
    bool number_unsigned(Json::number_unsigned_t value) { return number(double(value)); }
    bool number_float(Json::number_float_t value, const std::string&) { return number(value); }
    bool string(std::string& value)
    {
        m_string = &value;
        return scalar(Kind::String);
    }
    bool binary(Json::binary_t&) { return fail(QStringLiteral("it is not valid JSON")); }
    bool start_object(std::size_t) { return open(Kind::Object); }
    bool start_array(std::size_t) { return open(Kind::Array); }
    bool key(std::string& key)
    {
        m_key = key;
        if (m_places.size() == 1) {
            m_stream.startRecord();
            m_record = QString::fromStdString(key);
        }
        return true;
    }
    bool end_object() { return close(); }
    bool end_array() { return close(); }
    bool parse_error(std::size_t position, const std::string&, const nlohmann::detail::exception& error)
    {
        m_parseError = error.what();
        m_parseErrorPosition = position;
        return false;
    }

    // What went wrong, once the parser has stopped, or nothing for a good backup.
    std::optional<QString> failure() const
    {
        if (m_failure)
            return m_failure;
        if (m_stream.overran())
            return m_record.isEmpty() ? QStringLiteral("it does not hold a backup object")
                                      : QStringLiteral("“%1” takes more than %2 MB of the file, more than any record of a backup")
                                            .arg(m_record)
                                              .arg(m_limits.maxRecordBytes / (1024 * 1024));
        if (m_parseError.empty())
            return std::nullopt;
        const QString message = QString::fromStdString(m_parseError);
        if (message.contains(QLatin1String("ill-formed UTF-8")))
            return QStringLiteral("its text is not valid UTF-8");
        // "[json.exception.parse_error.101] parse error at line 1, column 2: <what>; last read: '<token>'"
        qsizetype begin = message.indexOf(QLatin1String(": "));
        begin = begin < 0 ? 0 : begin + 2;
        qsizetype end = message.indexOf(QLatin1String("; last read:"), begin);
        if (end < 0)
            end = message.size();
        return QStringLiteral("it is not valid JSON (%1 at byte %2)").arg(message.mid(begin, std::min<qsizetype>(end - begin, 200))).arg(m_parseErrorPosition);
    }

    BackupFile takeFile() { return std::move(m_file); }

private:
    enum class Kind { Null, Boolean, Number, String, Object, Array };
    enum class Place { Root, Snippets, Categories, Snippet, Category, Settings, Unused };
    enum Required : unsigned {
        rootExportedAt = 1, rootAppVersion = 2, rootSnippets = 4,
        recordId = 1, isRichText = 2, isCodeSnippet = 4,
        expansionEnabled = 1, soundEnabled = 2, soundVolume = 4, selectedSound = 8,
    };

    bool number(double value)
    {
        m_number = value;
        return scalar(Kind::Number);
    }

    bool fail(const QString& problem)
    {
        if (!m_failure)
            m_failure = problem;
        return false;
    }

    // A problem with the current key's value, named by its path ("snippets[3].isRichText").
    bool failKey(const QString& problem) { return fail(QStringLiteral("“%1” %2").arg(keyPath(), problem)); }

    QString keyPath() const
    {
        const QString key = QString::fromStdString(m_key);
        return m_location.isEmpty() ? key : m_location + QLatin1Char('.') + key;
    }

    bool is(const char* key) const { return m_key == key; }

    bool scalar(Kind kind)
    {
        if (m_places.empty())
            return fail(QStringLiteral("it does not hold a backup object"));
        switch (m_places.back()) {
        case Place::Root: return rootValue(kind);
        case Place::Snippets:
        case Place::Categories: return element(kind);
        case Place::Snippet: return snippetValue(kind);
        case Place::Category: return categoryValue(kind);
        case Place::Settings: return settingsValue(kind);
        case Place::Unused: return true;
        }
        return true;
    }

    bool open(Kind kind)
    {
        if (m_places.size() >= size_t(BackupFileCodec::kMaximumDepth))
            return fail(QStringLiteral("it is nested more deeply than any backup"));
        if (m_places.empty()) {
            if (kind != Kind::Object)
                return fail(QStringLiteral("it does not hold a backup object"));
            m_places.push_back(Place::Root);
            return true;
        }
        switch (m_places.back()) {
        case Place::Root: return rootValue(kind);
        case Place::Snippets:
        case Place::Categories: return element(kind);
        case Place::Snippet: return snippetValue(kind);
        case Place::Category: return categoryValue(kind);
        case Place::Settings: return settingsValue(kind);
        case Place::Unused: break;
        }
        m_places.push_back(Place::Unused);
        return true;
    }

    bool close()
    {
        const Place place = m_places.back();
        m_places.pop_back();
        switch (place) {
        case Place::Root: return finishRoot();
        case Place::Snippet: return finishSnippet();
        case Place::Category: return finishCategory();
        case Place::Settings: return finishSettings();
        case Place::Snippets:
        case Place::Categories:
        case Place::Unused: break;
        }
        return true;
    }

    // The value of a member this reader knows nothing of is passed over unkept.
    bool unknown(Kind kind)
    {
        if (kind == Kind::Object || kind == Kind::Array)
            m_places.push_back(Place::Unused);
        return true;
    }

    // ---- values of the fields, by type. Null counts as missing; `seen` keeps the required ones.

    bool text(Kind kind, std::optional<QString>& field, unsigned* seen = nullptr, unsigned bit = 0)
    {
        if (kind == Kind::Null) {
            field.reset();
            if (seen)
                *seen &= ~bit;
            return true;
        }
        if (kind != Kind::String)
            return failKey(QStringLiteral("must be text"));
        field = QString::fromUtf8(m_string->data(), qsizetype(m_string->size()));
        if (seen)
            *seen |= bit;
        return true;
    }

    bool requiredText(Kind kind, QString& field, unsigned& seen, unsigned bit)
    {
        std::optional<QString> value;
        if (!text(kind, value, &seen, bit))
            return false;
        field = value.value_or(QString());
        return true;
    }

    bool boolean(Kind kind, bool& field, unsigned& seen, unsigned bit)
    {
        if (kind == Kind::Null) {
            seen &= ~bit;
            return true;
        }
        if (kind != Kind::Boolean)
            return failKey(QStringLiteral("must be true or false"));
        field = m_boolean;
        seen |= bit;
        return true;
    }

    bool date(Kind kind, std::optional<QDateTime>& field, unsigned* seen = nullptr, unsigned bit = 0)
    {
        if (kind == Kind::Null) {
            field.reset();
            if (seen)
                *seen &= ~bit;
            return true;
        }
        std::optional<QDateTime> moment;
        if (kind == Kind::String)
            moment = BackupFileCodec::parseDate(QString::fromUtf8(m_string->data(), qsizetype(m_string->size())));
        if (!moment)
            return failKey(QStringLiteral("must be a date of the form 2025-01-31T09:15:00Z"));
        field = moment;
        if (seen)
            *seen |= bit;
        return true;
    }

    bool missing(unsigned seen, std::initializer_list<std::pair<unsigned, const char*>> required)
    {
        for (const auto& [bit, key] : required) {
            if (!(seen & bit)) {
                m_key = key;
                return failKey(QStringLiteral("is missing"));
            }
        }
        return true;
    }

    // ---- the root

    bool rootValue(Kind kind)
    {
        m_location.clear();
        if (is("exportedAt")) {
            std::optional<QDateTime> moment;
            if (!date(kind, moment, &m_rootSeen, rootExportedAt))
                return false;
            m_file.exportedAt = moment.value_or(QDateTime());
            return true;
        }
        if (is("appVersion"))
            return requiredText(kind, m_file.appVersion, m_rootSeen, rootAppVersion);
        if (is("snippets")) {
            if (kind == Kind::Null) {
                m_rootSeen &= ~rootSnippets;
                m_file.snippets.clear();
                return true;
            }
            if (kind != Kind::Array)
                return failKey(QStringLiteral("must be a list"));
            m_rootSeen |= rootSnippets;
            m_file.snippets.clear();
            return openList(Place::Snippets);
        }
        if (is("trashedCategories")) {
            m_file.trashedCategories.reset();
            if (kind == Kind::Null)
                return true;
            if (kind != Kind::Array)
                return failKey(QStringLiteral("must be a list"));
            m_file.trashedCategories.emplace();
            return openList(Place::Categories);
        }
        if (is("settings")) {
            m_file.settings.reset();
            if (kind == Kind::Null)
                return true;
            if (kind != Kind::Object)
                return failKey(QStringLiteral("must be an object"));
            m_settings = AppSettingsBackup{};
            m_seen = 0;
            m_location = QStringLiteral("settings");
            m_places.push_back(Place::Settings);
            return true;
        }
        return unknown(kind);
    }

    bool openList(Place place)
    {
        m_list = place == Place::Snippets ? QStringLiteral("snippets") : QStringLiteral("trashedCategories");
        m_index = 0;
        m_places.push_back(place);
        return true;
    }

    bool finishRoot()
    {
        m_location.clear();
        return missing(m_rootSeen, {{rootExportedAt, "exportedAt"}, {rootAppVersion, "appVersion"}, {rootSnippets, "snippets"}});
    }

    // ---- the lists

    bool element(Kind kind)
    {
        const qsizetype index = m_index++;
        m_location = QStringLiteral("%1[%2]").arg(m_list).arg(index);
        m_record = m_location;
        if (kind != Kind::Object)
            return fail(QStringLiteral("“%1” must be an object").arg(m_location));
        const bool snippets = m_places.back() == Place::Snippets;
        if (index >= m_limits.maxRecords)
            return fail(QStringLiteral("it lists more than %L1 %2, more than any library holds")
                            .arg(m_limits.maxRecords)
                            .arg(snippets ? QStringLiteral("snippets") : QStringLiteral("trashed categories")));
        m_stream.startRecord();
        m_seen = 0;
        if (snippets) {
            m_snippet = SnippetBackup{};
            m_places.push_back(Place::Snippet);
        } else {
            m_category = CategoryBackup{};
            m_places.push_back(Place::Category);
        }
        return true;
    }

    bool snippetValue(Kind kind)
    {
        SnippetBackup& s = m_snippet;
        if (is("id"))
            return requiredText(kind, s.id, m_seen, recordId);
        if (is("title"))
            return text(kind, s.title);
        if (is("abbreviation"))
            return text(kind, s.abbreviation);
        if (is("expandedText")) {
            // Of a body larger than a snippet carries, only what the restore can use is kept.
            if (kind == Kind::String && qsizetype(m_string->size()) > SnippetLimits::kBodyBytes) {
                s.expandedText = QString::fromUtf8(m_string->data(), kBodyPrefixBytes);
                return true;
            }
            return text(kind, s.expandedText);
        }
        if (is("expandedTextRTFBase64")) {
            // A rich body larger than a snippet carries is dropped by the restore: its text is
            // kept only so far that it still reads as too large, or as not Base64.
            if (kind == Kind::String && qsizetype(m_string->size()) > kMaxRichBodyBase64) {
                const qsizetype kept = isBase64(*m_string) ? kMaxRichBodyBase64 + 4 : kMaxRichBodyBase64 + 1;
                s.expandedTextRTFBase64 = QString::fromLatin1(m_string->data(), kept);
                return true;
            }
            return text(kind, s.expandedTextRTFBase64);
        }
        if (is("isRichText"))
            return boolean(kind, s.isRichText, m_seen, isRichText);
        if (is("isCodeSnippet"))
            return boolean(kind, s.isCodeSnippet, m_seen, isCodeSnippet);
        if (is("codeLanguage"))
            return text(kind, s.codeLanguage);
        if (is("categoryName"))
            return text(kind, s.categoryName);
        if (is("categoryColorHex"))
            return text(kind, s.categoryColorHex);
        if (is("createdAt"))
            return date(kind, s.createdAt);
        if (is("updatedAt"))
            return date(kind, s.updatedAt);
        if (is("trashedAt"))
            return date(kind, s.trashedAt);
        return unknown(kind);
    }

    bool finishSnippet()
    {
        if (!missing(m_seen, {{recordId, "id"}, {isRichText, "isRichText"}, {isCodeSnippet, "isCodeSnippet"}}))
            return false;
        // Bytes that are not Base64 are dropped by the restore; bytes that are, but are not an RTF
        // document the reader accepts (nested too deeply, truncated), make the file bad.
        if (const std::optional<QString>& rtf = m_snippet.expandedTextRTFBase64; rtf && rtf->size() <= kMaxRichBodyBase64) {
            const auto bytes = BackupFileCodec::decodeBase64(*rtf);
            if (bytes && !bytes->isEmpty() && !RtfReader::read(*bytes)) {
                m_key = "expandedTextRTFBase64";
                return failKey(QStringLiteral("is not a rich text document that can be read"));
            }
        }
        m_file.snippets.push_back(std::move(m_snippet));
        return true;
    }

    bool categoryValue(Kind kind)
    {
        CategoryBackup& c = m_category;
        if (is("id"))
            return requiredText(kind, c.id, m_seen, recordId);
        if (is("name"))
            return text(kind, c.name);
        if (is("colorHex"))
            return text(kind, c.colorHex);
        if (is("createdAt"))
            return date(kind, c.createdAt);
        if (is("trashedAt"))
            return date(kind, c.trashedAt);
        return unknown(kind);
    }

    bool finishCategory()
    {
        if (!missing(m_seen, {{recordId, "id"}}))
            return false;
        m_file.trashedCategories->push_back(std::move(m_category));
        return true;
    }

    bool settingsValue(Kind kind)
    {
        AppSettingsBackup& s = m_settings;
        if (is("expansionEnabled"))
            return boolean(kind, s.expansionEnabled, m_seen, expansionEnabled);
        if (is("soundEnabled"))
            return boolean(kind, s.soundEnabled, m_seen, soundEnabled);
        if (is("soundVolume")) {
            if (kind == Kind::Null) {
                m_seen &= ~unsigned(soundVolume);
                return true;
            }
            if (kind != Kind::Number)
                return failKey(QStringLiteral("must be a number"));
            // Clamped while still a double: a float cannot hold every number a file may write.
            s.soundVolume = float(std::clamp(m_number, 0.0, 1.0));
            m_seen |= soundVolume;
            return true;
        }
        if (is("selectedSound"))
            return requiredText(kind, s.selectedSound, m_seen, selectedSound);
        return unknown(kind);
    }

    bool finishSettings()
    {
        if (!missing(m_seen, {{expansionEnabled, "expansionEnabled"}, {soundEnabled, "soundEnabled"},
                              {soundVolume, "soundVolume"}, {selectedSound, "selectedSound"}}))
            return false;
        m_file.settings = m_settings;
        m_location.clear();
        return true;
    }

    BoundedStream& m_stream;
    const BackupFileCodec::Limits& m_limits;
    std::vector<Place> m_places;
    std::string m_key;
    // The record being read ("snippets[3]", "settings"), for the names of its problems.
    QString m_location;
    // The record or member of the root whose bytes are being read, for a bound they overrun.
    QString m_record;
    QString m_list;
    qsizetype m_index = 0;

    // The last scalar, for the handler of the place it belongs to.
    bool m_boolean = false;
    double m_number = 0.0;
    std::string* m_string = nullptr;

    BackupFile m_file;
    unsigned m_rootSeen = 0;
    unsigned m_seen = 0;
    SnippetBackup m_snippet;
    CategoryBackup m_category;
    AppSettingsBackup m_settings;

    std::optional<QString> m_failure;
    std::string m_parseError;
    std::size_t m_parseErrorPosition = 0;
};

} // namespace

QByteArray BackupFileCodec::encode(const BackupFile& file)
{
    QByteArray bytes;
    encode(file, [&bytes](QByteArrayView piece) {
        bytes += piece;
        return true;
    });
    return bytes;
}

bool BackupFileCodec::encode(const BackupFile& file, const std::function<bool(QByteArrayView)>& write)
{
    // The root as the pretty printer writes it with empty lists, which the records then go into
    // one at a time: the bytes are those of the whole tree, which would take many times the file.
    // QJsonObject keeps its keys in ascending order, which is the order the file wants.
    QJsonObject root;
    root.insert(QStringLiteral("exportedAt"), dateText(file.exportedAt));
    root.insert(QStringLiteral("appVersion"), wellFormed(file.appVersion));
    root.insert(QStringLiteral("snippets"), QJsonArray());
    if (file.trashedCategories)
        root.insert(QStringLiteral("trashedCategories"), QJsonArray());
    if (file.settings)
        root.insert(QStringLiteral("settings"), encodeSettings(*file.settings));
    const QByteArray frame = QJsonDocument(root).toJson(QJsonDocument::Indented);

    qsizetype written = 0;
    QByteArray piece;
    // Everything of the frame up to the inside of the list named `key`, then its records.
    const auto list = [&](QLatin1StringView key, qsizetype count, const std::function<QJsonObject(qsizetype)>& record) {
        const QByteArray opening = '"' + QByteArray(key.data(), key.size()) + "\": [\n";
        const qsizetype inside = frame.indexOf(opening, written) + opening.size();
        if (!write(QByteArrayView(frame).sliced(written, inside - written)))
            return false;
        written = inside;
        for (qsizetype i = 0; i < count; ++i) {
            piece.resize(0);
            appendIndented(piece, record(i));
            piece += i + 1 < count ? ",\n" : "\n";
            if (!write(piece))
                return false;
        }
        return true;
    };
    if (!list(QLatin1StringView("snippets"), qsizetype(file.snippets.size()),
              [&](qsizetype i) { return encodeSnippet(file.snippets[size_t(i)]); }))
        return false;
    if (file.trashedCategories
        && !list(QLatin1StringView("trashedCategories"), qsizetype(file.trashedCategories->size()),
                 [&](qsizetype i) { return encodeCategory((*file.trashedCategories)[size_t(i)]); }))
        return false;
    return write(QByteArrayView(frame).sliced(written));
}

BackupResult<BackupFile> BackupFileCodec::decode(QIODevice& in, const Limits& limits)
{
    BoundedStream stream(in, limits.maxRecordBytes);
    BackupReader reader(stream, limits);
    Json::sax_parse(StreamIterator(&stream), StreamIterator(), &reader);
    if (stream.readFailed())
        return BackupError(BackupError::Code::readFailed, in.errorString());
    if (const std::optional<QString> failure = reader.failure())
        return notABackup(*failure);
    return reader.takeFile();
}

BackupResult<BackupFile> BackupFileCodec::decode(const QByteArray& bytes, const Limits& limits)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    return decode(buffer, limits);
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
