// The library window over a snippet library file that could not be opened: the message in place
// of the empty states, its two actions, the new library that the window follows, and the notes
// about files that were set aside.

#include "Foundation/NotificationCenter.h"
#include "Foundation/UserDefaults.h"
#include "Library/ContentView.h"
#include "Library/ContentViewModel.h"
#include "Library/SidebarView.h"
#include "Library/SnippetListView.h"
#include "Library/UnopenedLibraryText.h"
#include "Library/UnopenedLibraryView.h"
#include "Store/SnippetEntity.h"
#include "Widgets/EmptyStateView.h"
#include "Widgets/NoticeBanner.h"
#include "support/FileBytes.h"
#include "support/FileModeChecks.h"
#include "support/FocusChecks.h"
#include "support/LayoutChecks.h"
#include "support/Pixels.h"
#include "support/QStringPrinter.h"
#include "support/ScopedFont.h"
#include "support/ScopedPalette.h"
#include "support/SmallFileSystem.h"
#include "support/StoreFaults.h"
#include "support/TestEnvironment.h"
#include "support/TestStore.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLockFile>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <functional>
#include <memory>

#include <gtest/gtest.h>

using namespace quillmark;
using namespace quillmark::test;

namespace {

const QByteArray damagedBytes = QByteArray("random bytes in place of a library \x01\x02\xfe", 38).repeated(200);

QString libraryPath()
{
    return testHome() + QStringLiteral("/data/Quillmark/Quillmark.sqlite");
}

QStringList filesBeside(const QString& path)
{
    QStringList names = QFileInfo(path).absoluteDir().entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot);
    names.removeAll(QFileInfo(path).fileName() + QStringLiteral(".lock"));
    return names;
}

// The library's folder on a disk of its own that has no room left. With `leftLock`, the run before
// ended without removing its lock, as a crash or a power cut leaves it.
std::unique_ptr<SmallFileSystem> fullDiskUnder(const QString& path, bool leftLock)
{
    auto disk = std::make_unique<SmallFileSystem>(QFileInfo(path).absolutePath(), 1024 * 1024);
    if (!disk->isMounted()) {
        ADD_FAILURE() << "no small disk could be mounted (it takes root): " << disk->error().toStdString();
        return disk;
    }
    {
        TestStore store(path);
        store.snippet(QStringLiteral("Kept"), QStringLiteral(";kept"), QStringLiteral("kept text"));
        store.persistence->save();
    }
    if (leftLock)
        leaveLockOfAnEndedProcess(path);
    EXPECT_TRUE(disk->fill());
    return disk;
}

const QString kFullDisk = QStringLiteral(
    "The disk that holds the library file is full, so Quillmark cannot open it. Make room on the disk, then start Quillmark "
    "again.");

// The library window over the file that `prepare` left at libraryPath(), opened as a user would
// open it (the test's own rights to every file lifted while the store opens).
struct UnopenedWindow {
    std::unique_ptr<TestStore> store;
    NotificationCenter center;
    std::unique_ptr<QWidget> window;
    ContentView* view = nullptr;
    QList<QUrl> openedUrls;

    explicit UnopenedWindow(const std::function<void(const QString&)>& prepare, const QString& preferencesSetAside = {})
    {
        prepare(libraryPath());
        {
            const ScopedFileModeChecks asAUser;
            store = std::make_unique<TestStore>(libraryPath());
        }
        window = std::make_unique<QWidget>();
        window->setWindowTitle(QStringLiteral("Quillmark"));
        auto* layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        view = new ContentView(window.get(), {.persistence = *store->persistence,
                                              .notifications = center,
                                              .clock = store->clock,
                                              .preferences = *store->preferences,
                                              .scheduler = store->scheduler,
                                              .openUrl = [this](const QUrl& url) { openedUrls << url; },
                                              .preferencesSetAsidePath = preferencesSetAside});
        layout->addWidget(view);
        window->resize(960, 620);
        window->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }
    ~UnopenedWindow()
    {
        window.reset();
        store.reset();
    }

    UnopenedLibraryView* message() const { return view->unopenedLibrary(); }
    bool showsMessage() const { return view->currentDetailPage() == message() && message()->isVisible(); }
    EmptyStateView* listEmptyState() const { return view->snippetList()->emptyState(); }

