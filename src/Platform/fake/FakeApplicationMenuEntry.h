#pragma once

#include "Platform/ApplicationMenuEntry.h"

#include <QStringList>

namespace quillmark {

// A menu entry in memory: the programs it was pointed at, in order.
class FakeApplicationMenuEntry final : public ApplicationMenuEntry {
public:
    bool registerProgram(const QString& executablePath) override
    {
        registered << executablePath;
        return succeeds;
    }

    QStringList registered;
    bool succeeds = true;
};

} // namespace quillmark
