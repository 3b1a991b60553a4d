// The offer to move a copy run from a disk image or a removable disk into the applications folder:
// where a copy counts as such (real files, links and relative paths in a temporary root standing
// for the file system), what each answer does, and the move itself with real files in a temporary
// home — the copy, the menu entry, the start of the copy and its taking over from this process,
// and what a copy that fails, or does not come up, leaves.

#include "App/MoveToApplications.h"
#include "App/ShellIcons.h"
#include "App/SingleInstance.h"
#include "Foundation/Scheduler.h"
#include "Platform/fake/FakeApplicationMenuEntry.h"
#include "Platform/fake/FakeApplicationsFolder.h"
#include "Platform/fake/FakeProcessLauncher.h"
#include "Platform/linux/DesktopEntry.h"
#include "Platform/linux/HomeApplicationsFolder.h"
#include "Platform/linux/XdgApplicationMenuEntry.h"
#include "Widgets/Prompter.h"
#include "support/FileBytes.h"
#include "support/FileModeChecks.h"
#include "support/QStringPrinter.h"
#include "support/ScopedPalette.h"
#include "support/TestEnvironment.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <map>

using namespace quillmark;
using namespace quillmark::test;
using namespace std::chrono_literals;

namespace {

void writeProgram(const QString& path, const QByteArray& says)
{
    writeFileBytes(path, "#!/bin/sh\necho " + says + "\n");
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup);
}

void writeLink(const QString& target, const QString& link)
{
    QDir().mkpath(QFileInfo(link).absolutePath());
    ASSERT_TRUE(QFile::link(target, link)) << link.toStdString();
}

// Every file under `root` by its contents, and whether it is
// executable; links by their targets.
std::map<QString, QString> tree(const QString& root)
{
    std::map<QString, QString> entries;
    QDirIterator it(root, QDir::Files | QDir::System | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QFileInfo info(path);
        const QString relative = QDir(root).relativeFilePath(path);
        if (info.isSymLink()) {
            entries[relative] = QStringLiteral("link to ") + info.symLinkTarget();
            continue;
        }
        entries[relative] = QString::fromUtf8(readFileBytes(path)).trimmed();
        if (info.isExecutable())
            entries[relative] += QStringLiteral(" (executable)");
    }
    return entries;
}

QMessageBox* openAlert()
{
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        auto* box = qobject_cast<QMessageBox*>(widget);
        if (box && box->objectName() == Prompter::objectName() && box->isVisible())
            return box;
    }
    return nullptr;
}

QStringList buttonTexts(QMessageBox* box)
{
    QStringList texts;
    for (QAbstractButton* button : box->buttons())
        texts << button->text();
    return texts;
}

void answer(const QString& button)
{
    QMessageBox* box = openAlert();
    ASSERT_NE(box, nullptr) << "no alert to answer with " << button.toStdString();
    for (QAbstractButton* candidate : box->buttons()) {
        if (candidate->text() == button) {
            QTest::mouseClick(candidate, Qt::LeftButton);
            QApplication::processEvents();
            return;
        }
    }
    ADD_FAILURE() << "no button " << button.toStdString();
}

// ---------------------------------------------------------------------------------------------
// Where a copy runs from

// A small file system under a temporary root: removable disks under media/ and run/media/, a
// system and a user installation, a build tree, an AppImage's mount, and a home with its
// applications folder. Paths in the table are relative to the root; "~" is the home.
struct Places {
    QString root = QFileInfo(testHome()).canonicalFilePath() + QStringLiteral("/r");
    QString home = root + QStringLiteral("/home/ada");