    QMessageBox* confirmation()
    {
        QMessageBox* box = nullptr;
        waitUntil([&] { return (box = view->presentedAlert()) != nullptr; });
        return box;
    }
    static void click(QMessageBox* box, const QString& text)
    {
        ASSERT_NE(box, nullptr);
        for (QAbstractButton* button : box->buttons())
            if (button->text() == text) {
                QTest::mouseClick(button, Qt::LeftButton);
                return;
            }
        ADD_FAILURE() << "no button " << text.toStdString();
    }
    void screenshot(const QString& name)
    {
        QApplication::processEvents();
        window->grab().save(QDir(artifactsDir()).filePath(name + QStringLiteral(".png")));
    }
};

TEST(UnopenedLibrary, TheMessageTakesThePlaceOfTheEmptyStates)
{
    struct Case {
        const char* name;
        std::function<void(const QString&)> prepare;
        QString explanation;
    };
    std::unique_ptr<QLockFile> otherInstance;
    std::unique_ptr<SmallFileSystem> disk;
    const auto validStore = [](const QString& path) {
        TestStore store(path);
        store.snippet(QStringLiteral("Kept"), QStringLiteral(";kept"), QStringLiteral("kept text"));
        store.persistence->save();
    };
    const std::vector<Case> cases = {
        {"damaged", [](const QString& path) { writeFileBytes(path, damagedBytes); },
         QStringLiteral("The library file is damaged or is not a snippet library, so Quillmark cannot read it.")},
        {"mode 000",
         [&](const QString& path) {
             validStore(path);
             QFile::setPermissions(path, QFileDevice::Permissions());
         },
         QStringLiteral("Quillmark is not allowed to read and write the library file or its folder.")},
        {"in use",
         [&](const QString& path) {
             validStore(path);
             otherInstance = std::make_unique<QLockFile>(path + QStringLiteral(".lock"));
             ASSERT_TRUE(otherInstance->tryLock(0));
         },
         QStringLiteral("The library file is in use by another Quillmark, perhaps one running under another account or on "
                        "another computer.")},
        {"newer version",
         [&](const QString& path) {
             validStore(path);
             QFile file(path);
             ASSERT_TRUE(file.open(QIODevice::ReadWrite));
             // The header's user version, big-endian at offset 60.
             file.seek(60);
             file.write(QByteArray("\x00\x00\x00\x63", 4));
         },
         QStringLiteral("The library file was saved by a newer version of Quillmark, which this version cannot open.")},
        {"a folder in its place", [](const QString& path) { QDir().mkpath(path); },
         QStringLiteral("The library file could not be opened: Is a directory.")},
        {"full disk", [&](const QString& path) { disk = fullDiskUnder(path, false); }, kFullDisk},
        {"full disk with the lock of a run that ended", [&](const QString& path) { disk = fullDiskUnder(path, true); }, kFullDisk},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QDir(testHome() + QStringLiteral("/data")).removeRecursively();
        {
            UnopenedWindow w(c.prepare);
            ASSERT_TRUE(w.showsMessage());
            UnopenedLibraryView* message = w.message();
            EXPECT_EQ(message->titleLabel()->text(), QStringLiteral("Your Snippet Library Could Not Be Opened"));
            EXPECT_EQ(message->explanationLabel()->text(), c.explanation);
            EXPECT_EQ(message->pathLabel()->text(), libraryPath());
            EXPECT_TRUE(message->pathLabel()->textInteractionFlags().testFlag(Qt::TextSelectableByMouse));
            EXPECT_TRUE(message->pathLabel()->textInteractionFlags().testFlag(Qt::TextSelectableByKeyboard));
            EXPECT_TRUE(message->pathLabel()->focusPolicy() & Qt::TabFocus) << "the keyboard reaches it";
            EXPECT_EQ(message->untouchedLabel()->text(),
                      QStringLiteral("The file was left untouched. Until a library is open, new snippets and changes cannot be saved."));
            EXPECT_EQ(message->showInFolderButton()->text(), QStringLiteral("Show in Folder"));
            EXPECT_EQ(message->startButton()->text(), QStringLiteral("Start with an Empty Library…"));
            EXPECT_TRUE(message->showInFolderButton()->isVisible() && message->startButton()->isVisible());
            EXPECT_FALSE(message->errorLine()->isVisible());
            for (QLabel* label : {message->titleLabel(), message->explanationLabel(), message->pathLabel(), message->untouchedLabel()}) {
                EXPECT_TRUE(label->wordWrap());
                EXPECT_LE(label->width(), UnopenedLibraryView::textWidth);
                EXPECT_GE(label->height(), label->heightForWidth(label->width())) << "no line of it is cut off";
            }

            // Not "No Snippets" with its "Create Snippet": that reads as if the snippets were gone.
            ASSERT_TRUE(w.view->snippetList()->isShowingEmptyState());
            EXPECT_EQ(w.listEmptyState()->content().title, QStringLiteral("Library Not Open"));
            EXPECT_EQ(w.listEmptyState()->content().subtitle,
                      QStringLiteral("Your snippets are not shown because the library file could not be opened."));
            EXPECT_FALSE(w.listEmptyState()->button()->isVisible());
            if (QByteArray(c.name) == "damaged")
                w.screenshot(QStringLiteral("library-unopened"));
        }
        otherInstance.reset();
        disk.reset();
        QFile::setPermissions(libraryPath(), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }
    {
        const ScopedPalette dark(ScopedPalette::dark());
        QDir(testHome() + QStringLiteral("/data")).removeRecursively();
        UnopenedWindow w([](const QString& path) { writeFileBytes(path, damagedBytes); });
        w.screenshot(QStringLiteral("library-unopened-dark"));
    }
}

// At the window's default size with a font half as large again the column is short and narrow:
// the texts wrap, the buttons go under each other, and what does not fit scrolls into view.
TEST(UnopenedLibrary, TheMessageShowsWholeAtALargerFont)
{
    struct Look {
        const char* name;
        QFont font;
        QPalette palette;
    };
    // Half as large again as the tests' font, and as a desktop's usual 10 points.
    const Look looks[] = {{"default", ScopedFont::scaled(1.5), QApplication::palette()},
                          {"dark", ScopedFont::scaled(1.5), ScopedPalette::darker()},
                          {"15-points-dark", ScopedFont::sized(15), ScopedPalette::darker()}};
    for (const Look& look : looks) {
        SCOPED_TRACE(look.name);
        const ScopedFont font(look.font);
        const ScopedPalette scoped(look.palette);
        QDir(testHome() + QStringLiteral("/data")).removeRecursively();
        UnopenedWindow w([](const QString& path) { writeFileBytes(path, damagedBytes); });
        ASSERT_TRUE(w.showsMessage());
        QApplication::processEvents();
        const QStringList faults = layoutFaults(w.window.get());
        EXPECT_TRUE(faults.isEmpty()) << faults.join(QLatin1Char('\n')).toStdString();
        const QStringList unfocused = focusFaults(w.window.get());
        EXPECT_TRUE(unfocused.isEmpty()) << unfocused.join(QLatin1Char('\n')).toStdString();
        QPushButton* start = w.message()->startButton();
        EXPECT_GE(start->width(), start->sizeHint().width()) << "\"" << start->text().toStdString() << "\" shows whole";
        w.screenshot(QStringLiteral("library-unopened-larger-font-%1").arg(QLatin1String(look.name)));
    }
}

// Tab goes round the window from what can be copied to what can be pressed; the areas that
// scroll the message and the list's empty state are no stops of their own, where nothing would
// show the focus.
TEST(UnopenedLibrary, TabGoesThroughTheTextsAndTheButtonsAndNoWhereElse)
{
    UnopenedWindow w([](const QString& path) { writeFileBytes(path, damagedBytes); });
    w.window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w.window.get()));
    w.message()->explanationLabel()->setFocus(Qt::TabFocusReason);
    QStringList reached;
    for (int press = 0; press < 30; ++press) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        reached << QApplication::focusWidget()->objectName();
    }
    EXPECT_FALSE(reached.contains(QStringLiteral("unopenedScroll"))) << reached.join(u' ').toStdString();
    EXPECT_FALSE(reached.contains(QStringLiteral("emptyStateScroll"))) << reached.join(u' ').toStdString();
    EXPECT_EQ(reached.mid(0, 3), (QStringList{QStringLiteral("unopenedPath"), QStringLiteral("showInFolderButton"),
                                              QStringLiteral("startEmptyLibraryButton")}));
}

