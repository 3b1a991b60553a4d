// also at twice the scale
#include "Widgets/Prompter.h"
#include "support/alerts/EveryAlert.h"
#include "support/FocusChecks.h"
#include "support/LayoutChecks.h"
#include "support/Pixels.h"
#include "support/QStringPrinter.h"
#include "support/ScopedFont.h"
#include "support/ScopedPalette.h"
#include "support/TestEnvironment.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFontMetricsF>
#include <QImage>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace quillmark::test {
namespace {

using Role = Prompter::Role;

// A window with one alert over it; every button's action records its text.
struct AlertOverWindow {
    std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
    QStringList answers;
    QPointer<QMessageBox> box;

    explicit AlertOverWindow(const std::vector<std::pair<QString, Role>>& buttons)
    {
        window->resize(960, 620);
        window->move(40, 30);
        window->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        Prompter::Alert alert{.title = QStringLiteral("Question"), .message = QStringLiteral("Details"), .buttons = {}};
        for (const auto& [text, role] : buttons)
            alert.buttons.push_back({text, role, [this, text = text] { answers << text; }});
        box = Prompter::show(window.get(), alert);
        EXPECT_TRUE(waitUntil([&] { return box && box->isVisible(); }));
    }

    // Presses a key where the keyboard focus of the box is, as the user's keyboard would.
    void press(Qt::Key key)
    {
        QWidget* target = box->focusWidget() ? box->focusWidget() : box.data();
        QTest::keyClick(target, key);
        EXPECT_TRUE(waitUntil([&] { return !box; })) << "the box closes after an answer";
    }
};

struct KeyCase {
    const char* name;
    std::vector<std::pair<QString, Role>> buttons;
    QString onReturn;
    QString onSpace;
    QString onEscape;
};

class PrompterKeys : public ::testing::TestWithParam<KeyCase> {};

TEST_P(PrompterKeys, ReturnAndSpaceNeverPressADestructiveButtonAndEscapeCancels)
{
    const KeyCase& c = GetParam();
    for (const auto& [key, expected] : {std::pair{Qt::Key_Return, c.onReturn}, {Qt::Key_Enter, c.onReturn},
                                        {Qt::Key_Space, c.onSpace}, {Qt::Key_Escape, c.onEscape}}) {
        SCOPED_TRACE(QTest::toString(key));
        AlertOverWindow alert(c.buttons);
        ASSERT_TRUE(alert.box);
        for (QAbstractButton* button : alert.box->buttons()) {
            if (alert.box->buttonRole(button) == QMessageBox::DestructiveRole) {
                EXPECT_NE(button, alert.box->defaultButton()) << "a destructive button is never the default";
                EXPECT_FALSE(button->hasFocus()) << "nor where the keyboard focus starts";
            }
        }
        alert.press(key);
        EXPECT_EQ(alert.answers, QStringList{expected});
    }
}

INSTANTIATE_TEST_SUITE_P(
    Alerts, PrompterKeys,
    ::testing::Values(
        KeyCase{"DeleteConfirmation", {{"Delete", Role::Destructive}, {"Cancel", Role::Cancel}}, "Cancel", "Cancel", "Cancel"},
        KeyCase{"CancelListedFirst", {{"Cancel", Role::Cancel}, {"Delete Category and Snippets", Role::Destructive}}, "Cancel",
                "Cancel", "Cancel"},
        KeyCase{"UnsavedChanges",
                {{"Save", Role::Normal}, {"Discard Changes", Role::Destructive}, {"Cancel", Role::Cancel}},
                "Save", "Save", "Cancel"},
        KeyCase{"DestructiveBeforeTheOrdinaryChoice",
                {{"Discard Changes", Role::Destructive}, {"Save", Role::Normal}, {"Cancel", Role::Cancel}},
                "Save", "Save", "Cancel"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Prompter, TheAlertComesDownFromTheTopOfItsWindowAndLeavesTheContentBelowInView)
{
    AlertOverWindow alert({{"Save", Role::Normal}, {"Cancel", Role::Cancel}});
    ASSERT_TRUE(alert.box);
    const QRect window = alert.window->geometry();
    const QRect box = alert.box->frameGeometry();
    EXPECT_EQ(box.top(), window.top());
    EXPECT_LE(std::abs(box.center().x() - window.center().x()), 1);
    EXPECT_LT(box.bottom(), window.top() + window.height() / 3) << "the lower two thirds of the window stay uncovered";
    alert.press(Qt::Key_Escape);
}

// The title bar that openbox, the window manager of the end-to-end tests, draws with its default
// theme: the title in the font its rc.xml names for it ("sans", 8 points, bold) at the tests' X
// server's 100 dots per inch, two pixels blank on either side of it, in a label as wide as the
// window less 104 pixels (the border, the icon on the left, iconify and close on the right). The
// width a window needs for that, in the window's own pixels.
int openboxTitleBarWidth(const QString& shownTitle, qreal devicePixelRatio)
{
    QImage server(1, 1, QImage::Format_RGB32);
    server.setDotsPerMeterX(qRound(100 / 0.0254));
    server.setDotsPerMeterY(qRound(100 / 0.0254));
    QFont font(QStringLiteral("sans"));
    font.setPointSizeF(8);
    font.setBold(true);
    const qreal title = QFontMetricsF(font, &server).horizontalAdvance(shownTitle);
    return int(std::ceil((title + 4 + 104) / devicePixelRatio));
}

// The alert once it has settled: shown, active, and laid out again, as a box is each time
// something in it changes (on a desktop, as soon as it is activated).
bool settled(const QPointer<QMessageBox>& box)
{
    if (!waitUntil([&] { return box && box->isVisible(); }))
        return false;
    box->activateWindow();
    if (!QTest::qWaitForWindowActive(box))
        return false;
    QCoreApplication::postEvent(box, new QEvent(QEvent::LayoutRequest));
    QApplication::processEvents();
    return box;
}

// Every alert the application puts up, at the desktop's font and at one half as large again,
// light and dark: openbox's title bar shows the whole title with the application's name after it,
// the texts and buttons show whole, and a destructive button's red reads on its face.
TEST(Prompter, EveryAlertShowsItsTitleTextsAndButtonsWhole)
{
    for (const double fontScale : {1.0, 1.5}) {
        for (const bool dark : {false, true}) {
            ScopedPalette palette(dark ? ScopedPalette::darker() : QApplication::palette());
            ScopedFont font(ScopedFont::scaled(fontScale));
            for (const AlertOpener& opener : everyAlert()) {
                SCOPED_TRACE(opener.name);
                SCOPED_TRACE(fontScale);
                SCOPED_TRACE(dark ? "dark" : "light");
                QWidget window;
                window.resize(960, 620);
                window.show();
                ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
                QPointer<QMessageBox> box = opener.open(&window);
                ASSERT_TRUE(settled(box));
                const QString shown = titleBarText(box->windowTitle());
                EXPECT_TRUE(shown.endsWith(QStringLiteral(" \u2014 Quillmark"))) << shown.toStdString();
                EXPECT_GE(box->width(), openboxTitleBarWidth(shown, box->devicePixelRatioF()))
                    << "openbox cuts \"" << shown.toStdString() << "\"";
                const QStringList faults = layoutFaults(box);
                EXPECT_TRUE(faults.isEmpty()) << faults.join(QLatin1Char('\n')).toStdString();
                const QStringList unfocused = focusFaults(box);
                EXPECT_TRUE(unfocused.isEmpty()) << unfocused.join(QLatin1Char('\n')).toStdString();
                // The red of a destructive choice reads on the button's face.
                for (QAbstractButton* button : box->buttons()) {
                    if (box->buttonRole(button) != QMessageBox::DestructiveRole)
                        continue;
                    const QImage image = picture(button);
                    const QRect label = centredLabelArea(image, button, button->text());
                    const QColor ink = labelInk(image, label);
                    EXPECT_GE(labelContrast(image, label), 4.5) << "ink " << ink.name().toStdString();
                    EXPECT_GT(ink.red(), ink.blue()) << "still red";
                }
                box->grab().save(QStringLiteral("%1/alert-%2%3%4.png")
                                     .arg(artifactsDir(), QLatin1String(opener.name), fontScale > 1 ? QStringLiteral("-larger-font") : QString(),
                                          dark ? QStringLiteral("-dark") : QString()));
                box->reject();
                ASSERT_TRUE(waitUntil([&] { return !box; }));
            }
        }
    }
}

} // namespace
} // namespace quillmark::test
