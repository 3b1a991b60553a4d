#pragma once

#include "App/MovableCopy.h"
#include "Foundation/Scheduler.h"

#include <QIcon>
#include <QObject>
#include <QUrl>

#include <chrono>
#include <functional>
#include <optional>

namespace quillmark {

class ApplicationMenuEntry;
class ApplicationsFolder;
class ProcessLauncher;
class SingleInstance;

// The offer made to a copy started from a disk image or a removable disk: move it into the user's
// applications folder and start again from there. Nothing about it is remembered.
class MoveToApplications final : public QObject {
    Q_OBJECT
public:
    struct Dependencies {
        Scheduler& scheduler;
        ApplicationsFolder& applications;
        ApplicationMenuEntry& menuEntry;
        // Starts the copy.
        ProcessLauncher& launcher;
        // This running instance: the copy, once it runs, reaches it as any second start does and
        // is told to take over.
        SingleInstance& instance;
        RunningProgram program;
        std::function<void(const QUrl&)> openUrl;
        // Ends this process; empty: quit the application.
        std::function<void()> terminate{};
        QIcon applicationIcon{};
        // Where disks and images are mounted; MovableCopy::removableRoots() when empty.
        QStringList removableRoots{};
    };

    static constexpr std::chrono::milliseconds offerDelay{500};
    // How long the started copy has to show that it runs before this process gives up on it.
    static constexpr std::chrono::milliseconds copyStartDeadline{10'000};

    explicit MoveToApplications(Dependencies dependencies, QObject* parent = nullptr);

    // From a disk image or a removable disk: the offer, half a second from now. From anywhere
    // else: nothing.
    void checkMoveToApplications();
    // "Move Quillmark to Applications?"; its first button moves.
    void showMoveToApplicationsAlert();
    // Puts the copy in place, starts it and, once the copy runs and has taken over, points the
    // desktop's menu entry at it and ends this process. When the copy cannot be made, this process
    // goes on and shows the alert that asks for a manual move; when it is in place but cannot be
    // started, or does not come up within copyStartDeadline, this process goes on as it was.
    void moveToApplications();

    // What the offer would move; none when it is not made.
    const std::optional<MovableCopy>& copy() const { return m_copy; }

private:
    void startCopy(const QString& executable);
    void copyDidNotComeUp();
    void showManualMoveAlert();

    Dependencies m_deps;
    std::optional<MovableCopy> m_copy;
    ScheduledWork m_copyDeadline;
};

} // namespace quillmark