    Places()
    {
        for (const char* program : {"media/ada/STICK/Quillmark/bin/quillmark", "media/ada/STICK/build/src/quillmark",
                                    "run/media/ada/IMAGE/quillmark", "usr/bin/quillmark", "home/ada/.local/bin/quillmark",
                                    "work/build/src/quillmark", "home/ada/Applications/Quillmark/bin/quillmark",
                                    "mediafoo/quillmark", "tmp/.mount_Qm/usr/bin/quillmark",
                                    "media/big/Applications/Quillmark/bin/quillmark"})
            writeProgram(at(QString::fromUtf8(program)), "program");
        writeFileBytes(at(QStringLiteral("media/ada/STICK/Quillmark/share/quillmark/sounds/ping.wav")), "ping");
        writeFileBytes(at(QStringLiteral("media/ada/STICK/build/share/quillmark/sounds/ping.wav")), "ping");
        QDir().mkpath(at(QStringLiteral("tmp/.mount_Term")));
        for (const char* image : {"~/Downloads/Quillmark-x86_64.AppImage", "media/ada/STICK/Quillmark.AppImage",
                                  "~/Applications/Quillmark.AppImage"})
            writeProgram(at(QString::fromUtf8(image)), "image");
        writeLink(at(QStringLiteral("media/ada/STICK")), at(QStringLiteral("~/stick")));
        writeLink(at(QStringLiteral("usr/bin/quillmark")), at(QStringLiteral("media/ada/STICK/usr-link")));
        writeLink(at(QStringLiteral("~/Downloads/Quillmark-x86_64.AppImage")), at(QStringLiteral("~/Applications/Linked.AppImage")));
        writeLink(at(QStringLiteral("media/big/Applications")), at(QStringLiteral("~/LinkedApplications")));
    }

    QString at(const QString& path) const
    {
        if (path.isEmpty())
            return {};
        if (path.startsWith(u'~'))
            return home + path.mid(1);
        return root + u'/' + path;
    }

    // The table's own spelling of a path.
    QString spelt(QString path) const
    {
        if (path.startsWith(home))
            return u'~' + path.mid(home.size());
        return path.startsWith(root + u'/') ? path.mid(root.size() + 1) : path;
    }

    QString describe(const std::optional<MovableCopy>& copy) const
    {
        if (!copy)
            return QStringLiteral("none");
        if (copy->kind() == MovableCopy::Kind::image)
            return QStringLiteral("image %1 -> %2").arg(spelt(copy->source()), spelt(copy->destination()));
        QString text = QStringLiteral("folder %1 -> %2").arg(spelt(copy->source()), spelt(copy->destinationExecutable()));
        if (!copy->dataFolder().isEmpty())
            text += QStringLiteral(" with ") + spelt(copy->dataFolder());
        return text;
    }
};

