// The built program copied onto a removable disk (a folder under /media made by the test) and
// started from there: half a second after launch it offers to move itself; "Move to Applications"
// leaves the copy in the home's applications folder with the menu entry pointing at it, a new
// process runs from the copy, and the first one ends.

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

} // namespace

TEST(MoveToApplicationsEndToEnd, ACopyStartedFromARemovableDiskMovesItselfAndStartsAgainFromTheApplicationsFolder)
{
    // The folder a disk would be mounted on; only root may make one under /media (CI runs as root).
    QTemporaryDir disk(QStringLiteral("/media/quillmark-e2e-XXXXXX"));
    if (!disk.isValid())
        GTEST_SKIP() << "no folder can be made under /media: " << disk.errorString().toStdString();

    // The built program as its tree: the executable, which carries every library of ours and its
    // resources, in bin/, and the data it finds in ../share (its sounds) beside it. It links only
    // the system's libraries, with no path into the build tree.
    const QString built = QStringLiteral(QUILLMARK_APP_BINARY);
    const QString program = disk.path() + QStringLiteral("/Quillmark/bin/quillmark");
    ASSERT_TRUE(copyFile(built, program));
    ASSERT_TRUE(QFile::setPermissions(program, QFile::permissions(built)));
    const QString sounds = QStringLiteral(QUILLMARK_BINARY_DIR) + QStringLiteral("/share/quillmark/sounds");
    QDirIterator sound(sounds, QDir::Files);
    while (sound.hasNext()) {
        const QString path = sound.next();
        ASSERT_TRUE(copyFile(path, disk.path() + QStringLiteral("/Quillmark/share/quillmark/sounds/") + sound.fileName()));
    }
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
