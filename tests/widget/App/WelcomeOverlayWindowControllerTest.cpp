// The first-run callout on virtual time: once, 1.2 s after the launch step, marked as shown, gone
// after 14 s or at "Got it"; where it goes on the screen; that it never takes the focus; and its
// pictures in the default and a dark palette.

#include "App/AppKeys.h"
#include "App/WelcomeCalloutView.h"
#include "App/WelcomeOverlayWindowController.h"
#include "Foundation/Preferences.h"
#include "Foundation/Scheduler.h"
#include "Foundation/UserDefaults.h"
#include "support/Pixels.h"
#include "support/RecordingMirror.h"
#include "support/ScopedPalette.h"
#include "support/TestEnvironment.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

using namespace quillmark;
using namespace quillmark::test;
using namespace std::chrono_literals;
using Controller = WelcomeOverlayWindowController;

namespace {

const Controller::ScreenArea kLaptop{QRect(0, 0, 1920, 1080), QRect(0, 27, 1920, 1053)};

struct CalloutFixture {
    UserDefaults defaults{QDir(testHome()).filePath(QStringLiteral("prefs.json"))};
    RecordingMirror mirror;
    Preferences preferences{defaults, mirror};
    VirtualScheduler scheduler;
    bool trayAvailable = true;
    std::optional<Controller::ScreenArea> screen = kLaptop;
    bool compositing = true;
    QRect trayIcon;
    std::unique_ptr<Controller> controller;

    CalloutFixture()
    {
        controller = std::make_unique<Controller>(
            Controller::Dependencies{
                .preferences = preferences,
                .scheduler = scheduler,
                .isSystemTrayAvailable = [this] { return trayAvailable; },
                .mainScreen = [this] { return screen; },
                .isCompositing = [this] { return compositing; },
                .trayIconGeometry = [this] { return trayIcon; },
            },
            AppKeys::hasShownWelcome.key);
    }

