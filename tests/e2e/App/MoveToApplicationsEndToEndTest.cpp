// The built program copied onto a removable disk (a folder under /media made by the test) and
// started from there: half a second after launch it offers to move itself; "Move to Applications"
// leaves the copy in the home's applications folder with the menu entry pointing at it, a new
// process runs from the copy, and the first one ends. A copy that cannot run (an applications
// folder on a file system mounted without execution) leaves the first running as it was, and the
// menu entry pointing at nothing new.

#include "AppSession.h"

#include "Platform/linux/DesktopEntry.h"
#include "support/TargetWindow.h"
#include "support/TestEnvironment.h"
#include "support/XSession.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>

#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

using namespace quillmark;
using namespace quillmark::e2e;

namespace {

QByteArray digest(const QString& path)
{
    QFile file(path);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!file.open(QIODevice::ReadOnly) || !hash.addData(&file))
        return {};
    return hash.result();
}

bool copyFile(const QString& from, const QString& to)
{
    return QDir().mkpath(QFileInfo(to).absolutePath()) && QFile::copy(from, to);
}

// The processes that run the executable at `path`.
QList<qint64> processesRunning(const QString& path)
{
    QList<qint64> pids;
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool numeric = false;
        const qint64 pid = entry.toLongLong(&numeric);
        if (numeric && QFileInfo(QStringLiteral("/proc/%1/exe").arg(entry)).symLinkTarget() == path)
            pids << pid;
    }
    return pids;
}

// Whatever still runs from the moved copy when the test ends: it was started by the program, not
// by the test, so it does not die with the test.
struct EndProcessesRunning {
    QString path;
    ~EndProcessesRunning()
    {
        for (const qint64 pid : processesRunning(path))
            ::kill(static_cast<pid_t>(pid), SIGTERM);
        if (!eventually([this] { return processesRunning(path).isEmpty(); }, 10000)) {
            for (const qint64 pid : processesRunning(path))
                ::kill(static_cast<pid_t>(pid), SIGKILL);
        }
    }
};

const QString soundsFolder = QStringLiteral(QUILLMARK_BINARY_DIR) + QStringLiteral("/share/quillmark/sounds");

// The built program as its tree on the disk: the executable, which carries every library of ours
// and its resources, in bin/, and the data it finds in ../share (its sounds) beside it. It links
// only the system's libraries, with no path into the build tree. Returns the executable, or empty.
QString putProgramOnDisk(const QString& disk)
{
    const QString built = QStringLiteral(QUILLMARK_APP_BINARY);
    const QString program = disk + QStringLiteral("/Quillmark/bin/quillmark");
    if (!copyFile(built, program) || !QFile::setPermissions(program, QFile::permissions(built)))
        return {};
    QDirIterator sound(soundsFolder, QDir::Files);
    while (sound.hasNext()) {
        const QString path = sound.next();
        if (!copyFile(path, disk + QStringLiteral("/Quillmark/share/quillmark/sounds/") + sound.fileName()))
            return {};
    }
    return program;
}

// In a process about to start, between fork and exec: a mount table of its own, in which `folder`
// is an empty file system that runs no program, as a folder mounted "noexec" is. What the process
// starts shares it; it goes when they have all ended. Exits at once (125) when it cannot be made.
void mountFolderRunningNothing(const char* folder)
{
    if (::unshare(CLONE_NEWNS) != 0 || ::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0
        || ::mount("tmpfs", folder, "tmpfs", MS_NOEXEC | MS_NOSUID | MS_NODEV, "size=2g,mode=0755") != 0)
        ::_exit(125);
}

bool canMountFolderRunningNothing(const QByteArray& folder)
{
    QProcess probe;
    probe.setChildProcessModifier([&folder] { mountFolderRunningNothing(folder.constData()); });
    probe.start(QStringLiteral("/bin/true"), {});
    return probe.waitForFinished(30000) && probe.exitStatus() == QProcess::NormalExit && probe.exitCode() == 0;
}

} // namespace

