#pragma once

#include <QCoreApplication>
#include <QString>

namespace quillmark {

// The version of this build, as the application object carries it; "1.0.0" when it carries none.
inline QString applicationVersion()
{
    const QString version = QCoreApplication::applicationVersion();
    return version.isEmpty() ? QStringLiteral("1.0.0") : version;
}

} // namespace quillmark