TEST(MovableCopy, FoundOnlyForACopyOnADiskImageOrRemovableDiskAndSentToTheApplicationsFolder)
{
    struct Case {
        const char* name;
        const char* executable;
        const char* appImage;
        const char* appDir;
        const char* found;
        // Relative paths are taken from here; the root when empty.
        const char* workingFolder = "";
        const char* applicationsFolder = "~/Applications";
    };
    const Case cases[] = {
        {"an installed tree on a removable disk", "media/ada/STICK/Quillmark/bin/quillmark", "", "",
         "folder media/ada/STICK/Quillmark/bin/quillmark -> ~/Applications/Quillmark/bin/quillmark with media/ada/STICK/Quillmark/share"},
        {"the build's tree copied to a disk", "media/ada/STICK/build/src/quillmark", "", "",
         "folder media/ada/STICK/build/src/quillmark -> ~/Applications/Quillmark/bin/quillmark with media/ada/STICK/build/share"},
        {"an executable alone on a mounted image", "run/media/ada/IMAGE/quillmark", "", "",
         "folder run/media/ada/IMAGE/quillmark -> ~/Applications/Quillmark/bin/quillmark"},
        {"the system's installation", "usr/bin/quillmark", "", "", "none"},
        {"the user's installation", "~/.local/bin/quillmark", "", "", "none"},
        {"the build tree", "work/build/src/quillmark", "", "", "none"},
        {"the applications folder", "~/Applications/Quillmark/bin/quillmark", "", "", "none"},
        {"a folder whose name only begins like a mount root", "mediafoo/quillmark", "", "", "none"},
        {"a link to the disk", "~/stick/Quillmark/bin/quillmark", "", "",
         "folder media/ada/STICK/Quillmark/bin/quillmark -> ~/Applications/Quillmark/bin/quillmark with media/ada/STICK/Quillmark/share"},
        {"a link on the disk to the system's installation", "media/ada/STICK/usr-link", "", "", "none"},
        {"a relative path", "../../media/ada/STICK/Quillmark/bin/quillmark", "", "",
         "folder media/ada/STICK/Quillmark/bin/quillmark -> ~/Applications/Quillmark/bin/quillmark with media/ada/STICK/Quillmark/share",
         "~"},
        {"an executable that is not there", "media/ada/STICK/gone", "", "", "none"},
        {"an applications folder that links onto a disk", "media/big/Applications/Quillmark/bin/quillmark", "", "", "none", "",
         "~/LinkedApplications"},

        {"an AppImage in the downloads", "tmp/.mount_Qm/usr/bin/quillmark", "~/Downloads/Quillmark-x86_64.AppImage", "tmp/.mount_Qm",
         "image ~/Downloads/Quillmark-x86_64.AppImage -> ~/Applications/Quillmark.AppImage"},
        {"an AppImage on a removable disk", "tmp/.mount_Qm/usr/bin/quillmark", "media/ada/STICK/Quillmark.AppImage", "tmp/.mount_Qm",
         "image media/ada/STICK/Quillmark.AppImage -> ~/Applications/Quillmark.AppImage"},
        {"an AppImage in the applications folder", "tmp/.mount_Qm/usr/bin/quillmark", "~/Applications/Quillmark.AppImage",
         "tmp/.mount_Qm", "none"},
        {"a link in the applications folder to an AppImage elsewhere", "tmp/.mount_Qm/usr/bin/quillmark",
         "~/Applications/Linked.AppImage", "tmp/.mount_Qm",
         "image ~/Downloads/Quillmark-x86_64.AppImage -> ~/Applications/Quillmark.AppImage"},
        {"an AppImage by a relative path", "tmp/.mount_Qm/usr/bin/quillmark", "./Downloads/Quillmark-x86_64.AppImage", "tmp/.mount_Qm",
         "image ~/Downloads/Quillmark-x86_64.AppImage -> ~/Applications/Quillmark.AppImage", "~"},
        {"an AppImage that is not there", "tmp/.mount_Qm/usr/bin/quillmark", "~/Downloads/Gone.AppImage", "tmp/.mount_Qm", "none"},
        // A terminal started from an AppImage hands its variables to what is started in it.
        {"another program's AppImage variables, installed", "usr/bin/quillmark", "~/Downloads/Quillmark-x86_64.AppImage",
         "tmp/.mount_Term", "none"},
        {"another program's AppImage variables, on a disk", "media/ada/STICK/Quillmark/bin/quillmark",
         "~/Downloads/Quillmark-x86_64.AppImage", "tmp/.mount_Term",
         "folder media/ada/STICK/Quillmark/bin/quillmark -> ~/Applications/Quillmark/bin/quillmark with media/ada/STICK/Quillmark/share"},
    };
    Places places;
    const QString workingFolder = QDir::currentPath();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString relativeTo = *c.workingFolder ? places.at(QString::fromUtf8(c.workingFolder)) : places.root;
        ASSERT_TRUE(QDir::setCurrent(relativeTo));
        // A path that begins with a dot is given as it stands, relative to the working folder.
        const auto place = [&](const char* path) {
            const QString text = QString::fromUtf8(path);
            return text.startsWith(u'.') ? text : places.at(text);
        };
        const RunningProgram program{.executablePath = place(c.executable), .appImage = place(c.appImage), .appDir = place(c.appDir)};
        const auto copy = MovableCopy::find(program, places.at(QString::fromUtf8(c.applicationsFolder)),
                                            {places.at(QStringLiteral("media")), places.at(QStringLiteral("run/media"))});
        EXPECT_EQ(places.describe(copy), QString::fromUtf8(c.found));
    }
    QDir::setCurrent(workingFolder);
}

