#pragma once

#include "Platform/ProcessLauncher.h"

namespace quillmark {

// Programs started through QProcess, detached from this one.
class DetachedProcessLauncher final : public ProcessLauncher {
public:
    bool startDetached(const QString& program, const QStringList& arguments) override;
};

} // namespace quillmark
