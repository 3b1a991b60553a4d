#include "Expansion/MacroProcessor.h"

#include "Foundation/Clock.h"
#include "Foundation/TextHelpers.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QSet>
#include <QThread>
#include <QTimeZone>

#include <unicode/locid.h>
#include <unicode/smpdtfmt.h>
#include <unicode/ucal.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <memory>

namespace quillmark {

namespace {

const QString kCursor = QStringLiteral("cursor");
const QString kAI = QStringLiteral("ai");
const QString kDate = QStringLiteral("date");
const QString kTime = QStringLiteral("time");
const QString kClipboard = QStringLiteral("clipboard");
const QString kFill = QStringLiteral("fill");
const QString kSnippet = QStringLiteral("snippet");
const QString kDefaultFillLabel = QStringLiteral("Value");

icu::UnicodeString aliasOf(const QString& text)
{
    // Read-only alias: no copy of the body for ICU to look at.
    return icu::UnicodeString(false, reinterpret_cast<const UChar*>(text.utf16()), static_cast<int32_t>(text.size()));
}

QString toQString(const icu::UnicodeString& text)
{
    return QString(reinterpret_cast<const QChar*>(text.getBuffer()), text.length());
}

bool isAsciiLetter(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z');
}

QString fillLabel(const MacroProcessor::Macro& macro)
{
    return macro.argument.value_or(kDefaultFillLabel);
}

FillInFields fillInFields(const std::vector<MacroProcessor::Macro>& found)
{
    FillInFields fields;
    QSet<QString> seen;
    for (const auto& macro : found) {
        if (macro.keyword != kFill)
            continue;
        const QString label = fillLabel(macro);
        if (seen.contains(label))
            continue;
        seen.insert(label);
        fields.append(FillInField::withLabel(label));
    }
    return fields;
}

FillInFields missingFields(const std::vector<MacroProcessor::Macro>& found, const MacroProcessor::FillValues& values)
{
    FillInFields missing;
    for (const auto& field : fillInFields(found)) {
        if (!values.contains(field.label))
            missing.append(field);
    }
    return missing;
}

// The locale whose date formats the user asked for: the POSIX locale variables in the order the C
// library reads them for LC_TIME, turned into an ICU locale ID.
icu::Locale userLocale()
{
    for (const char* variable : {"LC_ALL", "LC_TIME", "LANG"}) {
        QByteArray value = qgetenv(variable);
        if (value.isEmpty())
            continue;
        if (value == "C" || value == "POSIX" || value.startsWith("C."))
            return icu::Locale("en_US_POSIX");
        // "de_DE.UTF-8@euro": the code set and the modifier mean nothing to ICU.
        const qsizetype cut = value.indexOf('.') >= 0 ? value.indexOf('.') : value.indexOf('@');
        if (cut >= 0)
            value.truncate(cut);
        icu::Locale locale(value.constData());
        if (!locale.isBogus())
            return locale;
    }
    return icu::Locale::getDefault();
}

icu::Locale localeOf(const MacroProcessor::Environment& environment)
{
    if (environment.locale.isEmpty())
        return userLocale();
    icu::Locale locale = icu::Locale::createFromName(environment.locale.toUtf8().constData());
    return locale.isBogus() ? userLocale() : locale;
}

// ICU settles its default zone once per process; Qt looks at TZ and /etc/localtime again, so a
// zone changed while the program runs shows in the next date macro.
icu::TimeZone* systemTimeZone()
{
    const QString id = QString::fromUtf8(QTimeZone::systemTimeZoneId());
    if (!id.isEmpty()) {
        std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::createTimeZone(aliasOf(id)));
        icu::UnicodeString resolved;
        if (zone && zone->getID(resolved) != icu::UnicodeString(UCAL_UNKNOWN_ZONE_ID))
            return zone.release();
    }
    return icu::TimeZone::createDefault();
}

icu::TimeZone* timeZoneOf(const MacroProcessor::Environment& environment)
{
    if (environment.timeZone.isEmpty())
        return systemTimeZone();
    return icu::TimeZone::createTimeZone(aliasOf(environment.timeZone));
}

// A new formatter every time, so that each macro sees the locale and zone of its own moment.
QString formatMoment(const QString& pattern, const MacroProcessor::Environment& environment)
{
    if (pattern.isEmpty())
        return QString();
    UErrorCode status = U_ZERO_ERROR;
    icu::SimpleDateFormat formatter(aliasOf(pattern), localeOf(environment), status);
    if (U_FAILURE(status))
        return QString();
    formatter.adoptTimeZone(timeZoneOf(environment));
    const auto now = static_cast<UDate>(environment.clock.now().toMSecsSinceEpoch());
    icu::UnicodeString formatted;
    formatter.format(now, formatted, nullptr, status);
    if (U_FAILURE(status))
        return QString();
    return toQString(formatted);
}

QString pasteboardText(const MacroProcessor::Environment& environment)
{
    if (!environment.pasteboardText)
        return QString();
    return environment.pasteboardText().value_or(QString());
}

struct Resolution {
    const std::optional<QString>& clipboard;
    const MacroProcessor::FillValues& fillValues;
    const MacroProcessor::SnippetLookup& snippetLookup;
    const MacroProcessor::Environment& environment;
};

// The text every macro but {cursor} stands for on expansion, plain and rich alike.
QString resolvedText(const MacroProcessor::Macro& macro, const Resolution& with)
{
    const QString& keyword = macro.keyword;
    if (keyword == kDate)
        return MacroProcessor::formatDate(macro.argument, with.environment);
    if (keyword == kTime)
        return MacroProcessor::formatTime(macro.argument, with.environment);
    if (keyword == kClipboard)
        return with.clipboard ? *with.clipboard : pasteboardText(with.environment);
    if (keyword == kFill)
        return with.fillValues.value(fillLabel(macro));
    if (keyword == kSnippet) {
        if (!macro.argument || !with.snippetLookup)
            return QString();
        const std::optional<QString> body = with.snippetLookup(*macro.argument);
        if (!body)
            return QString();
        // One level only: the nested body gets neither values nor a lookup of its own.
        return MacroProcessor::process(*body, with.clipboard, {}, {}, with.environment).text;
    }
    return MacroProcessor::reemitted(macro);
}

QString aiPreview(const MacroProcessor::Macro& macro)
{
    const QString prompt = macro.argument ? TextHelpers::trimmedSpaces(*macro.argument) : QString();
    if (prompt.isEmpty())
        return QStringLiteral("[AI]");
    return QStringLiteral("[AI: ") + TextHelpers::graphemePrefix(prompt, 30) + QStringLiteral("…]");
}

QString previewText(const MacroProcessor::Macro& macro, const MacroProcessor::Environment& environment)
{
    const QString& keyword = macro.keyword;
    if (keyword == kAI)
        return aiPreview(macro);
    if (keyword == kFill)
        return QLatin1Char('[') + fillLabel(macro) + QLatin1Char(']');
    if (keyword == kCursor)
        return QStringLiteral("\u2502");
    if (keyword == kSnippet)
        return QString();
    if (keyword == kDate)
        return MacroProcessor::formatDate(macro.argument, environment);
    if (keyword == kTime)
        return MacroProcessor::formatTime(macro.argument, environment);
    if (keyword == kClipboard)
        return pasteboardText(environment);
    return MacroProcessor::reemitted(macro);
}

} // namespace