TEST(UnopenedLibrary, SettingsAndRecentlyDeletedStayReachableAndTheMessageComesBack)
{
    UnopenedWindow w([](const QString& path) { writeFileBytes(path, damagedBytes); });
    w.view->viewModel().toggleSettings();
    EXPECT_FALSE(w.showsMessage());
    w.view->viewModel().toggleSettings();
    EXPECT_TRUE(w.showsMessage());
    w.view->viewModel().showRecentlyDeleted();
    EXPECT_FALSE(w.showsMessage());
    w.view->viewModel().selectAllSnippets();
    EXPECT_TRUE(w.showsMessage());
}

// Nothing can be created in a library that is not open: "+" and "New Category" cannot be pressed
// and look it, until a library is open.
TEST(UnopenedLibrary, TheButtonsThatCreateAreDisabledUntilALibraryIsOpen)
{
    for (const bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        const ScopedPalette palette(dark ? ScopedPalette::dark() : QApplication::palette());
        QDir(testHome() + QStringLiteral("/data")).removeRecursively();
        UnopenedWindow w([](const QString& path) { writeFileBytes(path, damagedBytes); });
        QToolButton* newSnippet = w.view->newSnippetButton();
        QPushButton* newCategory = w.view->sidebar()->newCategoryButton();
        const QImage disabledLook = newCategory->grab().toImage();
        EXPECT_FALSE(newSnippet->isEnabled());
        EXPECT_FALSE(newCategory->isEnabled());
        QTest::mouseClick(newSnippet, Qt::LeftButton);
        QTest::mouseClick(newCategory, Qt::LeftButton);
        w.view->viewModel().showNewSnippet(); // nor from anywhere else
        w.view->viewModel().newCategory();
        QApplication::processEvents();
        EXPECT_FALSE(w.view->viewModel().showingNewSnippet());
        EXPECT_FALSE(w.view->viewModel().showingCategoryEditor());
        EXPECT_EQ(w.view->newSnippetSheet(), nullptr);
        EXPECT_EQ(w.view->categorySheet(), nullptr);
        w.screenshot(dark ? QStringLiteral("library-unopened-creation-disabled-dark") : QStringLiteral("library-unopened-creation-disabled"));

        QTest::mouseClick(w.message()->startButton(), Qt::LeftButton);
        UnopenedWindow::click(w.confirmation(), QStringLiteral("Start with an Empty Library"));
        ASSERT_TRUE(waitUntil([&] { return !w.showsMessage(); }));
        EXPECT_TRUE(newSnippet->isEnabled());
        EXPECT_TRUE(newCategory->isEnabled());
        EXPECT_NE(newCategory->grab().toImage(), disabledLook) << "a disabled button does not look like an enabled one";
        QSignalSpy asked(&w.view->viewModel(), &ContentViewModel::presentationChanged);
        QTest::mouseClick(newCategory, Qt::LeftButton);
        EXPECT_GE(asked.count(), 1) << "the sheet is asked for";
    }
}