    std::optional<bool> stored() const { return defaults.boolValue(AppKeys::hasShownWelcome.key); }
    WelcomeCalloutView* callout() const { return qobject_cast<WelcomeCalloutView*>(controller->window()); }
};

TEST(WelcomeCallout, ShownOnceAfterTheLaunchStepAndClosedAfterFourteenSeconds)
{
    CalloutFixture f;
    f.controller->showIfNeeded();
    f.scheduler.advance(1199ms);
    EXPECT_EQ(f.controller->window(), nullptr);
    EXPECT_FALSE(f.stored().has_value()) << "nothing is stored while it waits";
    f.scheduler.advance(1ms);
    ASSERT_NE(f.callout(), nullptr);
    EXPECT_TRUE(f.callout()->isVisible());
    EXPECT_EQ(f.stored(), true);

    f.scheduler.advance(Controller::autoCloseDelay - 1ms);
    EXPECT_NE(f.controller->window(), nullptr);
    QPointer<QWidget> shown = f.controller->window();
    f.scheduler.advance(1ms);
    EXPECT_EQ(f.controller->window(), nullptr);
    QApplication::processEvents();
    EXPECT_TRUE(shown.isNull()) << "the window is closed and gone";

    // The next launch: a controller over the same preferences schedules nothing.
    CalloutFixture next;
    next.controller->showIfNeeded();
    EXPECT_EQ(next.scheduler.pendingCount(), 0u);
}

TEST(WelcomeCallout, WhenItIsNotShown)
{
    struct Case {
        const char* name;
        bool shownBefore;
        bool tray;
        std::optional<Controller::ScreenArea> screen;
        bool marked;
    };
    const Case cases[] = {
        {"shown before", true, true, kLaptop, true},
        {"no system tray to point at", false, false, kLaptop, false},
        {"no screen when the time comes", false, true, std::nullopt, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CalloutFixture f;
        f.defaults.remove(AppKeys::hasShownWelcome.key);
        if (c.shownBefore)
            f.preferences.write(AppKeys::hasShownWelcome, true);
        f.trayAvailable = c.tray;
        f.screen = c.screen;
        f.controller->showIfNeeded();
        f.scheduler.advance(20s);
        EXPECT_EQ(f.controller->window(), nullptr);
        EXPECT_EQ(f.stored().value_or(false), c.marked);
    }
}

TEST(WelcomeCallout, GotItClosesAtOnceAndTheLaterCloseDoesNothing)
{
    CalloutFixture f;
    f.controller->showIfNeeded();
    f.scheduler.advance(Controller::showDelay);
    ASSERT_NE(f.callout(), nullptr);
    QPointer<QWidget> shown = f.controller->window();
    QTest::mouseClick(f.callout()->gotItButton(), Qt::LeftButton);
    EXPECT_EQ(f.controller->window(), nullptr);
    QApplication::processEvents();
    EXPECT_TRUE(shown.isNull());
    f.scheduler.advance(Controller::autoCloseDelay);
    EXPECT_EQ(f.controller->window(), nullptr);
}

TEST(WelcomeCallout, SitsUnderThePanelsAtTheTopRightOfTheScreen)
{
    struct Case {
        const char* name;
        Controller::ScreenArea screen;
        QPoint origin;
    };
    const Case cases[] = {
        {"a top panel 27 high", kLaptop, {1920 - 260 - 16, 27 + 4}},
        {"no top panel, a bottom one", {QRect(0, 0, 1280, 800), QRect(0, 0, 1280, 760)}, {1280 - 276, 4}},
        {"a second screen to the right", {QRect(1920, 0, 2560, 1440), QRect(1920, 32, 2560, 1408)}, {1920 + 2560 - 276, 36}},
        {"a screen above the first", {QRect(0, -1080, 1920, 1080), QRect(0, -1080, 1920, 1080)}, {1920 - 276, -1076}},
        {"a panel on the left only", {QRect(0, 0, 1920, 1080), QRect(48, 0, 1872, 1080)}, {1920 - 276, 4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Controller::panelOrigin(c.screen), c.origin);
    }

    CalloutFixture f;
    f.controller->show();
    QWidget* window = f.controller->window();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->geometry().topLeft(), cases[0].origin);
    EXPECT_EQ(window->width(), Controller::panelSize.width());
    EXPECT_GE(window->height(), Controller::panelSize.height());
    // The arrow's middle is 26 from the right edge, at the top.
    const QRectF arrow = f.callout()->arrowRect();
    EXPECT_DOUBLE_EQ(arrow.center().x(), window->width() - Controller::arrowRightInset);
    EXPECT_DOUBLE_EQ(arrow.top(), 0.5);
    EXPECT_EQ(arrow.size(), QSizeF(16, 10));
}

// A tray that tells where our icon is gets the arrow under the icon's middle, wherever along the
// top panel the icon sits; the screen's corner is only a guess for trays that do not tell.
TEST(WelcomeCallout, TheArrowPointsAtTheTrayIconWhereTheTraySaysItIs)
{
    struct Case {
        const char* name;
        QRect icon;
        Controller::Placement expected;
    };
    const int usualLeft = 1920 - 260 - 16;
    const Case cases[] = {
        {"the tray does not tell", QRect(), {{usualLeft, 31}, 26}},
        // Its middle 30 left of where the corner guess points.
        {"an icon 30 left of the guess", QRect(1920 - 16 - 26 - 30 - 10, 2, 22, 22), {{usualLeft - 30, 2 + 22 + 4}, 26}},
        {"an icon in the middle of the panel", QRect(950, 0, 24, 27), {{961 + 26 - 260, 31}, 26}},
        {"an icon in the very corner", QRect(1896, 0, 24, 27), {{1920 - 260, 31}, 1920 - 1907}},
        {"an icon at the far left", QRect(0, 0, 24, 27), {{0, 31}, 260 - 11}},
        {"a tray at the bottom of the screen", QRect(1700, 1053, 24, 27), {{usualLeft, 31}, 26}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Controller::Placement expected = c.expected;
        expected.arrowRightInset = std::clamp(expected.arrowRightInset, 18.0, 242.0);
        const Controller::Placement placed = Controller::placement(kLaptop, c.icon);
        EXPECT_EQ(placed, expected) << placed.origin.x() << "," << placed.origin.y() << " arrow " << placed.arrowRightInset;
    }

    CalloutFixture f;
    f.trayIcon = cases[1].icon;
    f.controller->show();
    QWidget* window = f.controller->window();
    ASSERT_NE(window, nullptr);
    const QRectF arrow = f.callout()->arrowRect();
    EXPECT_NEAR(window->geometry().left() + arrow.center().x(), f.trayIcon.center().x(), 1) << "the arrow is under the icon";
    EXPECT_EQ(window->geometry().top(), f.trayIcon.bottom() + 1 + Controller::topGap);
}

// The flags ask for it; that the focus really stays where it was shows on a real X server.
TEST(WelcomeCallout, FloatsAsAWindowThatTakesNoFocusAndIsCutToShapeWithoutCompositing)
{
    for (const bool compositing : {true, false}) {
        SCOPED_TRACE(compositing ? "composited" : "not composited");
        CalloutFixture f;
        f.compositing = compositing;
        f.controller->show();
        QWidget* window = f.controller->window();
        ASSERT_NE(window, nullptr);
        const Qt::WindowFlags flags = window->windowFlags();
        EXPECT_TRUE(flags.testFlag(Qt::WindowDoesNotAcceptFocus));
        EXPECT_TRUE(flags.testFlag(Qt::WindowStaysOnTopHint));
        EXPECT_TRUE(flags.testFlag(Qt::FramelessWindowHint));
        EXPECT_TRUE(window->testAttribute(Qt::WA_ShowWithoutActivating));
        EXPECT_TRUE(window->testAttribute(Qt::WA_TranslucentBackground));

        const QRegion mask = window->mask();
        EXPECT_EQ(mask.isEmpty(), compositing);
        if (!compositing) {
            const QPoint arrowTip = f.callout()->arrowRect().center().toPoint() + QPoint(0, 3);
            EXPECT_TRUE(mask.contains(arrowTip));
            EXPECT_TRUE(mask.contains(f.callout()->card()->geometry().center()));
            EXPECT_FALSE(mask.contains(QPoint(2, 2))) << "beside the arrow";
            EXPECT_FALSE(mask.contains(f.callout()->card()->geometry().topLeft())) << "outside the rounded corner";
        }
    }
}

TEST(WelcomeCallout, TextsAreNeverCut)
{
    CalloutFixture f;
    f.controller->show();
    WelcomeCalloutView* callout = f.callout();
    ASSERT_NE(callout, nullptr);
    EXPECT_TRUE(callout->findChild<QLabel*>(QStringLiteral("welcomeTitle")));
    for (const char* name : {"welcomeTitle", "welcomeHowTo", "welcomeCrowdedHint"}) {
        auto* label = callout->findChild<QLabel*>(QLatin1String(name));
        ASSERT_NE(label, nullptr) << name;
        EXPECT_GE(label->height(), label->heightForWidth(label->width())) << name;
        EXPECT_LE(label->geometry().right(), callout->card()->width()) << name;
    }
    EXPECT_LE(callout->card()->geometry().bottom(), callout->height()) << "the card fits the window";
    EXPECT_EQ(callout->findChild<QLabel*>(QStringLiteral("welcomeCrowdedHint"))->textFormat(), Qt::MarkdownText)
        << "the names of the two helpers are bold";
}

// The hint in the faintest tone and "Got it" on the accent read on the card, in every palette.
TEST(WelcomeCallout, TheHintAndGotItReadOnTheCardInEveryPalette)
{
    for (const auto& [paletteName, given] : ScopedPalette::accentTestPalettes()) {
        SCOPED_TRACE(paletteName);
        ScopedPalette palette(given);
        CalloutFixture f;
        f.controller->show();
        WelcomeCalloutView* callout = f.callout();
        ASSERT_NE(callout, nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(callout));
        const QImage hint = picture(callout->findChild<QLabel*>(QStringLiteral("welcomeCrowdedHint")));
        EXPECT_GE(textContrast(hint, hint.rect()), 4.5) << "ink " << textInk(hint, hint.rect()).name().toStdString();
        QPushButton* gotIt = callout->gotItButton();
        const QImage button = picture(gotIt);
        const QRect label = centredLabelArea(button, gotIt, gotIt->text());
        EXPECT_GE(labelContrast(button, label), 4.5) << "ink " << labelInk(button, label).name().toStdString();
    }
}

TEST(WelcomeCallout, UpwardArrowIsATrianglePointingUp)
{
    const QPainterPath path = UpwardArrow::path(QRectF(0, 0, 16, 10));
    EXPECT_TRUE(path.contains(QPointF(8, 1)));
    EXPECT_TRUE(path.contains(QPointF(2, 9.5)));
    EXPECT_TRUE(path.contains(QPointF(14, 9.5)));
    EXPECT_FALSE(path.contains(QPointF(2, 1)));
    EXPECT_FALSE(path.contains(QPointF(14, 1)));
    EXPECT_EQ(path.boundingRect(), QRectF(0, 0, 16, 10));
}

TEST(WelcomeCallout, Pictures)
{
    for (const bool dark : {false, true}) {
        std::unique_ptr<ScopedPalette> palette;
        if (dark)
            palette = std::make_unique<ScopedPalette>(ScopedPalette::dark());
        CalloutFixture f;
        f.controller->show();
        WelcomeCalloutView* callout = f.callout();
        ASSERT_NE(callout, nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(callout));
        // On the desktop's background, as it is seen: the window itself is transparent.
        QImage picture(callout->size() + QSize(40, 40), QImage::Format_ARGB32_Premultiplied);
        picture.fill(dark ? QColor(0x30, 0x38, 0x48) : QColor(0xB8, 0xC8, 0xD8));
        QPainter painter(&picture);
        callout->render(&painter, QPoint(20, 20), QRegion(), QWidget::DrawChildren);
        painter.end();
        const QString name = dark ? QStringLiteral("welcome-callout-dark.png") : QStringLiteral("welcome-callout.png");
        EXPECT_TRUE(picture.save(QDir(artifactsDir()).filePath(name)));
    }
}

} // namespace
