#pragma once

#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

namespace quillmark::test {

// A view in an active window with a second field, so that the focus can leave the view as a
// click elsewhere would take it.
template <class View>
struct FocusHost {
    QWidget window;
    View* view = nullptr;
    QLineEdit* elsewhere = nullptr;

    FocusHost()
    {
        auto* layout = new QVBoxLayout(&window);
        view = new View(&window);
        elsewhere = new QLineEdit(&window);
        layout->addWidget(view);
        layout->addWidget(elsewhere);
        window.resize(640, 400);
        window.show();
        window.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
    }
};

} // namespace quillmark::test
