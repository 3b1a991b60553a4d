// The offer to move a copy run from a disk image into the Applications folder, on temporary
// folders: when it is made, what each answer does, and that a failed copy leaves the installed one
// as it was.

#include "App/MoveToApplications.h"
#include "Foundation/Scheduler.h"
#include "Widgets/Prompter.h"
#include "support/TestEnvironment.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <map>

#include <sys/stat.h>

using namespace quillmark;
using namespace quillmark::test;
using namespace std::chrono_literals;

namespace {

void writeFile(const QString& path, const QByteArray& contents, QFile::Permissions permissions = {})
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(contents);
    file.close();
    if (permissions)
        file.setPermissions(permissions);
}

// Every entry under `root`: files by their contents (and whether they are executable), links by
// their targets.
std::map<QString, QString> tree(const QString& root)
{
    std::map<QString, QString> entries;
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QFileInfo info(path);
        const QString relative = QDir(root).relativeFilePath(path);
        if (info.isSymLink()) {
            entries[relative] = QStringLiteral("link to ") + info.symLinkTarget().section(QLatin1Char('/'), -1);
        } else if (info.isDir()) {
            entries[relative] = QStringLiteral("folder");
        } else {
            QFile file(path);
            entries[relative] = file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QStringLiteral("?");
            if (info.isExecutable())
                entries[relative] += QStringLiteral(" (executable)");
        }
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
    texts.sort();
    return texts;
}

void answer(const QString& button)
{
    QMessageBox* box = openAlert();
    ASSERT_NE(box, nullptr);
    for (QAbstractButton* candidate : box->buttons()) {
        if (candidate->text() == button) {
            QTest::mouseClick(candidate, Qt::LeftButton);
            QApplication::processEvents();
            return;
        }
    }
    ADD_FAILURE() << "no button " << button.toStdString();
}

// A copy of the application on a mounted disk image, and an Applications folder that may hold an
// older copy.
struct MoveFixture {
    QString volume = testHome() + QStringLiteral("/Volumes/Quillmark");
    QString bundle = volume + QStringLiteral("/Quillmark.app");
    QString applications = testHome() + QStringLiteral("/Applications");
    QString destination = applications + QStringLiteral("/Quillmark.app");
    VirtualScheduler scheduler;
    bool opens = true;
    QStringList opened;
    QList<QUrl> openedUrls;
    int terminations = 0;