TEST(UnopenedLibrary, ShowInFolderOpensTheFolderThatHoldsTheFile)
{
    UnopenedWindow w([](const QString& path) { writeFileBytes(path, damagedBytes); });
    QTest::mouseClick(w.message()->showInFolderButton(), Qt::LeftButton);
    EXPECT_EQ(w.openedUrls, QList<QUrl>{QUrl::fromLocalFile(QFileInfo(libraryPath()).absolutePath())});
    EXPECT_EQ(readFileBytes(libraryPath()), damagedBytes);
}

TEST(UnopenedLibrary, StartingEmptyAsksFirstThenSetsTheFileAsideAndTheWindowFollows)
{
    UnopenedWindow w([](const QString& path) { writeFileBytes(path, damagedBytes); });
    const QStringList before = filesBeside(libraryPath());

    QTest::mouseClick(w.message()->startButton(), Qt::LeftButton);
    QMessageBox* box = w.confirmation();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->text(), QStringLiteral("Start with an empty library?"));
    EXPECT_EQ(box->informativeText(),
              QStringLiteral("The library file is renamed with today’s date and time and stays in its folder; nothing is deleted. "
                             "A new, empty library takes its place. You can restore a backup into it from the Backup & Sync "
                             "settings."));
    QStringList buttons;
    for (QAbstractButton* button : box->buttons())
        buttons << button->text();
    EXPECT_TRUE(buttons.contains(QStringLiteral("Start with an Empty Library")) && buttons.contains(QStringLiteral("Cancel")));
    UnopenedWindow::click(box, QStringLiteral("Cancel"));
    QApplication::processEvents();
    EXPECT_TRUE(w.showsMessage());
    EXPECT_EQ(filesBeside(libraryPath()), before) << "Cancel renames nothing";

    QTest::mouseClick(w.message()->startButton(), Qt::LeftButton);
    UnopenedWindow::click(w.confirmation(), QStringLiteral("Start with an Empty Library"));
    ASSERT_TRUE(waitUntil([&] { return !w.showsMessage(); }));

    const QString keptAs = QFileInfo(libraryPath()).absolutePath() + QStringLiteral("/Quillmark-")
        + PersistenceController::setAsideTag(w.store->clock.now()) + QStringLiteral(".sqlite");
    EXPECT_EQ(readFileBytes(keptAs), damagedBytes);
    // The window follows: the empty states of an open library, and where the old file went.
    EXPECT_EQ(w.view->currentDetailPage()->objectName(), QStringLiteral("emptyDetail"));
    EXPECT_EQ(w.listEmptyState()->content().title, QStringLiteral("No Snippets"));
    ASSERT_EQ(w.view->notices().size(), 1);
    EXPECT_EQ(w.view->notices().front()->textLabel()->text(),
              QStringLiteral("You are using a new, empty library. The file that could not be opened was kept as “%1”.").arg(keptAs));
    w.screenshot(QStringLiteral("library-started-empty"));

    // A snippet made now is stored and listed.
    SnippetEntity* made = w.store->snippet(QStringLiteral("Greeting"), QStringLiteral(";hi"), QStringLiteral("Hello"));
    w.store->persistence->save();
    EXPECT_FALSE(made->hasChanges());
    ASSERT_TRUE(waitUntil([&] { return !w.view->snippetList()->isShowingEmptyState(); }));

    QTest::mouseClick(w.view->notices().front()->okButton(), Qt::LeftButton);
    EXPECT_TRUE(w.view->notices().isEmpty());
}

