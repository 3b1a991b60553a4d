#include "AppSession.h"

#include "Store/SnippetEntity.h"
#include "Store/ViewContext.h"
#include "Widgets/TextStyle.h"
#include "support/TargetWindow.h"
#include "support/TestEnvironment.h"
#include "support/TestStore.h"
#include "support/Typist.h"
#include "support/XSession.h"

#include <QDateTime>
#include <QDir>
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>

#include <csignal>
#include <cstdlib>

#include <gtest/gtest.h>

#include <algorithm>

using namespace quillmark;
using namespace quillmark::e2e;

namespace {

struct Seed {
    const char* abbreviation;
    const char* body;
    bool trashed;
};

// Writes the snippets into the store the app will open, through the store library itself. They
// were made in the last hour: none lies in the future, and the trash keeps what it holds.
void seedStore(const std::vector<Seed>& seeds)
{
    quillmark::test::TestStore store(libraryPath(), QDateTime::currentDateTimeUtc().addSecs(-3600));
    for (const Seed& seed : seeds) {
        SnippetEntity* snippet = store.snippet(QString::fromUtf8(seed.abbreviation), QString::fromUtf8(seed.abbreviation),
                                               QString::fromUtf8(seed.body));
        if (seed.trashed)
            snippet->setTrashedAt(store.clock.now());
    }
    ASSERT_FALSE(store.context().save().has_value());
}

// Whether the picture holds a patch of pixels of about this colour (the status dot is 8 by 8).
bool showsColour(const QImage& image, const QColor& colour)
{
    int matches = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            if (std::abs(pixel.red() - colour.red()) < 24 && std::abs(pixel.green() - colour.green()) < 24
                && std::abs(pixel.blue() - colour.blue()) < 24)
                ++matches;
        }
    }
    return matches >= 12;
}

// The status colours as the program tones them for its palette, which is this one's too.
QColor orange()
{
    return TextStyle::orange(QGuiApplication::palette());
}

QColor green()
{
    return TextStyle::green(QGuiApplication::palette());
}

// Opens the tray popup by clicking the icon, and returns the popup's window.
QString openTrayPopup(RunningApp& app, int width = 280)
{
    QString icon;
    EXPECT_TRUE(eventually([&] { return !(icon = app.trayIconWindow()).isEmpty(); }, 30000)) << "no tray icon";
    if (icon.isEmpty())
        return {};
    QString popup;
    // A click that arrives before the icon is ready to take it is repeated. The click is sent to
    // the icon's window, which needs no XTest: the session without keyboard access has none.
    eventually([&] {
        runOn(app.display(), QStringLiteral("xdotool"), {QStringLiteral("click"), QStringLiteral("--window"), icon, QStringLiteral("1")});
        return eventually([&] { return !(popup = app.visibleWindowOfWidth(width)).isEmpty(); }, 3000);
    }, 30000);
    return popup;
}

