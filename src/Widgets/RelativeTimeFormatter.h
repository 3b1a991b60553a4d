#pragma once

#include <QDateTime>
#include <QLocale>
#include <QString>

namespace quillmark {

class Clock;

// Writes how long ago (or how far ahead) a moment lies, in the largest whole unit. Abbreviated:
// the short unit names of the locale, "5 min. ago", "3 days ago", "in 2 wk.". Full: whole unit
// names, and the locale's own words where it has them, "yesterday", "last week", "5 minutes ago".
class RelativeTimeFormatter final {
public:
    enum class Style { abbreviated, full };

    explicit RelativeTimeFormatter(const Clock& clock, QLocale locale = QLocale(), Style style = Style::abbreviated);

    QString format(const QDateTime& moment) const;
    static QString format(const QDateTime& moment, const QDateTime& now, const QLocale& locale,
                          Style style = Style::abbreviated);

private:
    const Clock& m_clock;
    QLocale m_locale;
    Style m_style;
};

} // namespace quillmark
