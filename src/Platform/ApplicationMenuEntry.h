#pragma once

#include <QString>

namespace quillmark {

// This program in the desktop's menu of applications, with its icon.
class ApplicationMenuEntry {
public:
    virtual ~ApplicationMenuEntry() = default;

    // Points the entry at `executablePath`, replacing what it pointed at; false when it could not
    // be written.
    virtual bool registerProgram(const QString& executablePath) = 0;
};

} // namespace quillmark