TEST(QuillmarkApp, StartsInTheTrayAndExpandsASeededSnippet)
{
    ASSERT_TRUE(ensureTray()) << qPrintable(XSession::current()->error());
    seedStore({{";sig", "Best regards, Ada", false}, {";gone", "trashed text", true}, {";addr", "1 Main Street", false}});
    markWelcomeShown();

    RunningApp app;
    ASSERT_TRUE(app.start());
    QString icon;
    ASSERT_TRUE(eventually([&] { return !(icon = app.trayIconWindow()).isEmpty(); }, 30000)) << "the tray icon never appeared";

    // The user's clipboard; an expansion borrows it and gives it back.
    ASSERT_TRUE(run(QStringLiteral("xclip"), {QStringLiteral("-selection"), QStringLiteral("clipboard")}, 10000,
                    QByteArrayLiteral("keep me")).ok());
    TargetWindow target;
    ASSERT_TRUE(target.start());
    ASSERT_TRUE(typeText(QStringLiteral("Hi ;sig")));
    EXPECT_TRUE(target.waitForText(QStringLiteral("Hi Best regards, Ada"))) << target.text().toStdString();
    // Keys typed while an expansion runs are not watched: wait until it has given the clipboard back.
    EXPECT_TRUE(eventually([] { return clipboard() == QByteArrayLiteral("keep me"); }));

    // A snippet in the trash does not expand; the next live one does.
    ASSERT_TRUE(typeText(QStringLiteral(" ;gone ;addr")));
    EXPECT_TRUE(target.waitForText(QStringLiteral("Hi Best regards, Ada ;gone 1 Main Street"))) << target.text().toStdString();
    EXPECT_TRUE(eventually([] { return clipboard() == QByteArrayLiteral("keep me"); }));

    const QString popup = openTrayPopup(app);
    ASSERT_FALSE(popup.isEmpty()) << "clicking the tray icon showed no popup";
    const QRect area = app.geometry(popup);
    EXPECT_EQ(area.width(), 280);
    const QImage shot = QGuiApplication::primaryScreen()->grabWindow(0, area.x(), area.y(), area.width(), area.height()).toImage();
    EXPECT_TRUE(shot.save(QDir(quillmark::test::artifactsDir()).filePath(QStringLiteral("e2e-tray-popup-granted.png"))));
    // Access granted and expansion on: a green dot and no orange warning.
    EXPECT_TRUE(showsColour(shot, green()));
    EXPECT_FALSE(showsColour(shot, orange()));
    // The popup grabs the core keyboard, which the test's own keyboard (a master of its own) is
    // not part of; the core XTEST keyboard is.
    run(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("Escape")});
    EXPECT_TRUE(eventually([&] { return app.visibleWindowOfWidth(280).isEmpty(); }));

    // Starting the program again shows the running one's main window, once.
    EXPECT_TRUE(app.visibleWindowOfWidth(960).isEmpty());
    ASSERT_TRUE(app.startSecondInstance());
    QString window;
    ASSERT_TRUE(eventually([&] { return !(window = app.visibleWindowOfWidth(960)).isEmpty(); }))
        << "the main window did not open";
    EXPECT_EQ(app.geometry(window).size(), QSize(960, 620));
    EXPECT_EQ(app.windowName(window), QStringLiteral("Quillmark"));
    ASSERT_TRUE(pressKeys({QStringLiteral("ctrl+q")}));
    // Quitting with nothing unsaved ends the program at once.
    EXPECT_TRUE(eventually([&] { return !app.isRunning(); }));
}

TEST(QuillmarkApp, TrayPopupWarnsWithoutKeyboardAccess)
{
    XSession display(withoutKeyboardAccess());
    ASSERT_TRUE(display.start() && display.startTray()) << qPrintable(display.error());
    seedStore({{";sig", "Best regards, Ada", false}});
    markWelcomeShown();

    RunningApp app;
    ASSERT_TRUE(app.start(display.display()));
    const QString popup = openTrayPopup(app);
    ASSERT_FALSE(popup.isEmpty()) << "clicking the tray icon showed no popup";
    const QRect area = app.geometry(popup);
    const QImage shot = grabScreen(display.display(), area);
    ASSERT_FALSE(shot.isNull());
    EXPECT_TRUE(shot.save(QDir(quillmark::test::artifactsDir()).filePath(QStringLiteral("e2e-tray-popup-missing.png"))));
    EXPECT_TRUE(showsColour(shot, orange()));
    EXPECT_FALSE(showsColour(shot, green()));
    EXPECT_TRUE(app.isRunning());
}

