#include "Platform/ProcessLauncher.h"

#include <QProcess>

namespace quillmark {

namespace {

class DetachedProcessLauncher final : public ProcessLauncher {
public:
    bool startDetached(const QString& program, const QStringList& arguments) override
    {
        return QProcess::startDetached(program, arguments);
    }
};

} // namespace

ProcessLauncher& ProcessLauncher::system()
{
    static DetachedProcessLauncher launcher;
    return launcher;
}

} // namespace quillmark