TEST(MovableCopy, TheDesktopsOwnMountRoots)
{
    EXPECT_EQ(MovableCopy::removableRoots(), (QStringList{QStringLiteral("/media"), QStringLiteral("/run/media")}));
}

// ---------------------------------------------------------------------------------------------
// The offer

// The offer on a virtual clock over a launcher that starts nothing, with the folder that stands
// for where disks are mounted; counts what it opens and how often it ends this process.
// The copy's own start, in a thread that stands for the process it would be: it claims the
// single instance as every start does, and keeps whether it became the running one.
class CopyStart {
public:
    CopyStart(const QString& key, const QString& directory)
    {
        m_thread.reset(QThread::create([this, key, directory] {
            SingleInstance copy(key, directory);
            m_tookOver = copy.claim();
        }));
        m_thread->start();
    }
    ~CopyStart() { m_thread->wait(); }
    bool tookOver()
    {
        m_thread->wait();
        return m_tookOver;
    }

private:
    std::unique_ptr<QThread> m_thread;
    std::atomic<bool> m_tookOver{false};
};

struct OfferParts {
    VirtualScheduler scheduler;
    FakeProcessLauncher launcher;
    QList<QUrl> opened;
    int terminations = 0;
    // This process as the running instance; it lets go of it when it ends.
    QString instanceKey = QStringLiteral("move");
    QString runtime = testHome() + QStringLiteral("/runtime");
    std::unique_ptr<SingleInstance> instance = std::make_unique<SingleInstance>(instanceKey, runtime);
    // Whether what the launcher starts runs far enough to reach the running instance, as a copy
    // does; false: a copy that cannot run.
    bool copyComesUp = true;
    std::unique_ptr<CopyStart> copy;

    OfferParts()
    {
        EXPECT_TRUE(instance->claim());
        launcher.onStart = [this] {
            if (copyComesUp)
                copy = std::make_unique<CopyStart>(instanceKey, runtime);
        };
    }
    ~OfferParts() { instance.reset(); }

    std::unique_ptr<MoveToApplications> make(ApplicationsFolder& folder, ApplicationMenuEntry& menuEntry, const RunningProgram& program,
                                             const QString& mounts)
    {
        return std::make_unique<MoveToApplications>(MoveToApplications::Dependencies{
            .scheduler = scheduler,
            .applications = folder,
            .menuEntry = menuEntry,
            .launcher = launcher,
            .instance = *instance,
            .program = program,
            .openUrl = [this](const QUrl& url) { opened << url; },
            .terminate =
                [this] {
                    ++terminations;
                    instance.reset();
                },
            .applicationIcon = ShellIcons::applicationIcon(),
            .removableRoots = {mounts},
        });
    }
};

// The offer over fakes of the folder and the menu; the running executable is a real file, under a
// folder that stands for a removable disk or elsewhere in the home.
struct OfferFixture : OfferParts {
    QString disk = testHome() + QStringLiteral("/media/ada/STICK");
    QString onDisk = disk + QStringLiteral("/quillmark");
    QString installed = testHome() + QStringLiteral("/.local/bin/quillmark");
    FakeApplicationsFolder folder;
    FakeApplicationMenuEntry menuEntry;

    OfferFixture()
    {
        writeProgram(onDisk, "new");
        writeProgram(installed, "installed");
        folder.folder = testHome() + QStringLiteral("/Applications");
    }

    std::unique_ptr<MoveToApplications> make(const QString& executable)
    {
        return OfferParts::make(folder, menuEntry, {.executablePath = executable}, testHome() + QStringLiteral("/media"));
    }

    bool touchedNothing() const { return folder.calls.isEmpty() && menuEntry.registered.isEmpty() && launcher.launches.empty(); }
};

