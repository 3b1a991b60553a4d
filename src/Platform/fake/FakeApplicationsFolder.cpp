#include "Platform/fake/FakeApplicationsFolder.h"

namespace quillmark {

std::optional<QString> FakeApplicationsFolder::installFile(const QString& source, const QString& name)
{
    calls << QStringLiteral("file %1 as %2").arg(source, name);
    return failure;
}

std::optional<QString> FakeApplicationsFolder::installFolder(const std::vector<File>& files, const QString& name)
{
    calls << QStringLiteral("folder of %1 as %2").arg(files.size()).arg(name);
    return failure;
}

bool FakeApplicationsFolder::create()
{
    calls << QStringLiteral("create");
    return true;
}

} // namespace quillmark
