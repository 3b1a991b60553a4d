// The focus ring follows the keyboard: it shows once Tab has moved the focus in a window, not when
// a window gives its first control the focus as it opens nor on a control that a click focused,
// and it keeps to its control when the control moves, outside it where there is room, inside it
// where there is none.

#include "Widgets/FocusRing.h"

#include "support/TestEnvironment.h"

#include <QApplication>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace quillmark;
using namespace quillmark::test;

namespace {

struct Window {
    QWidget window;
    QPushButton* first = new QPushButton(QStringLiteral("First"), &window);
    QPushButton* second = new QPushButton(QStringLiteral("Second"), &window);

    Window()
    {
        first->setGeometry(20, 20, 100, 30);
        second->setGeometry(20, 70, 100, 30);
        window.resize(300, 200);
        window.show();
        window.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
    }
    static void settle()
    {
        QApplication::processEvents();
        QApplication::processEvents();
    }
};

TEST(FocusRing, ShowsOnlyOnceTheKeyboardMovedTheFocus)
{
    Window w;
    w.first->setFocus(Qt::TabFocusReason); // as a window gives its first control the focus
    Window::settle();
    EXPECT_EQ(FocusRing::shown(), nullptr) << "nothing was typed yet";

    QTest::keyClick(w.first, Qt::Key_Tab);
    Window::settle();
    ASSERT_EQ(QApplication::focusWidget(), w.second);
    ASSERT_NE(FocusRing::shown(), nullptr);
    EXPECT_EQ(FocusRing::shown()->target(), w.second);
    EXPECT_EQ(FocusRing::shown()->geometry(),
              w.second->geometry().adjusted(-FocusRing::kReach, -FocusRing::kReach, FocusRing::kReach, FocusRing::kReach));

    // It keeps to its control.
    w.second->move(40, 110);
    Window::settle();
    ASSERT_NE(FocusRing::shown(), nullptr);
    EXPECT_TRUE(FocusRing::shown()->geometry().contains(w.second->geometry()));

    QTest::mouseClick(w.first, Qt::LeftButton);
    Window::settle();
    EXPECT_EQ(QApplication::focusWidget(), w.first);
    EXPECT_EQ(FocusRing::shown(), nullptr) << "a click shows where it is itself";

    QTest::keyClick(w.first, Qt::Key_Tab);
    Window::settle();
    ASSERT_NE(FocusRing::shown(), nullptr);
    w.second->hide();
    Window::settle();
    // The focus moves on, and the ring with it.
    ASSERT_NE(FocusRing::shown(), nullptr);
    EXPECT_EQ(FocusRing::shown()->target(), QApplication::focusWidget());
    EXPECT_NE(FocusRing::shown()->target(), w.second);
}

TEST(FocusRing, AControlThatFillsItsWindowHasItInside)
{
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* list = new QListWidget(&window);
    list->addItems({QStringLiteral("one"), QStringLiteral("two")});
    layout->addWidget(list);
    window.resize(200, 150);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    window.setAttribute(Qt::WA_KeyboardFocusChange);
    list->clearFocus();
    list->setFocus(Qt::TabFocusReason);
    Window::settle();
    ASSERT_NE(FocusRing::shown(), nullptr);
    EXPECT_EQ(FocusRing::shown()->parentWidget(), list);
    EXPECT_EQ(FocusRing::shown()->geometry(), list->rect());
}

} // namespace