TEST(MoveToApplications, OfferedHalfASecondAfterLaunchFromADiskAndAskedAgainAfterNotNow)
{
    OfferFixture f;
    for (const char* launch : {"first launch", "next launch"}) {
        SCOPED_TRACE(launch);
        auto move = f.make(f.onDisk);
        move->checkMoveToApplications();
        f.scheduler.advance(MoveToApplications::offerDelay - 1ms);
        EXPECT_EQ(openAlert(), nullptr);
        f.scheduler.advance(1ms);
        QMessageBox* box = openAlert();
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->text(), QStringLiteral("Move Quillmark to Applications?"));
        EXPECT_EQ(box->informativeText(), QStringLiteral("Quillmark is running from a disk image or removable disk. Moving it to your "
                                                         "applications folder enables updates, Launch at Login, and saved preferences."));
        EXPECT_EQ(buttonTexts(box), (QStringList{QStringLiteral("Move to Applications"), QStringLiteral("Not Now")}));
        EXPECT_EQ(box->defaultButton()->text(), QStringLiteral("Move to Applications"));
        EXPECT_FALSE(box->iconPixmap().isNull()) << "the application's icon";
        answer(QStringLiteral("Not Now"));
        EXPECT_EQ(openAlert(), nullptr);
        EXPECT_TRUE(f.touchedNothing());
        EXPECT_EQ(f.terminations, 0);
    }
}

TEST(MoveToApplications, NoOfferFromAnyOtherPlace)
{
    OfferFixture f;
    auto move = f.make(f.installed);
    move->checkMoveToApplications();
    EXPECT_EQ(f.scheduler.pendingCount(), 0u);
    f.scheduler.advance(10s);
    EXPECT_EQ(openAlert(), nullptr);
    EXPECT_TRUE(f.touchedNothing());
}

// This process ends, and the menu entry points at the copy, only for a copy that runs: one that
// cannot be started, or that does not reach this instance in time, leaves it running, the copy
// where it was put and the menu as it was, and no alert. A copy that comes up after that is told to open the window, as any second
// start is, and nothing ends.
TEST(MoveToApplications, ACopyThatDoesNotComeUpLeavesThisOneRunningAsItWas)
{
    struct Case {
        const char* name;
        bool starts;
        bool comesUpLate;
    };
    const Case cases[] = {
        {"a copy that cannot be started", false, false},
        {"a copy that starts but never runs", true, false},
        {"a copy that comes up after the deadline", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OfferFixture f;
        f.launcher.succeeds = c.starts;
        f.copyComesUp = false;
        auto move = f.make(f.onDisk);
        move->checkMoveToApplications();
        f.scheduler.advance(MoveToApplications::offerDelay);
        answer(QStringLiteral("Move to Applications"));
        EXPECT_EQ(f.folder.calls, QStringList{QStringLiteral("folder of 1 as Quillmark")});
        ASSERT_EQ(f.launcher.launches.size(), 1u);
        if (c.starts) {
            f.scheduler.advance(MoveToApplications::copyStartDeadline - 1ms);
            EXPECT_TRUE(f.instance->isAwaitingSuccessor()) << "the copy still has time";
            f.scheduler.advance(1ms);
        }
        // The copy is in place for the user to open; nothing is asked of them.
        EXPECT_EQ(openAlert(), nullptr);
        EXPECT_EQ(f.terminations, 0);
        EXPECT_FALSE(f.instance->isAwaitingSuccessor());
        EXPECT_TRUE(f.menuEntry.registered.isEmpty()) << "the menu would start a copy that does not run";
        if (c.comesUpLate) {
            QSignalSpy shown(f.instance.get(), &SingleInstance::activationRequested);
            CopyStart late(f.instanceKey, f.runtime);
            ASSERT_TRUE(waitUntil([&] { return shown.count() == 1; }));
            EXPECT_FALSE(late.tookOver()) << "this one still runs";
            QApplication::processEvents();
            EXPECT_EQ(f.terminations, 0);
            EXPECT_TRUE(f.menuEntry.registered.isEmpty());
        }
    }
}

TEST(MoveToApplications, TheManualMoveAlertOpensTheApplicationsFolderMakingItWhenMissing)
{
    OfferFixture f;
    f.folder.failure = QStringLiteral("read-only file system");
    auto move = f.make(f.onDisk);
    move->checkMoveToApplications();
    move->moveToApplications();
    QMessageBox* box = openAlert();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->text(), QStringLiteral("Please move Quillmark manually"));
    EXPECT_EQ(box->informativeText(), QStringLiteral("Drag Quillmark from the disk image or removable disk into your applications "
                                                     "folder, then open it from there."));
    EXPECT_EQ(buttonTexts(box), (QStringList{QStringLiteral("Open Applications Folder"), QStringLiteral("OK")}));
    answer(QStringLiteral("Open Applications Folder"));
    EXPECT_EQ(f.folder.calls.last(), QStringLiteral("create"));
    EXPECT_EQ(f.opened, QList<QUrl>{QUrl::fromLocalFile(f.folder.folder)});
    EXPECT_EQ(f.terminations, 0);
}

