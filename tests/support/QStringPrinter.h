#pragma once

#include <QString>

#include <ostream>

// Texts in failure messages as text, not as bytes. GoogleTest finds the printer by argument-
// dependent lookup, so it lives in the global namespace, beside QString; one definition for every
// fixture, so that fixtures can be included together.
inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}