std::optional<QString> systemPasteboardText()
{
    auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    if (!app || QThread::currentThread() != app->thread())
        return std::nullopt;
    const QMimeData* data = QGuiApplication::clipboard()->mimeData(QClipboard::Clipboard);
    if (!data || !data->hasText())
        return std::nullopt;
    return data->text();
}

const MacroProcessor::Environment& MacroProcessor::Environment::system()
{
    static const Environment environment{SystemClock::shared(), QString(), QString(), &systemPasteboardText};
    return environment;
}

const QString& MacroProcessor::macroPattern()
{
    static const QString pattern = QStringLiteral("\\{([a-zA-Z]+)(?::([^}]*))?\\}");
    return pattern;
}

const QString& MacroProcessor::defaultDatePattern()
{
    static const QString pattern = QStringLiteral("MMMM d, yyyy");
    return pattern;
}

const QString& MacroProcessor::defaultTimePattern()
{
    static const QString pattern = QStringLiteral("h:mm a");
    return pattern;
}

std::vector<MacroProcessor::Macro> MacroProcessor::macros(const QString& text)
{
    // The grammar's pattern, matched by hand: a backtracking regex engine tries every "{" against
    // the rest of the text when no "}" follows, which makes a body full of "{x:" take quadratic
    // time. Here each unit is looked at a bounded number of times.
    std::vector<Macro> found;
    const QStringView units(text);
    const qsizetype n = units.size();
    // The first "}" at or after the place it was last looked for from; every later search starts
    // past the earlier one, so together they read the text once.
    qsizetype nextClose = -1;
    qsizetype i = units.indexOf(u'{');
    while (i >= 0) {
        qsizetype k = i + 1;
        while (k < n && isAsciiLetter(units[k]))
            ++k;
        if (k > i + 1 && k < n && (units[k] == u'}' || units[k] == u':')) {
            qsizetype close = k;
            if (units[k] == u':') {
                if (nextClose <= k)
                    nextClose = units.indexOf(u'}', k + 1);
                // No "}" after the colon (and the letters hold none): no macro can start here
                // or anywhere later.
                if (nextClose < 0)
                    break;
                close = nextClose;
            }
            Macro macro;
            macro.location = static_cast<int>(i);
            macro.length = static_cast<int>(close + 1 - i);
            macro.keyword = units.sliced(i + 1, k - i - 1).toString().toLower();
            if (units[k] == u':')
                macro.argument = units.sliced(k + 1, close - k - 1).toString(); // may be empty
            found.push_back(std::move(macro));
            i = units.indexOf(u'{', close + 1);
        } else {
            // What lies between is letters, so the next macro can only start at k or later.
            i = units.indexOf(u'{', k);
        }
    }
    return found;
}