TEST(MoveToApplications, BothAlertsInTheDefaultAndADarkPalette)
{
    OfferFixture f;
    f.folder.failure = QStringLiteral("read-only file system");
    auto move = f.make(f.onDisk);
    move->checkMoveToApplications();
    for (const bool dark : {false, true}) {
        ScopedPalette palette(dark ? ScopedPalette::dark() : QApplication::palette());
        const QString look = dark ? QStringLiteral("-dark") : QString();
        move->showMoveToApplicationsAlert();
        ASSERT_NE(openAlert(), nullptr);
        EXPECT_TRUE(openAlert()->grab().save(artifactsDir() + QStringLiteral("/move-to-applications-offer%1.png").arg(look)));
        answer(QStringLiteral("Move to Applications"));
        ASSERT_NE(openAlert(), nullptr);
        EXPECT_TRUE(openAlert()->grab().save(artifactsDir() + QStringLiteral("/move-to-applications-manual%1.png").arg(look)));
        answer(QStringLiteral("OK"));
    }
    EXPECT_TRUE(f.opened.isEmpty());
}

// ---------------------------------------------------------------------------------------------
// The move, with real files

// A home of its own for each case, with its applications folder and its data folder (where the
// menu entry goes), a folder that stands for a removable disk, and the copies the table puts there.
struct MoveFixture : OfferParts {
    // Its path holds what the menu entry's Exec line must quote.
    QTemporaryDir homeFolder{testHome() + QStringLiteral("/Ada's \"home\" 100% $HOME-XXXXXX")};
    QString home = homeFolder.path();
    QString applications = home + QStringLiteral("/Applications");
    QString disk = home + QStringLiteral("/media/STICK");
    QString entryPath = home + QStringLiteral("/.local/share/applications/quillmark.desktop");
    QString iconPath = home + QStringLiteral("/.local/share/icons/hicolor/scalable/apps/quillmark.svg");
    HomeApplicationsFolder folder{applications};
    XdgApplicationMenuEntry menuEntry{entryPath, iconPath, ShellIcons::applicationIconFile()};

