#include "Expansion/Panels/AIGeneratingPanel.h"

#include "Platform/fake/FakeFocusedElementFrame.h"
#include "support/EngineHarness.h"
#include "support/ScopedPalette.h"
#include "support/TestEnvironment.h"

#include <QApplication>
#include <QLineEdit>
#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>

using namespace quillmark;
using quillmark::test::waitUntil;

namespace {

// Lets the queued show and hide run.
void settle()
{
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

struct PanelFixture : ::testing::Test {
    test::EngineHarness harness;
    FakeFocusedElementFrame frames;

    PanelFixture() { AIGeneratingPanel::install(*harness.engine, frames); }
    ~PanelFixture() override
    {
        AIGeneratingPanel::hide();
        settle();
    }
};

} // namespace

TEST(AIGeneratingPanelPlacement, UnderTheFocusedElementKeptOnItsScreenElseInTheCorner)
{
    const QRect screen(0, 0, 1920, 1080);
    const QRect area(0, 32, 1920, 1000); // a panel bar above
    const QRect second(1920, 0, 1280, 1024);
    struct Case {
        const char* name;
        std::optional<QRect> element;
        std::optional<QRect> screen;
        std::optional<QRect> area;
        std::optional<QPoint> origin;
    };
    const std::vector<Case> cases{
        {"left edges aligned, 8 below the element", QRect(100, 200, 400, 30), screen, area, QPoint(100, 238)},
        {"within 260 of the right edge", QRect(1800, 200, 100, 30), screen, area, QPoint(1660, 238)},
        {"near the bottom edge", QRect(100, 1040, 400, 30), screen, area, QPoint(100, 1036)},
        {"at least 8 from the left edge", QRect(2, 200, 400, 30), screen, area, QPoint(8, 238)},
        {"on the screen that holds the element", QRect(3100, 900, 90, 100), second, second, QPoint(2940, 980)},
        {"no element: the usable area's bottom-right corner", std::nullopt, screen, area, QPoint(1652, 976)},
        {"an element but no screen", QRect(700, 200, 50, 20), std::nullopt, std::nullopt, QPoint(540, 228)},
        {"nothing known", std::nullopt, std::nullopt, std::nullopt, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AIGeneratingPanel::placement(c.element, c.screen, c.area), c.origin) << c.name;
}

TEST_F(PanelFixture, ShowAndHideRunLaterInTheOrderAsked)
{
    AIGeneratingPanel::show();
    EXPECT_EQ(AIGeneratingPanel::current(), nullptr) << "show only queues its work";
    settle();
    QPointer<AIGeneratingPanel> first = AIGeneratingPanel::current();
    ASSERT_TRUE(first);
    EXPECT_TRUE(first->isVisible());

    // A second show replaces the panel; a hide queued before a show still ends with one shown.
    AIGeneratingPanel::show();
    settle();
    EXPECT_FALSE(first) << "at most one panel at a time";
    AIGeneratingPanel::hide();
    AIGeneratingPanel::show();
    settle();
    ASSERT_TRUE(AIGeneratingPanel::current());
    AIGeneratingPanel::hide();
    settle();
    EXPECT_EQ(AIGeneratingPanel::current(), nullptr);
}

TEST_F(PanelFixture, ItIsPlacedUnderTheFocusedElementAndTakesNeitherFocusNorClicks)
{
    QLineEdit target;
    target.show();
    target.activateWindow();
    ASSERT_TRUE(waitUntil([&] { return target.hasFocus(); }, 5000));

    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    frames.rect = QRect(screen.x() + 100, screen.y() + 120, 300, 24);
    AIGeneratingPanel::indicator().show();
    settle();
    AIGeneratingPanel* panel = AIGeneratingPanel::current();
    ASSERT_TRUE(panel);
    EXPECT_EQ(frames.queries, 1);
    EXPECT_EQ(panel->pos(), QPoint(screen.x() + 100, screen.y() + 152));
    EXPECT_EQ(panel->size(), QSize(AIGeneratingPanel::kWidth, AIGeneratingPanel::kHeight));
    EXPECT_TRUE(target.hasFocus()) << "the target keeps the keyboard";
    EXPECT_FALSE(panel->isActiveWindow());
    const Qt::WindowFlags flags = panel->windowFlags();
    EXPECT_TRUE(flags.testFlag(Qt::WindowDoesNotAcceptFocus));
    EXPECT_TRUE(flags.testFlag(Qt::WindowTransparentForInput)) << "clicks go to what lies beneath";
    EXPECT_TRUE(panel->testAttribute(Qt::WA_ShowWithoutActivating));

    AIGeneratingPanel::indicator().hide();
    settle();
    EXPECT_EQ(AIGeneratingPanel::current(), nullptr);
}

TEST_F(PanelFixture, TheDotsCountOneTwoThreeWhileShown)
{
    AIGeneratingPanel::show();
    settle();
    AIGeneratingPanel* panel = AIGeneratingPanel::current();
    ASSERT_TRUE(panel);
    EXPECT_EQ(panel->text(), QStringLiteral("Quillmark is generating."));
    EXPECT_TRUE(panel->isAnimating());
    for (const char* text : {"Quillmark is generating..", "Quillmark is generating...", "Quillmark is generating."}) {
        ASSERT_TRUE(waitUntil([&] { return panel->text() == QLatin1String(text); }, 5000)) << text;
    }
}

TEST_F(PanelFixture, Screenshots)
{
    for (const bool dark : {false, true}) {
        std::optional<test::ScopedPalette> palette;
        if (dark)
            palette.emplace(test::ScopedPalette::dark());
        AIGeneratingPanel::show();
        settle();
        AIGeneratingPanel* panel = AIGeneratingPanel::current();
        ASSERT_TRUE(panel);
        waitUntil([&] { return panel->dotCount() == 3; }, 5000);
        const QString path = test::artifactsDir() + (dark ? QStringLiteral("/ai-generating-dark.png")
                                                          : QStringLiteral("/ai-generating.png"));
        EXPECT_TRUE(panel->grab().save(path)) << path.toStdString();
        AIGeneratingPanel::hide();
        settle();
    }
}
