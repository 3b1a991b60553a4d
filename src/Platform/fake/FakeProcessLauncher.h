#pragma once

#include "Platform/ProcessLauncher.h"

#include <vector>

namespace quillmark {

// Records what would have been started; answers `succeeds`.
class FakeProcessLauncher final : public ProcessLauncher {
public:
    struct Launch {
        QString program;
        QStringList arguments;
    };

    bool startDetached(const QString& program, const QStringList& arguments) override;

    std::vector<Launch> launches;
    bool succeeds = true;
};

} // namespace quillmark
