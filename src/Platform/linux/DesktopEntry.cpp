#include "Platform/linux/DesktopEntry.h"

#include <QFile>

namespace quillmark {

namespace {

const QString kGroup = QStringLiteral("[Desktop Entry]");

// Inside a quoted argument these four stand behind a backslash.
bool escapedInQuotes(QChar c)
{
    return c == u'"' || c == u'`' || c == u'$' || c == u'\\';
}

} // namespace

std::optional<DesktopEntry> DesktopEntry::read(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    DesktopEntry entry;
    bool inGroup = false;
    bool sawGroup = false;
    for (const QByteArray& rawLine : file.readAll().split('\n')) {
        const QString line = QString::fromUtf8(rawLine).trimmed();
        if (line.isEmpty() || line.startsWith(u'#'))
            continue;
        if (line.startsWith(u'[')) {
            // Only the first group of that name counts; the keys of later groups are not ours.
            if (sawGroup && inGroup)
                break;
            inGroup = line == kGroup;
            sawGroup = sawGroup || inGroup;
            continue;
        }
        if (!inGroup)
            continue;
        const qsizetype equals = line.indexOf(u'=');
        if (equals <= 0)
            continue;
        // Blanks around the equals sign are not part of the key or the value.
        entry.m_values.insert(line.left(equals).trimmed(), unescapeValue(line.mid(equals + 1).trimmed()));
    }
    if (!sawGroup)
        return std::nullopt;
    return entry;
}

bool DesktopEntry::boolean(const QString& key, bool fallback) const
{
    const QString text = m_values.value(key);
    if (text == QLatin1String("true") || text == QLatin1String("1"))
        return true;
    if (text == QLatin1String("false") || text == QLatin1String("0"))
        return false;
    return fallback;
}

QString DesktopEntry::execLine(const QStringList& arguments)
{
    QStringList quoted;
    for (const QString& argument : arguments) {
        QString text = QStringLiteral("\"");
        for (const QChar c : argument) {
            if (escapedInQuotes(c))
                text += u'\\';
            text += c;
            // A percent sign would start a field code, inside quotes too.
            if (c == u'%')
                text += u'%';
        }
        text += u'"';
        quoted << text;
    }
    return quoted.join(u' ');
}

std::optional<QStringList> DesktopEntry::execArguments(const QString& exec)
{
    QStringList arguments;
    QString current;
    bool inArgument = false;
    bool quoted = false;
    for (qsizetype i = 0; i < exec.size(); ++i) {
        const QChar c = exec.at(i);
        const QChar next = i + 1 < exec.size() ? exec.at(i + 1) : QChar();
        if (c == u'%') {
            // "%%" is a percent sign; any other field code stands for what the launcher fills in,
            // which is nothing when no files are given.
            if (next == u'%')
                current += u'%';
            inArgument = true;
            ++i;
            continue;
        }
        if (quoted) {
            if (c == u'"') {
                quoted = false;
            } else if (c == u'\\' && escapedInQuotes(next)) {
                current += next;
                ++i;
            } else {
                current += c;
            }
            continue;
        }
        if (c == u' ' || c == u'\t' || c == u'\n') {
            if (inArgument && !current.isEmpty())
                arguments << current;
            current.clear();
            inArgument = false;
            continue;
        }
        inArgument = true;
        if (c == u'"') {
            quoted = true;
        } else if (c == u'\\' && !next.isNull()) {
            current += next;
            ++i;
        } else {
            current += c;
        }
    }
    if (quoted)
        return std::nullopt;
    if (inArgument && !current.isEmpty())
        arguments << current;
    return arguments;
}

QString DesktopEntry::execValueFor(const QString& executablePath)
{
    // A percent sign is written as "%%" and only becomes one again when the launcher fills in the
    // field codes. GLib's launcher looks the program up before that, so it would search for a
    // path with "%%" in it; started through env, the program is an argument and the launcher
    // looks up env instead.
    const QStringList arguments = executablePath.contains(u'%')
                                      ? QStringList{QStringLiteral("/usr/bin/env"), executablePath}
                                      : QStringList{executablePath};
    return escapeValue(execLine(arguments));
}

QString DesktopEntry::escapeValue(const QString& value)
{
    QString escaped;
    escaped.reserve(value.size());
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value.at(i);
        if (c == u'\\')
            escaped += QStringLiteral("\\\\");
        else if (c == u'\n')
            escaped += QStringLiteral("\\n");
        else if (c == u'\t')
            escaped += QStringLiteral("\\t");
        else if (c == u'\r')
            escaped += QStringLiteral("\\r");
        else if (c == u' ' && i == 0)
            escaped += QStringLiteral("\\s"); // a leading blank would be trimmed away
        else
            escaped += c;
    }
    return escaped;
}

QString DesktopEntry::unescapeValue(const QString& value)
{
    QString plain;
    plain.reserve(value.size());
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value.at(i);
        if (c != u'\\' || i + 1 == value.size()) {
            plain += c;
            continue;
        }
        const QChar code = value.at(++i);
        switch (code.unicode()) {
        case 's': plain += u' '; break;
        case 'n': plain += u'\n'; break;
        case 't': plain += u'\t'; break;
        case 'r': plain += u'\r'; break;
        case '\\': plain += u'\\'; break;
        default:
            // Not an escape of the string type: the backslash belongs to what follows (the
            // quoting of an Exec line keeps its own backslashes).
            plain += c;
            plain += code;
            break;
        }
    }
    return plain;
}

} // namespace quillmark
