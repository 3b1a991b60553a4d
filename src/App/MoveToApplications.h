#pragma once

#include <QIcon>
#include <QObject>
#include <QString>
#include <QUrl>

#include <chrono>
#include <functional>
#include <optional>

namespace quillmark {

class Scheduler;

// The offer made to a copy started straight from its mounted disk image: move it into the
// Applications folder and relaunch from there. Nothing about it is remembered.
class MoveToApplications final : public QObject {
    Q_OBJECT
public:
    struct Dependencies {
        Scheduler& scheduler;
        // The running copy.
        QString bundlePath;
        // Where the copy goes, and the folder the manual-move alert opens.
        QString destinationPath;
        QString applicationsFolder;
        // Starts the copy at `path`; `done` reports whether it started, from any thread.
        std::function<void(const QString& path, std::function<void(bool started)> done)> openApplication;
        std::function<void(const QUrl&)> openUrl;
        // Ends this process.
        std::function<void()> terminate;
        QIcon applicationIcon{};
    };

    // A bundle path under this prefix runs from a mounted disk image.
    static inline const QString diskImagePrefix = QStringLiteral("/Volumes/");
    static constexpr std::chrono::milliseconds offerDelay{500};

    explicit MoveToApplications(Dependencies dependencies, QObject* parent = nullptr);

    static bool runsFromDiskImage(const QString& bundlePath);

    // From a disk image: the offer, half a second from now.
    void checkMoveToApplications();
    // "Move Quillmark to Applications?"; its first button moves.
    void showMoveToApplicationsAlert();
    // Copies, opens the copy and ends this process once it has started; on failure the alert
    // that asks for a manual move.
    void moveToApplications();

    // Puts a copy of `source` at `destination`, replacing what is there. The copy is made beside
    // the destination first and swapped in: whatever goes wrong, the destination holds either its
    // old contents or the complete copy, and nothing of the attempt is left behind. Returns the
    // error, or none on success.
    static std::optional<QString> installCopy(const QString& source, const QString& destination);

private:
    void showManualMoveAlert();

    Dependencies m_deps;
};

} // namespace quillmark
