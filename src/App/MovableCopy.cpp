#include "App/MovableCopy.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>

#include <algorithm>

namespace quillmark {

namespace {

QString resolved(const QString& path)
{
    return path.isEmpty() ? QString() : QFileInfo(path).canonicalFilePath();
}

// A folder as it lies on the disk; one that does not exist yet by its absolute path.
QString resolvedFolder(const QString& path)
{
    const QString canonical = resolved(path);
    return canonical.isEmpty() ? QDir::cleanPath(QFileInfo(path).absoluteFilePath()) : canonical;
}

bool isWithin(const QString& path, const QString& folder)
{
    return !folder.isEmpty() && path.startsWith(folder + u'/');
}

} // namespace

RunningProgram RunningProgram::current()
{
    return {
        .executablePath = QCoreApplication::applicationFilePath(),
        .appImage = qEnvironmentVariable("APPIMAGE"),
        .appDir = qEnvironmentVariable("APPDIR"),
    };
}

MovableCopy::MovableCopy(Kind kind, QString source, QString destination, QString destinationExecutable, QString dataFolder)
    : m_kind(kind)
    , m_source(std::move(source))
    , m_destination(std::move(destination))
    , m_destinationExecutable(std::move(destinationExecutable))
    , m_dataFolder(std::move(dataFolder))
{
}

std::optional<MovableCopy> MovableCopy::find(const RunningProgram& program, const QString& applicationsFolder, const QStringList& roots)
{
    const QString executable = resolved(program.executablePath);
    if (executable.isEmpty())
        return std::nullopt;
    const QString applications = resolvedFolder(applicationsFolder);
    if (isWithin(executable, applications))
        return std::nullopt;

    // An image counts only while it runs this executable: a program started from an AppImage
    // (a terminal, say) passes the variables on to everything started from it.
    if (!program.appImage.isEmpty() && isWithin(executable, resolved(program.appDir))) {
        const QString image = resolved(program.appImage);
        if (image.isEmpty() || !QFileInfo(image).isFile() || isWithin(image, applications))
            return std::nullopt;
        const QString destination = applicationsFolder + u'/' + imageName;
        return MovableCopy(Kind::image, image, destination, destination, {});
    }

    for (const QString& root : roots) {
        const QString mounted = resolvedFolder(root);
        if (!isWithin(executable, mounted))
            continue;
        const QFileInfo file(executable);
        // The program finds its data in ../share from its own folder; above the mount there is
        // nothing of it.
        const QString prefix = QDir::cleanPath(file.absolutePath() + QStringLiteral("/.."));
        const QString share = prefix + QStringLiteral("/share");
        const bool hasData = isWithin(prefix, mounted) && QFileInfo(share).isDir();
        const QString destination = applicationsFolder + u'/' + folderName;
        return MovableCopy(Kind::folder, executable, destination, destination + QStringLiteral("/bin/") + file.fileName(),
                           hasData ? share : QString());
    }
    return std::nullopt;
}

std::vector<ApplicationsFolder::File> MovableCopy::files() const
{
    std::vector<ApplicationsFolder::File> files{{m_source, QStringLiteral("bin/") + QFileInfo(m_source).fileName()}};
    if (m_dataFolder.isEmpty())
        return files;
    const QDir share(m_dataFolder);
    QDirIterator it(m_dataFolder, QDir::Files | QDir::System | QDir::Hidden, QDirIterator::Subdirectories);
    std::vector<ApplicationsFolder::File> data;
    while (it.hasNext()) {
        const QString path = it.next();
        const QString relative = share.relativeFilePath(path);
        const QStringList parts = relative.split(u'/');
        // Other programs' files share the folder when it is a whole prefix's.
        if (std::any_of(parts.begin(), parts.end(), [](const QString& part) { return part.startsWith(QLatin1String("quillmark")); }))
            data.push_back({path, QStringLiteral("share/") + relative});
    }
    std::sort(data.begin(), data.end(), [](const auto& a, const auto& b) { return a.relativePath < b.relativePath; });
    files.insert(files.end(), data.begin(), data.end());
    return files;
}

} // namespace quillmark