TEST(QuillmarkApp, TheFirstLaunchPointsAtTheTrayWithoutTakingTheFocus)
{
    ASSERT_TRUE(ensureTray()) << qPrintable(XSession::current()->error());
    TargetWindow target;
    ASSERT_TRUE(target.start());

    RunningApp app;
    ASSERT_TRUE(app.start());
    QString callout;
    ASSERT_TRUE(eventually([&] { return !(callout = app.visibleWindowOfWidth(260)).isEmpty(); }, 30000))
        << "the welcome callout did not show";
    const QRect area = app.geometry(callout);
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    EXPECT_TRUE(screen.contains(area)) << "on the screen";
    EXPECT_LT(area.top(), screen.top() + 60) << "at the top, under the panels";
    // The tray says where the icon is: the callout hangs under it, its arrow as near the icon's
    // middle as the screen's edge allows (the arrow keeps 18 from the card's corner).
    QString icon;
    ASSERT_TRUE(eventually([&] { return !(icon = app.trayIconWindow()).isEmpty(); }, 30000)) << "no tray icon";
    const QRect iconArea = app.geometry(icon);
    EXPECT_EQ(area.top(), iconArea.bottom() + 1 + 4) << "4 under the icon";
    const int arrowMiddle = std::clamp(iconArea.center().x(), area.left() + 18, area.right() + 1 - 18);
    EXPECT_NEAR(arrowMiddle, iconArea.center().x(), 8) << "the arrow is under the icon";
    EXPECT_TRUE(area.right() + 1 - 26 == iconArea.center().x() || area.right() == screen.right())
        << "the arrow sits 26 from the right edge under the icon, unless the screen's edge is in the way";
    const QImage shot = QGuiApplication::primaryScreen()->grabWindow(0, area.x(), area.y(), area.width(), area.height()).toImage();
    EXPECT_TRUE(shot.save(QDir(quillmark::test::artifactsDir()).filePath(QStringLiteral("e2e-welcome-callout.png"))));

    // Typing goes on where it went: the callout took neither the focus nor the keyboard.
    const QString active = QString::fromLatin1(run(QStringLiteral("xdotool"), {QStringLiteral("getactivewindow")}).out.trimmed());
    EXPECT_EQ(active, target.windowId());
    ASSERT_TRUE(typeText(QStringLiteral("still here")));
    EXPECT_TRUE(target.waitForText(QStringLiteral("still here"))) << target.text().toStdString();

    // "Got it", in the card's lower left corner, closes it.
    const QPoint gotIt(area.left() + 40, area.bottom() - 44);
    run(QStringLiteral("xdotool"), {QStringLiteral("mousemove"), QStringLiteral("--sync"), QString::number(gotIt.x()),
                                    QString::number(gotIt.y()), QStringLiteral("click"), QStringLiteral("1")});
    EXPECT_TRUE(eventually([&] { return app.visibleWindowOfWidth(260).isEmpty(); }, 5000)) << "\"Got it\" did not close it";
}

// At a scale and a half the screen's size in the program's coordinates is rounded: the callout
// and the tray window, which go against the screen's right edge under the tray, keep their last
// pixel column on the screen. The callout goes once "Open Snippets" has opened the library.
TEST(QuillmarkApp, AtAScaleAndAHalfTheCalloutAndTheTrayWindowLieOnTheScreen)
{
    // 1024 pixels are 682.67 points: the rounded width ends half a pixel past the screen.
    XSession display({.screen = QStringLiteral("1024x640x24"), .exportDisplay = false});
    ASSERT_TRUE(display.start() && display.startTray()) << qPrintable(display.error());
    const QRect screen(0, 0, 1024, 640);
    RunningApp app;
    app.setEnvironmentValue(QStringLiteral("QT_SCALE_FACTOR"), QStringLiteral("1.5"));
    ASSERT_TRUE(app.start(display.display()));
    QString callout;
    ASSERT_TRUE(eventually([&] { return !(callout = app.visibleWindowOfWidth(390)).isEmpty(); }, 30000))
        << "the welcome callout did not show";
    EXPECT_TRUE(screen.contains(app.geometry(callout))) << "callout at " << app.geometry(callout).x() << "+"
                                                        << app.geometry(callout).width() << " on a screen " << screen.width() << " wide";

    const QString popup = openTrayPopup(app, 420);
    ASSERT_FALSE(popup.isEmpty()) << "clicking the tray icon showed no popup";
    EXPECT_TRUE(screen.contains(app.geometry(popup))) << "tray window at " << app.geometry(popup).x() << "+"
                                                      << app.geometry(popup).width() << " on a screen " << screen.width() << " wide";
    grabScreen(app.display(), screen)
        .save(QDir(quillmark::test::artifactsDir()).filePath(QStringLiteral("e2e-scale-1.5-callout-and-tray-window.png")));

    // "Open Snippets", the popup's first row: the library opens and the callout has done its work.
    const QRect area = app.geometry(popup);
    // The row lies 93 points down the popup, at its left.
    runOn(app.display(), QStringLiteral("xdotool"),
          {QStringLiteral("mousemove"), QStringLiteral("--sync"), QString::number(area.left() + 80 * 3 / 2),
           QString::number(area.top() + 93 * 3 / 2), QStringLiteral("click"), QStringLiteral("1")});
    EXPECT_TRUE(eventually([&] { return !app.windowTitled(QStringLiteral("Quillmark")).isEmpty(); }, 60000))
        << "the library did not open";
    EXPECT_TRUE(eventually([&] { return app.visibleWindowOfWidth(390).isEmpty(); }, 10000))
        << "the callout stays over the library window";
}

} // namespace

