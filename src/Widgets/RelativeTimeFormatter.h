#pragma once

#include <QDateTime>
#include <QLocale>
#include <QString>

namespace quillmark {

class Clock;

// Writes how long ago (or how far ahead) a moment lies, in the largest whole unit and with the
// short unit names of the locale: "5 min. ago", "3 days ago", "in 2 wk.".
class RelativeTimeFormatter final {
public:
    explicit RelativeTimeFormatter(const Clock& clock, QLocale locale = QLocale());

    QString format(const QDateTime& moment) const;
    static QString format(const QDateTime& moment, const QDateTime& now, const QLocale& locale);

private:
    const Clock& m_clock;
    QLocale m_locale;
};

} // namespace quillmark