MacroProcessor::Result MacroProcessor::process(const QString& text, const std::optional<QString>& clipboard,
                                               const FillValues& fillValues, const SnippetLookup& snippetLookup,
                                               const Environment& environment)
{
    const std::vector<Macro> found = macros(text);
    if (FillInFields missing = missingFields(found, fillValues); !missing.isEmpty())
        return Result{text, 0, std::move(missing)};

    const Resolution with{clipboard, fillValues, snippetLookup, environment};
    QString result;
    result.reserve(text.size());
    // The result only grows, so where the last {cursor} stood is all that needs keeping; its
    // characters are counted once at the end.
    std::optional<qsizetype> cursorPosition;
    int position = 0;
    for (const Macro& macro : found) {
        result += QStringView(text).mid(position, macro.location - position);
        if (macro.keyword == kCursor)
            cursorPosition = result.size(); // the last one wins
        else
            result += resolvedText(macro, with);
        position = macro.end();
    }
    result += QStringView(text).mid(position);

    int cursorOffset = 0;
    if (cursorPosition) {
        // Counted as the whole minus the part before the caret, not as the part after it: text
        // after the caret can join the character before it into one (a combining mark), so the
        // difference is also never allowed below zero.
        const qsizetype before = TextHelpers::graphemeCount(result.left(*cursorPosition));
        cursorOffset = static_cast<int>(std::max<qsizetype>(0, TextHelpers::graphemeCount(result) - before));
    }
    return Result{result, cursorOffset, {}};
}

