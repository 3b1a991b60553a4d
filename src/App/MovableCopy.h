#pragma once

#include "Platform/ApplicationsFolder.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace quillmark {

// Where this process's program was started from: its executable and, when an AppImage started
// it, the variables that the AppImage runtime sets.
struct RunningProgram {
    QString executablePath;
    // $APPIMAGE, the image file, and $APPDIR, where the image is mounted while it runs.
    QString appImage{};
    QString appDir{};

    // This process's.
    static RunningProgram current();
};

// A copy of the program that runs from a disk image or a removable disk: a place that goes away
// and cannot be updated, which the user's applications folder would keep for good. Says what is
// copied there and under which name.
class MovableCopy {
public:
    enum class Kind {
        // An AppImage: the image file goes in as it is.
        image,
        // An executable and the files of ours in the share folder beside its own folder, where it
        // finds its data: they go in as a folder with bin/ and share/.
        folder,
    };

    static inline const QString imageName = QStringLiteral("Quillmark.AppImage");
    static inline const QString folderName = QStringLiteral("Quillmark");
    // Where the desktop mounts removable disks and disk images.
    static QStringList removableRoots() { return {QStringLiteral("/media"), QStringLiteral("/run/media")}; }

    // None when the program runs from any other place, the applications folder itself included.
    // Symbolic links and relative paths are resolved first; nothing but the paths' own entries is
    // read.
    static std::optional<MovableCopy> find(const RunningProgram& program, const QString& applicationsFolder,
                                           const QStringList& roots = removableRoots());

    Kind kind() const { return m_kind; }
    // The image file, or the running executable.
    QString source() const { return m_source; }
    // The name the copy has in the applications folder, its path there, and the program that
    // starts it.
    QString name() const { return m_kind == Kind::image ? imageName : folderName; }
    QString destination() const { return m_destination; }
    QString destinationExecutable() const { return m_destinationExecutable; }
    // The share folder whose files of ours go along; empty when there is none.
    QString dataFolder() const { return m_dataFolder; }

    // What a folder copy is made of, read from the disk now: the executable, and each file of the
    // share folder with a name of ours on its path (a link or a special file too, so that one
    // that cannot be copied fails the copy rather than leaving it without that file).
    std::vector<ApplicationsFolder::File> files() const;

private:
    MovableCopy(Kind kind, QString source, QString destination, QString destinationExecutable, QString dataFolder);

    Kind m_kind;
    QString m_source;
    QString m_destination;
    QString m_destinationExecutable;
    QString m_dataFolder;
};

} // namespace quillmark
