#pragma once

#include "Platform/ProcessLauncher.h"

#include <functional>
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
    // Runs inside startDetached, to look at the world at the moment of the start.
    std::function<void()> onStart;
};

} // namespace quillmark