MacroProcessor::RichResult MacroProcessor::processRich(const AttributedText& text, const std::optional<QString>& clipboard,
                                                       const FillValues& fillValues, const SnippetLookup& snippetLookup,
                                                       const Environment& environment)
{
    const std::vector<Macro> found = macros(text.string());
    if (!missingFields(found, fillValues).isEmpty())
        return RichResult{text, 0};

    // From the last macro to the first, so that each replacement leaves the positions of the
    // macros to its left as they were found.
    const Resolution with{clipboard, fillValues, snippetLookup, environment};
    AttributedText result = text;
    std::optional<int> cursorOffset;
    for (auto macro = found.rbegin(); macro != found.rend(); ++macro) {
        const TextRange range{macro->location, macro->length};
        const TextAttributes attributes =
            macro->location < result.length() ? result.attributesAt(macro->location) : TextAttributes();
        if (macro->keyword == kCursor) {
            // Everything to the right is already resolved, so this count is final; the leftmost
            // cursor is handled last and wins.
            cursorOffset = result.length() - macro->end();
            result.remove(range);
        } else {
            result.replace(range, resolvedText(*macro, with), attributes);
        }
    }
    return RichResult{std::move(result), cursorOffset.value_or(0)};
}

FillInFields MacroProcessor::extractFillInFields(const QString& text)
{
    return fillInFields(macros(text));
}

std::optional<MacroProcessor::Range> MacroProcessor::findAIMacroRange(const QString& text)
{
    const qsizetype length = text.size();
    if (length < 4)
        return std::nullopt;
    auto lower = [](QChar c) { return c.unicode() < 0x80 ? c.toLower() : c; };
    for (qsizetype i = 0; i + 4 <= length; ++i) {
        if (text[i] != QLatin1Char('{') || lower(text[i + 1]) != QLatin1Char('a') || lower(text[i + 2]) != QLatin1Char('i')
            || text[i + 3] != QLatin1Char(':'))
            continue;
        int depth = 1;
        for (qsizetype j = i + 1; j < length; ++j) {
            if (text[j] == QLatin1Char('{'))
                ++depth;
            else if (text[j] == QLatin1Char('}') && --depth == 0)
                return Range{static_cast<int>(i), static_cast<int>(j - i + 1)};
        }
        return std::nullopt; // later AI macros are never considered
    }
    return std::nullopt;
}

std::optional<QString> MacroProcessor::extractAIPrompt(const QString& text)
{
    const std::optional<Range> range = findAIMacroRange(text);
    if (!range)
        return std::nullopt;
    return text.mid(range->location + 4, range->length - 5);
}

QString MacroProcessor::preview(const QString& text, const Environment& environment)
{
    QString result;
    result.reserve(text.size());
    int position = 0;
    for (const Macro& macro : macros(text)) {
        result += QStringView(text).mid(position, macro.location - position);
        result += previewText(macro, environment);
        position = macro.end();
    }
    result += QStringView(text).mid(position);
    return result;
}

QString MacroProcessor::formatDate(const std::optional<QString>& pattern, const Environment& environment)
{
    return formatMoment(pattern.value_or(defaultDatePattern()), environment);
}

QString MacroProcessor::formatTime(const std::optional<QString>& pattern, const Environment& environment)
{
    return formatMoment(pattern.value_or(defaultTimePattern()), environment);
}

QList<MacroProcessor::DateFormatPreset> MacroProcessor::datePresets(const Environment& environment)
{
    QList<DateFormatPreset> presets;
    for (const char16_t* format : {u"MMMM d, yyyy", u"MM/dd/yyyy", u"yyyy-MM-dd", u"EEEE, MMMM d", u"MMMM yyyy", u"d MMM yyyy"}) {
        const QString pattern = QString::fromUtf16(format);
        presets.append(DateFormatPreset{formatMoment(pattern, environment), pattern});
    }
    return presets;
}

QList<MacroProcessor::TimeFormatPreset> MacroProcessor::timePresets(const Environment& environment)
{
    QList<TimeFormatPreset> presets;
    for (const char16_t* format : {u"h:mm a", u"HH:mm", u"h:mm:ss a"}) {
        const QString pattern = QString::fromUtf16(format);
        presets.append(TimeFormatPreset{formatMoment(pattern, environment), pattern});
    }
    return presets;
}

QString MacroProcessor::reemitted(const Macro& macro)
{
    QString text = QLatin1Char('{') + macro.keyword;
    if (macro.argument)
        text += QLatin1Char(':') + *macro.argument;
    return text + QLatin1Char('}');
}

} // namespace quillmark
