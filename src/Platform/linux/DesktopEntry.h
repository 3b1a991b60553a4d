#pragma once

#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>

namespace quillmark {

// The parts of the freedesktop.org Desktop Entry format that the login item and the menu entry
// need: reading the keys of a file's [Desktop Entry] group, writing string values, and the quoting
// of an Exec line.
class DesktopEntry {
public:
    // The keys of the [Desktop Entry] group with their values unescaped; none when the file cannot
    // be read or has no such group.
    static std::optional<DesktopEntry> read(const QString& path);

    QString value(const QString& key) const { return m_values.value(key); }
    bool contains(const QString& key) const { return m_values.contains(key); }
    // A boolean key; `fallback` when absent or not a boolean.
    bool boolean(const QString& key, bool fallback) const;

    // An Exec value that runs `arguments` as they are: each argument quoted, whatever characters it
    // holds (blanks, quotes, "$", "%", backslashes, line breaks).
    static QString execLine(const QStringList& arguments);
    // The arguments of an Exec value, field codes left out; none when its quoting is broken.
    static std::optional<QStringList> execArguments(const QString& exec);
    // The Exec value, escaped for the file, that starts the program at `executablePath` with no
    // arguments, whatever its path holds.
    static QString execValueFor(const QString& executablePath);

    // The escapes of a value of type string (\s \n \t \r \\), applied to a whole value.
    static QString escapeValue(const QString& value);
    static QString unescapeValue(const QString& value);

private:
    QMap<QString, QString> m_values;
};

} // namespace quillmark