    // An installed tree on the disk: the program, its data and its desktop files beside other
    // programs' files in the same prefix.
    RunningProgram installedTree()
    {
        const QString prefix = disk + QStringLiteral("/Quillmark");
        writeProgram(prefix + QStringLiteral("/bin/quillmark"), "new");
        writeFileBytes(prefix + QStringLiteral("/share/quillmark/sounds/ping.wav"), "ping");
        writeLink(QStringLiteral("ping.wav"), prefix + QStringLiteral("/share/quillmark/sounds/pop.wav"));
        writeFileBytes(prefix + QStringLiteral("/share/applications/quillmark.desktop"), "entry");
        writeFileBytes(prefix + QStringLiteral("/share/icons/hicolor/scalable/apps/quillmark.svg"), "icon");
        writeFileBytes(prefix + QStringLiteral("/share/applications/other.desktop"), "not ours");
        writeFileBytes(prefix + QStringLiteral("/share/other/readme"), "not ours");
        return {.executablePath = prefix + QStringLiteral("/bin/quillmark")};
    }
    RunningProgram loneExecutable()
    {
        writeProgram(disk + QStringLiteral("/quillmark"), "new");
        return {.executablePath = disk + QStringLiteral("/quillmark")};
    }
    RunningProgram appImage()
    {
        const QString mount = home + QStringLiteral("/tmp/.mount_Qm");
        writeProgram(mount + QStringLiteral("/usr/bin/quillmark"), "inside");
        writeProgram(home + QStringLiteral("/Downloads/Quillmark-x86_64.AppImage"), "new");
        return {.executablePath = mount + QStringLiteral("/usr/bin/quillmark"),
                .appImage = home + QStringLiteral("/Downloads/Quillmark-x86_64.AppImage"),
                .appDir = mount};
    }
    void installOlderFolder()
    {
        writeProgram(applications + QStringLiteral("/Quillmark/bin/quillmark"), "old");
        writeFileBytes(applications + QStringLiteral("/Quillmark/share/quillmark/old-only"), "left over from the old version");
    }
    void installOlderImage() { writeProgram(applications + QStringLiteral("/Quillmark.AppImage"), "old"); }

    std::unique_ptr<MoveToApplications> make(const RunningProgram& program)
    {
        return OfferParts::make(folder, menuEntry, program, home + QStringLiteral("/media"));
    }

    // Runs the offer and answers it with "Move to Applications".
    void move(MoveToApplications& offer)
    {
        offer.checkMoveToApplications();
        scheduler.advance(MoveToApplications::offerDelay);
        answer(QStringLiteral("Move to Applications"));
        QApplication::processEvents();
    }
};

using Tree = std::map<QString, QString>;