TEST(UnopenedLibrary, AFreshStartThatCannotStartSaysWhyAndRenamesNothing)
{
    struct Case {
        const char* name;
        std::function<void(const QString&)> prepare;
        QString error;
    };
    std::unique_ptr<QLockFile> otherInstance;
    std::unique_ptr<SmallFileSystem> disk;
    const std::vector<Case> cases = {
        {"in use",
         [&](const QString& path) {
             writeFileBytes(path, damagedBytes);
             otherInstance = std::make_unique<QLockFile>(path + QStringLiteral(".lock"));
             ASSERT_TRUE(otherInstance->tryLock(0));
         },
         QStringLiteral("No new library was started: the library file is still in use by another Quillmark. The file was "
                        "left where it is.")},
        {"full disk with the lock of a run that ended", [&](const QString& path) { disk = fullDiskUnder(path, true); },
         QStringLiteral("No new library was started: the disk that holds the library file is full. The file was left where "
                        "it is.")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QDir(testHome() + QStringLiteral("/data")).removeRecursively();
        {
            UnopenedWindow w(c.prepare);
            const QStringList before = filesBeside(libraryPath());
            const QByteArray bytes = readFileBytes(libraryPath());
            QTest::mouseClick(w.message()->startButton(), Qt::LeftButton);
            UnopenedWindow::click(w.confirmation(), QStringLiteral("Start with an Empty Library"));
            ASSERT_TRUE(waitUntil([&] { return w.message()->errorLine()->isVisible(); }));
            EXPECT_EQ(w.message()->errorLine()->text(), c.error);
            EXPECT_TRUE(w.message()->errorLine()->wordWrap());
            EXPECT_TRUE(w.showsMessage());
            EXPECT_EQ(filesBeside(libraryPath()), before);
            EXPECT_EQ(readFileBytes(libraryPath()), bytes);
        }
        otherInstance.reset();
        disk.reset();
    }
}

// The first and last rows of `area` of `image` that hold ink: pixels well apart from the area's
// background (its top left corner).
std::pair<int, int> inkRows(const QImage& image, const QRect& area)
{
    const QColor background = image.pixelColor(area.topLeft());
    int first = -1;
    int last = -1;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (colorDistance(image.pixelColor(x, y), background) > 80) {
                if (first < 0)
                    first = y;
                last = y;
                break;
            }
    return {first, last};
}

// The note about the new library: its symbol on the first line of its text, level with "OK",
// however tall the note, in every look.
TEST(UnopenedLibrary, TheNewLibraryNoteHasItsSymbolOnItsFirstLine)
{
    struct Look {
        const char* name;
        QPalette palette;
        double fontScale;
    };
    const Look looks[] = {{"default", QApplication::palette(), 1.0}, {"dark", ScopedPalette::dark(), 1.0},
                          {"larger-font", QApplication::palette(), 1.5}};
    for (const Look& look : looks) {
        SCOPED_TRACE(look.name);
        const ScopedPalette palette(look.palette);
        const ScopedFont font(ScopedFont::scaled(look.fontScale));
        QDir(testHome() + QStringLiteral("/data")).removeRecursively();
        UnopenedWindow w([](const QString& path) { writeFileBytes(path, damagedBytes); });
        QTest::mouseClick(w.message()->startButton(), Qt::LeftButton);
        UnopenedWindow::click(w.confirmation(), QStringLiteral("Start with an Empty Library"));
        ASSERT_TRUE(waitUntil([&] { return w.view->notices().size() == 1; }));
        QApplication::processEvents();
        NoticeBanner* note = w.view->notices().front();
        // With the pane behind it: the note's tint is see-through.
        const QImage image = picture(note);
        ASSERT_EQ(image.devicePixelRatio(), 1.0) << "measured in the window's own pixels";
        const QRect symbolArea(note->symbolLabel()->mapTo(note, QPoint(0, 0)), note->symbolLabel()->size());
        const QRect textArea(note->textLabel()->mapTo(note, QPoint(0, 0)), note->textLabel()->size());
        const QRect okArea = note->okButton()->geometry();
        const auto [symbolTop, symbolBottom] = inkRows(image, symbolArea);
        const auto [textTop, textBottom] = inkRows(image, textArea);
        ASSERT_GE(symbolTop, 0);
        ASSERT_GE(textTop, 0);
        const double symbolMiddle = (symbolTop + symbolBottom) / 2.0;
        // The first line's capitals, from their top down to the line's baseline.
        const double firstLineMiddle = textTop + note->textLabel()->fontMetrics().capHeight() / 2.0;
        EXPECT_NEAR(symbolMiddle, firstLineMiddle, 4) << "the symbol on the first line";
        EXPECT_NEAR(firstLineMiddle, okArea.center().y(), 4) << "the first line level with OK";
        w.screenshot(QStringLiteral("library-started-empty-note-%1").arg(QLatin1String(look.name)));
    }
}

TEST(UnopenedLibrary, APreferencesFileSetAsideIsMentionedUntilItIsRead)
{
    const QString preferences = testHome() + QStringLiteral("/config/preferences.json");
    writeFileBytes(preferences, QByteArray("{ not json"));
    UserDefaults defaults(preferences);
    const QString aside = defaults.corruptFileBackupPath();
    ASSERT_FALSE(aside.isEmpty());

    UnopenedWindow w([](const QString&) {}, aside);
    EXPECT_FALSE(w.showsMessage()) << "the library itself opened";
    ASSERT_EQ(w.view->notices().size(), 1);
    NoticeBanner* notice = w.view->notices().front();
    EXPECT_EQ(notice->textLabel()->text(),
              QStringLiteral("Your preferences file could not be read, so Quillmark started with its default settings. The "
                             "unreadable file was kept as “%1”.")
                  .arg(aside));
    EXPECT_TRUE(notice->textLabel()->wordWrap());
    EXPECT_TRUE(notice->isVisible());
    w.screenshot(QStringLiteral("library-preferences-set-aside"));
    QTest::mouseClick(notice->okButton(), Qt::LeftButton);
    EXPECT_TRUE(w.view->notices().isEmpty());
    EXPECT_TRUE(QFileInfo::exists(aside));
}

} // namespace