    MoveFixture()
    {
        writeFile(bundle + QStringLiteral("/Contents/MacOS/quillmark"), "new program",
                  QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        writeFile(bundle + QStringLiteral("/Contents/Frameworks/A/lib"), "new library");
        QFile::link(QStringLiteral("A"), bundle + QStringLiteral("/Contents/Frameworks/Current"));
        QDir().mkpath(applications);
    }

    void installOldCopy()
    {
        writeFile(destination + QStringLiteral("/Contents/MacOS/quillmark"), "old program",
                  QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        writeFile(destination + QStringLiteral("/Contents/old-only"), "left over from the old version");
    }

    std::unique_ptr<MoveToApplications> make(const QString& bundlePath)
    {
        return std::make_unique<MoveToApplications>(MoveToApplications::Dependencies{
            .scheduler = scheduler,
            .bundlePath = bundlePath,
            .destinationPath = destination,
            .applicationsFolder = applications,
            .openApplication =
                [this](const QString& path, std::function<void(bool)> done) {
                    opened << path;
                    done(opens);
                },
            .openUrl = [this](const QUrl& url) { openedUrls << url; },
            .terminate = [this] { ++terminations; },
        });
    }
    std::unique_ptr<MoveToApplications> make() { return make(bundle); }

    // Only the installed copy: nothing of an attempt is left beside it.
    QStringList applicationsFolderEntries() const
    {
        return QDir(applications).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    }
};

TEST(MoveToApplications, OfferedHalfASecondAfterLaunchOnlyFromADiskImage)
{
    struct Case {
        const char* bundlePath;
        bool offered;
    };
    const Case cases[] = {
        {"/Volumes/Quillmark/Quillmark.app", true},
        {"/Volumes/Quillmark 1.2/Quillmark.app", true},
        {"/Applications/Quillmark.app", false},
        {"/usr/local/bin/quillmark", false},
        {"/home/ada/Volumes/Quillmark.app", false},
        {"/volumes/Quillmark/Quillmark.app", false},
        {"/Volumes", false},
        {"", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bundlePath);
        MoveFixture f;
        auto move = f.make(QString::fromUtf8(c.bundlePath));
        move->checkMoveToApplications();
        f.scheduler.advance(MoveToApplications::offerDelay - 1ms);
        EXPECT_EQ(openAlert(), nullptr);
        f.scheduler.advance(1ms);
        QMessageBox* box = openAlert();
        EXPECT_EQ(box != nullptr, c.offered);
        if (box)
            answer(QStringLiteral("Not Now"));
    }
}

TEST(MoveToApplications, TheOfferAndNotNow)
{
    MoveFixture f;
    f.installOldCopy();
    const auto before = tree(f.applications);
    auto move = f.make();
    move->showMoveToApplicationsAlert();
    QMessageBox* box = openAlert();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->text(), QStringLiteral("Move Quillmark to Applications?"));
    EXPECT_EQ(box->informativeText(), QStringLiteral("Quillmark is running from the disk image. Moving it to your Applications folder "
                                                     "enables automatic updates, Launch at Login, and saved preferences."));
    EXPECT_EQ(buttonTexts(box), (QStringList{QStringLiteral("Move to Applications"), QStringLiteral("Not Now")}));
    EXPECT_EQ(box->defaultButton()->text(), QStringLiteral("Move to Applications"));

    answer(QStringLiteral("Not Now"));
    EXPECT_EQ(openAlert(), nullptr);
    EXPECT_EQ(tree(f.applications), before);
    EXPECT_TRUE(f.opened.isEmpty());
    EXPECT_EQ(f.terminations, 0);
}

TEST(MoveToApplications, MovingReplacesTheOldCopyOpensTheNewOneAndEnds)
{
    for (const bool oldCopy : {false, true}) {
        SCOPED_TRACE(oldCopy ? "over an older copy" : "a first install");
        MoveFixture f;
        if (oldCopy)
            f.installOldCopy();
        auto move = f.make();
        move->showMoveToApplicationsAlert();
        answer(QStringLiteral("Move to Applications"));

        EXPECT_EQ(openAlert(), nullptr) << "no manual-move alert";
        EXPECT_EQ(tree(f.destination), tree(f.bundle)) << "the running version, links and executable bits kept";
        EXPECT_EQ(f.applicationsFolderEntries(), QStringList{QStringLiteral("Quillmark.app")});
        EXPECT_EQ(f.opened, QStringList{f.destination});
        EXPECT_EQ(f.terminations, 1);
    }
}

TEST(MoveToApplications, ACopyThatCannotBeOpenedLeavesThisOneRunning)
{
    MoveFixture f;
    f.opens = false;
    auto move = f.make();
    move->moveToApplications();
    QApplication::processEvents();
    EXPECT_EQ(f.opened, QStringList{f.destination});
    EXPECT_EQ(f.terminations, 0);
    EXPECT_EQ(openAlert(), nullptr) << "nothing is shown";
    EXPECT_EQ(tree(f.destination), tree(f.bundle)) << "the copy stays";
}

TEST(MoveToApplications, AFailedCopyLeavesTheInstalledOneAsItWasAndAsksForAManualMove)
{
    struct Case {
        const char* name;
        std::function<void(MoveFixture&)> breakIt;
    };
    const Case cases[] = {
        // Something in the bundle that cannot be copied, found half-way through.
        {"an entry that cannot be copied",
         [](MoveFixture& f) {
             ASSERT_EQ(::mkfifo(QFile::encodeName(f.bundle + QStringLiteral("/Contents/Frameworks/A/pipe")).constData(), 0600), 0);
         }},
        {"the running copy is gone", [](MoveFixture& f) { QDir(f.bundle).removeRecursively(); }},
        {"no Applications folder",
         [](MoveFixture& f) {
             QDir(f.applications).removeRecursively();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MoveFixture f;
        f.installOldCopy();
        c.breakIt(f);
        const auto before = tree(f.applications);
        auto move = f.make();
        move->moveToApplications();
        QApplication::processEvents();

        EXPECT_EQ(tree(f.applications), before) << "the installed copy is untouched and nothing is left beside it";
        EXPECT_TRUE(f.opened.isEmpty());
        EXPECT_EQ(f.terminations, 0);
        QMessageBox* box = openAlert();
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->text(), QStringLiteral("Please move Quillmark manually"));
        EXPECT_EQ(box->informativeText(),
                  QStringLiteral("Drag Quillmark from the disk image into your Applications folder, then open it from there."));
        EXPECT_EQ(buttonTexts(box), (QStringList{QStringLiteral("OK"), QStringLiteral("Open Applications Folder")}));
        answer(QStringLiteral("OK"));
        EXPECT_TRUE(f.openedUrls.isEmpty());
    }
}

TEST(MoveToApplications, TheManualMoveAlertOpensTheApplicationsFolder)
{
    MoveFixture f;
    QDir(f.bundle).removeRecursively();
    auto move = f.make();
    move->moveToApplications();
    answer(QStringLiteral("Open Applications Folder"));
    EXPECT_EQ(f.openedUrls, QList<QUrl>{QUrl::fromLocalFile(f.applications)});
}

} // namespace