TEST(MoveToApplications, MovingPutsTheWholeCopyInPlacePointsTheMenuAtItStartsItAndEnds)
{
    struct Case {
        const char* name;
        RunningProgram (MoveFixture::*program)();
        void (MoveFixture::*older)();
        Tree applications;
        const char* executable;
    };
    const Tree installedCopy{
        {QStringLiteral("Quillmark/bin/quillmark"), QStringLiteral("#!/bin/sh\necho new (executable)")},
        {QStringLiteral("Quillmark/share/applications/quillmark.desktop"), QStringLiteral("entry")},
        {QStringLiteral("Quillmark/share/icons/hicolor/scalable/apps/quillmark.svg"), QStringLiteral("icon")},
        {QStringLiteral("Quillmark/share/quillmark/sounds/ping.wav"), QStringLiteral("ping")},
        // A link comes over as the file it points at.
        {QStringLiteral("Quillmark/share/quillmark/sounds/pop.wav"), QStringLiteral("ping")},
    };
    const Case cases[] = {
        {"an installed tree", &MoveFixture::installedTree, nullptr, installedCopy, "Quillmark/bin/quillmark"},
        {"an installed tree over an older copy", &MoveFixture::installedTree, &MoveFixture::installOlderFolder, installedCopy,
         "Quillmark/bin/quillmark"},
        {"an executable alone", &MoveFixture::loneExecutable, &MoveFixture::installOlderFolder,
         {{QStringLiteral("Quillmark/bin/quillmark"), QStringLiteral("#!/bin/sh\necho new (executable)")}}, "Quillmark/bin/quillmark"},
        {"an AppImage over an older one", &MoveFixture::appImage, &MoveFixture::installOlderImage,
         {{QStringLiteral("Quillmark.AppImage"), QStringLiteral("#!/bin/sh\necho new (executable)")}}, "Quillmark.AppImage"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MoveFixture f;
        const RunningProgram program = (f.*c.program)();
        if (c.older)
            (f.*c.older)();
        auto offer = f.make(program);
        f.move(*offer);
        const QString executable = f.applications + u'/' + QString::fromUtf8(c.executable);
        ASSERT_TRUE(waitUntil([&] { return f.terminations == 1; })) << "this process ends once the copy runs";
        ASSERT_NE(f.copy, nullptr);
        EXPECT_TRUE(f.copy->tookOver()) << "the copy goes on as the running instance";

        EXPECT_EQ(openAlert(), nullptr) << "no manual-move alert";
        EXPECT_EQ(tree(f.applications), c.applications) << "the whole copy, nothing of an older one, nothing left beside it";
        QProcess copy;
        copy.start(executable, {});
        ASSERT_TRUE(copy.waitForFinished(30000));
        EXPECT_EQ(copy.readAllStandardOutput(), QByteArrayLiteral("new\n")) << "the copy runs";

        const std::optional<DesktopEntry> entry = DesktopEntry::read(f.entryPath);
        ASSERT_TRUE(entry.has_value());
        // A percent sign in the path has the launcher start it through env.
        EXPECT_EQ(DesktopEntry::execArguments(entry->value(QStringLiteral("Exec"))),
                  (QStringList{QStringLiteral("/usr/bin/env"), executable}));
        EXPECT_EQ(entry->value(QStringLiteral("Icon")), QStringLiteral("quillmark"));
        EXPECT_EQ(readFileBytes(f.iconPath), readFileBytes(ShellIcons::applicationIconFile()));

        ASSERT_EQ(f.launcher.launches.size(), 1u);
        // The path as the program itself: no shell reads it.
        EXPECT_EQ(f.launcher.launches[0].program, executable);
        EXPECT_EQ(f.launcher.launches[0].arguments, QStringList());
        f.scheduler.advance(MoveToApplications::copyStartDeadline);
        EXPECT_EQ(openAlert(), nullptr) << "a copy that came up is not given up on later";
        EXPECT_EQ(f.terminations, 1);
    }
}

TEST(MoveToApplications, ACopyThatCannotBeMadeLeavesTheOlderOneAsItWasAndAsksForAManualMove)
{
    struct Case {
        const char* name;
        RunningProgram (MoveFixture::*program)();
        void (MoveFixture::*older)();
        bool readOnly;
    };
    const Case cases[] = {
        {"a read-only applications folder, over an older copy", &MoveFixture::installedTree, &MoveFixture::installOlderFolder, true},
        {"a read-only applications folder, over an older image", &MoveFixture::appImage, &MoveFixture::installOlderImage, true},
        // Found half-way through the copy.
        {"a file of ours that cannot be read", &MoveFixture::installedTree, &MoveFixture::installOlderFolder, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MoveFixture f;
        const RunningProgram program = (f.*c.program)();
        (f.*c.older)();
        if (!c.readOnly)
            writeLink(QStringLiteral("gone.wav"), f.disk + QStringLiteral("/Quillmark/share/quillmark/sounds/lost.wav"));
        const Tree before = tree(f.applications);
        auto offer = f.make(program);
        {
            // Root writes into a read-only folder unless it gives up that power.
            const QFile::Permissions writable = QFile(f.applications).permissions();
            if (c.readOnly)
                QFile::setPermissions(f.applications, QFile::ReadOwner | QFile::ExeOwner);
            ScopedFileModeChecks checks;
            f.move(*offer);
            QFile::setPermissions(f.applications, writable);
        }

        EXPECT_EQ(tree(f.applications), before) << "the older copy as it was, and nothing of the attempt beside it";
        EXPECT_FALSE(QFile::exists(f.entryPath));
        EXPECT_TRUE(f.launcher.launches.empty());
        EXPECT_EQ(f.terminations, 0);
        QMessageBox* box = openAlert();
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->text(), QStringLiteral("Please move Quillmark manually"));
        answer(QStringLiteral("OK"));
    }
}

} // namespace
