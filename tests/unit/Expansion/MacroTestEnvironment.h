#pragma once

#include "Expansion/MacroProcessor.h"
#include "Foundation/Clock.h"

#include <QDateTime>
#include <QTimeZone>

#include <memory>

namespace quillmark::test {

// Thursday 5 March 2026, 14:07:09 UTC.
inline QDateTime macroMoment()
{
    return QDateTime(QDate(2026, 3, 5), QTime(14, 7, 9), QTimeZone::utc());
}

// A fixed moment, locale and zone, and a clipboard the test sets, so every date is known.
struct MacroTestEnvironment {
    std::shared_ptr<TestClock> clock = std::make_shared<TestClock>(macroMoment());
    std::shared_ptr<std::optional<QString>> pasteboard = std::make_shared<std::optional<QString>>();
    MacroProcessor::Environment environment;

    explicit MacroTestEnvironment(QString locale = QStringLiteral("en_US"), QString zone = QStringLiteral("UTC"))
        : environment{*clock, std::move(locale), std::move(zone), [board = pasteboard] { return *board; }}
    {
    }

    operator const MacroProcessor::Environment&() const { return environment; }
};

} // namespace quillmark::test
