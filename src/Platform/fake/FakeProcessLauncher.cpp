#include "Platform/fake/FakeProcessLauncher.h"

namespace quillmark {

bool FakeProcessLauncher::startDetached(const QString& program, const QStringList& arguments)
{
    if (onStart)
        onStart();
    launches.push_back({program, arguments});
    return succeeds;
}

} // namespace quillmark