TEST(QuillmarkApp, KilledWhileHoldingTypedOnKeysItLeavesTheKeyboardWorking)
{
    ASSERT_TRUE(ensureTray()) << qPrintable(XSession::current()->error());
    // With a {cursor} the keys typed on are held until the caret has moved, about half a second.
    seedStore({{";cur", "Dear {cursor}friend", false}});
    RunningApp app;
    ASSERT_TRUE(app.start());
    ASSERT_TRUE(eventually([&] { return !app.trayIconWindow().isEmpty(); }, 30000)) << "the tray icon never appeared";
    TargetWindow target;
    ASSERT_TRUE(target.start());
    // Looking for the hold grabs the keyboard for a moment: a look at the very moment the program
    // holds it keeps it from being held (it then types on), and the attempt is made again.
    const bool held = eventually([&] {
        if (!target.text().isEmpty())
            pressKeys({QStringLiteral("ctrl+a"), QStringLiteral("BackSpace")});
        typeText(QStringLiteral(";cur"));
        return eventually([] { return Typist::shared().isHeldElsewhere(); }, 3000);
    }, 60000);
    ASSERT_TRUE(held) << "the keys were never held";
    ::kill(static_cast<pid_t>(app.pid()), SIGKILL);
    ASSERT_TRUE(eventually([&] { return !app.isRunning(); }));
    // The grab died with the program's X connection.
    EXPECT_FALSE(Typist::shared().isHeldElsewhere());
    ASSERT_TRUE(typeText(QStringLiteral(" after")));
    EXPECT_TRUE(eventually([&] { return target.text().endsWith(QStringLiteral(" after")); })) << target.text().toStdString();
}

namespace {

// The input devices of the session, by name, as `xinput list` shows them.
QStringList inputDevices()
{
    const CommandResult listed = run(QStringLiteral("xinput"), {QStringLiteral("list"), QStringLiteral("--name-only")});
    QStringList names = QString::fromUtf8(listed.out).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    names.sort();
    return names;
}

} // namespace

TEST(QuillmarkApp, AddsNoInputDeviceAndRemovesTheKeyboardAnEarlierVersionLeft)
{
    ASSERT_TRUE(ensureTray()) << qPrintable(XSession::current()->error());
    seedStore({{";sig", "Best regards, Ada", false}});
    markWelcomeShown();
    TargetWindow target;
    ASSERT_TRUE(target.start());
    // The test's own keyboard is made before the devices are counted.
    ASSERT_TRUE(typeText(QStringLiteral("x")));
    ASSERT_TRUE(target.waitForText(QStringLiteral("x")));
    const QStringList before = inputDevices();
    // An earlier version, killed, left the master keyboard it typed through; its pid is gone.
    QProcess gone;
    gone.start(QStringLiteral("true"), {});
    ASSERT_TRUE(gone.waitForStarted());
    const qint64 gonePid = gone.processId();
    ASSERT_TRUE(gone.waitForFinished());
    const QString leftover = QStringLiteral("quillmark-keys-%1").arg(gonePid);
    ASSERT_TRUE(run(QStringLiteral("xinput"), {QStringLiteral("create-master"), leftover}).ok());
    ASSERT_TRUE(inputDevices().contains(leftover + QStringLiteral(" keyboard")));

    RunningApp app;
    ASSERT_TRUE(app.start());
    ASSERT_TRUE(eventually([&] { return !app.trayIconWindow().isEmpty(); }, 30000)) << "the tray icon never appeared";
    EXPECT_TRUE(eventually([&] { return inputDevices() == before; })) << inputDevices().join(QLatin1String(", ")).toStdString();
    // Expanding adds none either.
    ASSERT_TRUE(typeText(QStringLiteral(" ;sig")));
    EXPECT_TRUE(target.waitForText(QStringLiteral("x Best regards, Ada"))) << target.text().toStdString();
    EXPECT_EQ(inputDevices(), before);
}
