#pragma once

#include <QLocale>

#include <unicode/locid.h>

namespace quillmark {

// The ICU locale that writes what `locale` stands for. The C locale (LANG=C, C.UTF-8) is English
// with POSIX conventions: handed to ICU under its own name, "C", it would get English words with
// no English plural rules ("1 minutes ago").
icu::Locale icuLocale(const QLocale& locale);

} // namespace quillmark