TEST(MoveToApplicationsEndToEnd, ACopyStartedFromARemovableDiskMovesItselfAndStartsAgainFromTheApplicationsFolder)
{
    // The folder a disk would be mounted on; only root may make one under /media (CI runs as root).
    QTemporaryDir disk(QStringLiteral("/media/quillmark-e2e-XXXXXX"));
    if (!disk.isValid())
        GTEST_SKIP() << "no folder can be made under /media: " << disk.errorString().toStdString();
    const QString built = QStringLiteral(QUILLMARK_APP_BINARY);
    const QString program = putProgramOnDisk(disk.path());
    ASSERT_FALSE(program.isEmpty());
    const QString sounds = soundsFolder;
    markWelcomeShown();

    const QString moved = QDir::homePath() + QStringLiteral("/Applications/Quillmark/bin/quillmark");
    RunningApp app;
    const EndProcessesRunning endMoved{moved};
    app.setProgram(program);
    QElapsedTimer sinceStart;
    sinceStart.start();
    ASSERT_TRUE(app.start());

    QString offer;
    ASSERT_TRUE(eventually([&] { return !(offer = app.windowTitled(QStringLiteral("Move Quillmark to Applications?"))).isEmpty(); },
                           60000))
        << "the offer did not appear";
    EXPECT_GE(sinceStart.elapsed(), 500) << "the offer came before half a second had passed";
    snapshot(QStringLiteral("move-to-applications-offer"));
    // Return answers the default button, "Move to Applications".
    ASSERT_TRUE(focusWindow(offer));
    ASSERT_TRUE(pressKeys({QStringLiteral("Return")}));

    EXPECT_TRUE(eventually([&] { return !app.isRunning(); }, 60000)) << "the process started from the disk did not end";
    QList<qint64> running;
    ASSERT_TRUE(eventually([&] { return !(running = processesRunning(moved)).isEmpty(); }, 60000))
        << "nothing runs from " << moved.toStdString();
    EXPECT_EQ(running.size(), 1);
    EXPECT_EQ(digest(moved), digest(built)) << "the whole program";
    EXPECT_TRUE(QFileInfo(moved).isExecutable());
    EXPECT_EQ(digest(QFileInfo(moved).absolutePath() + QStringLiteral("/../share/quillmark/sounds/ping.wav")),
              digest(sounds + QStringLiteral("/ping.wav")));

    const auto entry = DesktopEntry::read(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
                                          + QStringLiteral("/applications/quillmark.desktop"));
    ASSERT_TRUE(entry.has_value());
    EXPECT_EQ(DesktopEntry::execArguments(entry->value(QStringLiteral("Exec"))), QStringList{moved});
}

TEST(MoveToApplicationsEndToEnd, ACopyThatCannotRunLeavesTheFirstRunning)
{
    QTemporaryDir disk(QStringLiteral("/media/quillmark-e2e-XXXXXX"));
    if (!disk.isValid())
        GTEST_SKIP() << "no folder can be made under /media: " << disk.errorString().toStdString();
    const QString applications = QDir::homePath() + QStringLiteral("/Applications");
    ASSERT_TRUE(QDir().mkpath(applications));
    const QByteArray folder = QFile::encodeName(applications);
    if (!canMountFolderRunningNothing(folder))
        GTEST_SKIP() << "no mount table of its own can be made for the program (needs root)";
    const QString program = putProgramOnDisk(disk.path());
    ASSERT_FALSE(program.isEmpty());
    markWelcomeShown();

    const QString moved = applications + QStringLiteral("/Quillmark/bin/quillmark");
    RunningApp app;
    const EndProcessesRunning endMoved{moved};
    app.setProgram(program);
    ASSERT_TRUE(app.start({}, [&folder] { mountFolderRunningNothing(folder.constData()); }));

    QString offer;
    ASSERT_TRUE(eventually([&] { return !(offer = app.windowTitled(QStringLiteral("Move Quillmark to Applications?"))).isEmpty(); },
                           60000))
        << "the offer did not appear";
    ASSERT_TRUE(focusWindow(offer));
    ASSERT_TRUE(pressKeys({QStringLiteral("Return")}));

    ASSERT_TRUE(eventually([&] { return app.windowTitled(QStringLiteral("Move Quillmark to Applications?")).isEmpty(); }, 60000));
    // A first process that had ended would leave this start running as the only one.
    ASSERT_TRUE(app.startSecondInstance()) << "the first process ended with nothing to take its place";
    ASSERT_FALSE(libraryWindow(app).isEmpty()) << "the first process did not answer the second start";
    snapshot(QStringLiteral("move-to-applications-copy-cannot-run"));
    EXPECT_TRUE(app.isRunning());
    EXPECT_TRUE(app.windowTitled(QStringLiteral("Please move Quillmark manually")).isEmpty());
    EXPECT_TRUE(processesRunning(moved).isEmpty());
    // Seen through the program's own mount table: the copy stays where it was put.
    EXPECT_TRUE(QFileInfo(QStringLiteral("/proc/%1/root%2").arg(app.pid()).arg(moved)).isFile());
    // The desktop's menu still starts what it started before, nothing: not the copy that cannot run.
    const QString entryPath =
        QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/applications/quillmark.desktop");
    if (const auto entry = DesktopEntry::read(entryPath)) {
        EXPECT_NE(DesktopEntry::execArguments(entry->value(QStringLiteral("Exec"))), QStringList{moved})
            << "the menu entry points at the copy that cannot run";
    }
    EXPECT_FALSE(QFileInfo::exists(entryPath)) << "no menu entry was there before the move";
}
