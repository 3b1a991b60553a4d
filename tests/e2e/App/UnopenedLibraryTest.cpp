// The running application over a snippet library file it cannot open: the main window says so
// with the file's path; "Start with an Empty Library…" keeps the damaged bytes under a new name
// and opens a library in which a snippet is made and expands; a file the user may not read is
// reported the same way and nothing is renamed; so is a full disk, as a full disk.

#include "AppSession.h"

#include "support/FileBytes.h"
#include "support/FileModeChecks.h"
#include "support/SmallFileSystem.h"
#include "support/TargetWindow.h"
#include "support/TestEnvironment.h"
#include "support/TestStore.h"
#include "support/XSession.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSet>
#include <QSysInfo>

#include <gtest/gtest.h>

using namespace quillmark::e2e;
using quillmark::test::readFileBytes;
using quillmark::test::writeFileBytes;

namespace {

const QByteArray damagedBytes = QByteArray("\x8f random bytes where the library was \x00\x01\xfe", 42).repeated(500);

// The library's files (its journals, anything set aside), with what they hold; the lock of the
// running app apart.
std::map<QString, QByteArray> libraryFiles()
{
    std::map<QString, QByteArray> contents;
    const QDir folder = QFileInfo(libraryPath()).absoluteDir();
    for (const QString& name : folder.entryList({QStringLiteral("Quillmark*")}, QDir::Files))
        if (!name.endsWith(QStringLiteral(".lock")))
            contents[name] = readFileBytes(folder.filePath(name));
    return contents;
}

// Walks the keyboard focus through the window, copying what each stop lets the user select, until
// `wanted` has been copied; returns everything copied on the way (empty when `wanted` never was).
QSet<QString> copyAlongTheFocusChain(const QString& wanted)
{
    QSet<QString> copied;
    for (int stop = 0; stop < 40; ++stop) {
        if (!pressKeys({QStringLiteral("Tab"), QStringLiteral("ctrl+a"), QStringLiteral("ctrl+c")}))
            return {};
        const QString text = QString::fromUtf8(clipboard());
        copied << text;
        if (text == wanted)
            return copied;
    }
    return {};
}

TEST(UnopenedLibrary, ADamagedFileIsToldWithItsPathAndAnEmptyLibraryTakesItsPlace)
{
    writeFileBytes(libraryPath(), damagedBytes);
    TargetWindow target;
    ASSERT_TRUE(target.start());
    RunningApp app;
    ASSERT_TRUE(app.start());
    const QString window = libraryWindow(app);
    ASSERT_FALSE(window.isEmpty()) << "the library window did not open";

    const QSet<QString> copied = copyAlongTheFocusChain(libraryPath());
    snapshot(QStringLiteral("e2e-library-unopened"));
    ASSERT_TRUE(copied.contains(libraryPath())) << "the path was not shown for copying";
    EXPECT_TRUE(copied.contains(QStringLiteral("The library file is damaged or is not a snippet library, so Quillmark cannot read it.")));
    EXPECT_EQ(readFileBytes(libraryPath()), damagedBytes);

    // From the path: "Show in Folder", then "Start with an Empty Library…"; then the confirmation.
    ASSERT_TRUE(pressKeys({QStringLiteral("Tab"), QStringLiteral("Tab"), QStringLiteral("space")}));
    QString confirmation;
    ASSERT_TRUE(eventually([&] { return !(confirmation = app.windowTitled(QStringLiteral("Start with an empty library?"))).isEmpty(); }))
        << "no confirmation was asked for";
    ASSERT_TRUE(focusWindow(confirmation));
    // "Cancel" has the focus (a destructive button is never the default); the other one is a Tab away.
    ASSERT_TRUE(pressKeys({QStringLiteral("Tab"), QStringLiteral("space")}));

    // The damaged bytes are kept under a dated name beside a new library.
    QString keptAs;
    ASSERT_TRUE(eventually([&] {
        const QStringList aside = QFileInfo(libraryPath()).absoluteDir().entryList({QStringLiteral("Quillmark-set-aside-*.sqlite")});
        if (aside.size() == 1)
            keptAs = QFileInfo(libraryPath()).absoluteDir().filePath(aside.front());
        return !keptAs.isEmpty();
    })) << "nothing was set aside";
    EXPECT_EQ(readFileBytes(keptAs), damagedBytes);
    ASSERT_TRUE(eventually([&] { return readFileBytes(libraryPath()).startsWith("SQLite format 3"); })) << "no new library was made";
    snapshot(QStringLiteral("e2e-library-started-empty"));

    // A snippet made in it now, with the toolbar's "+" at the window's top right, under the menu
    // bar: walk down to it until the New Snippet sheet opens.
    ASSERT_TRUE(focusWindow(window));
    const QRect area = app.geometry(window);
    QString sheet;
    for (int dy = 10; dy <= 90 && sheet.isEmpty(); dy += 6) {
        ASSERT_TRUE(clickAt(QPoint(area.right() - 17, area.top() + dy)));
        eventually([&] { return !(sheet = app.windowTitled(QStringLiteral("New Snippet"))).isEmpty(); }, 400);
    }
    ASSERT_FALSE(sheet.isEmpty()) << "the New Snippet sheet did not open";
    ASSERT_TRUE(fillNewSnippetSheet(app, sheet, QStringLiteral("Fresh"), QStringLiteral(";fr"))) << "Create did not close the sheet";
    // The library's first snippet brings the sync offer; Escape is "Maybe Later".
    QString offer;
    ASSERT_TRUE(eventually([&] { return !(offer = app.windowTitled(QStringLiteral("First snippet saved!"))).isEmpty(); }))
        << "the sync offer did not open after the first snippet";
    ASSERT_TRUE(focusWindow(offer));
    ASSERT_TRUE(pressKeys({QStringLiteral("Escape")}));
    ASSERT_TRUE(eventually([&] { return app.windowTitled(QStringLiteral("First snippet saved!")).isEmpty(); }));

    QString editor;
    ASSERT_TRUE(eventually([&] { return !(editor = app.windowTitled(QStringLiteral("Fresh"))).isEmpty(); }))
        << "the new snippet's editor did not open";
    ASSERT_TRUE(focusWindow(editor));
    const QRect editorArea = app.geometry(editor);
    ASSERT_TRUE(clickAt(QPoint(editorArea.right() - 160, editorArea.bottom() - 90)));
    ASSERT_TRUE(typeText(QStringLiteral("from a fresh start")));
    ASSERT_TRUE(pressKeys({QStringLiteral("ctrl+s")}));

    EXPECT_TRUE(target.typeUntil(QStringLiteral("x ;fr"), QStringLiteral("x from a fresh start"))) << target.text().toStdString();
    EXPECT_EQ(readFileBytes(keptAs), damagedBytes) << "the old file is never written to";
}

TEST(UnopenedLibrary, AFileTheUserMayNotReadIsToldAndNothingIsRenamed)
{
    {
        quillmark::test::TestStore store(libraryPath());
        store.snippet(QStringLiteral("Signature"), QStringLiteral(";sig"), QStringLiteral("Best regards"));
        store.persistence->save();
    }
    ASSERT_TRUE(QFile::setPermissions(libraryPath(), QFileDevice::Permissions()));
    const auto before = libraryFiles();

    RunningApp app;
    // Run as a user: root's right to read any file is not the user's.
    ASSERT_TRUE(app.start({}, &quillmark::test::enforceFileModesInChild));
    const QString window = libraryWindow(app);
    ASSERT_FALSE(window.isEmpty()) << "the library window did not open";

    const QSet<QString> copied = copyAlongTheFocusChain(libraryPath());
    snapshot(QStringLiteral("e2e-library-unreadable"));
    ASSERT_TRUE(copied.contains(libraryPath())) << "the path was not shown for copying";
    EXPECT_TRUE(copied.contains(QStringLiteral("Quillmark is not allowed to read and write the library file or its folder.")));

    app.stop();
    EXPECT_EQ(QFileInfo(libraryPath()).permissions() & (QFileDevice::ReadOwner | QFileDevice::WriteOwner), 0);
    EXPECT_EQ(libraryFiles(), before) << "nothing was renamed, added or written";
}

// The disk filled up while Quillmark was away, and the run before ended without removing its lock,
// as a crash or a power cut leaves it: the window says the disk is full, not that another
// Quillmark holds the file, and nothing is written.
TEST(UnopenedLibrary, AFullDiskIsToldAsAFullDisk)
{
    quillmark::test::SmallFileSystem disk(QFileInfo(libraryPath()).absolutePath(), 1024 * 1024);
    ASSERT_TRUE(disk.isMounted()) << "no small disk could be mounted (it takes root): " << disk.error().toStdString();
    {
        quillmark::test::TestStore store(libraryPath());
        store.snippet(QStringLiteral("Signature"), QStringLiteral(";sig"), QStringLiteral("Best regards"));
        store.persistence->save();
    }
    QProcess ended;
    ended.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QStringLiteral("echo $$")});
    ASSERT_TRUE(ended.waitForFinished());
    writeFileBytes(libraryPath() + QStringLiteral(".lock"),
                   ended.readAllStandardOutput().trimmed() + "\nquillmark\n" + QSysInfo::machineHostName().toUtf8() + "\n");
    ASSERT_TRUE(disk.fill());
    const auto before = libraryFiles();

    RunningApp app;
    ASSERT_TRUE(app.start());
    const QString window = libraryWindow(app);
    ASSERT_FALSE(window.isEmpty()) << "the library window did not open";
    const QSet<QString> copied = copyAlongTheFocusChain(libraryPath());
    snapshot(QStringLiteral("e2e-library-full-disk"));
    ASSERT_TRUE(copied.contains(libraryPath())) << "the path was not shown for copying";
    EXPECT_TRUE(copied.contains(QStringLiteral("The disk that holds the library file is full, so Quillmark cannot open it. Make "
                                               "room on the disk, then start Quillmark again.")))
        << QStringList(copied.values()).join(QLatin1Char('\n')).toStdString();

    app.stop();
    EXPECT_EQ(libraryFiles(), before) << "nothing was renamed, added or written";
}

} // namespace
