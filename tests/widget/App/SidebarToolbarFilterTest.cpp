#include "App/SidebarToolbarFilter.h"

#include <QAction>
#include <QApplication>
#include <QToolBar>

#include <gtest/gtest.h>

using namespace quillmark;

namespace {

class SidebarToolbarFilterTest : public ::testing::Test {
protected:
    SidebarToolbarFilterTest() { qApp->installEventFilter(&filter); }
    ~SidebarToolbarFilterTest() override { qApp->removeEventFilter(&filter); }
    SidebarToolbarFilter filter;
};

TEST_F(SidebarToolbarFilterTest, RemovesSidebarActionsOfAnyToolbarAfterTheyWereAdded)
{
    struct Case {
        const char* objectName;
        bool removed;
    };
    const std::vector<Case> cases = {
        {"toggleSidebar", true},  {"SIDEBAR", true},   {"com.example.SideBar.toggle", true},
        {"sidebar", true},        {"search", false},   {"side-bar", false},
        {"", false},              {"inspector", false},
    };
    for (const Case& c : cases) {
        QToolBar toolbar;
        QAction* keep = toolbar.addAction(QStringLiteral("Other"));
        QAction* action = new QAction(QStringLiteral("Item"), &toolbar);
        action->setObjectName(QString::fromLatin1(c.objectName));
        toolbar.addAction(action);
        // The toolbar finishes adding before anything is taken away.
        EXPECT_TRUE(toolbar.actions().contains(action)) << c.objectName;
        QCoreApplication::processEvents();
        EXPECT_EQ(!toolbar.actions().contains(action), c.removed) << c.objectName;
        EXPECT_TRUE(toolbar.actions().contains(keep)) << c.objectName;
    }
}

TEST_F(SidebarToolbarFilterTest, CatchesAnActionNamedRightAfterItWasAdded)
{
    QToolBar toolbar;
    QAction* action = toolbar.addAction(QStringLiteral("Toggle"));
    action->setObjectName(QStringLiteral("toggleSidebar"));
    QCoreApplication::processEvents();
    EXPECT_FALSE(toolbar.actions().contains(action));
}

TEST_F(SidebarToolbarFilterTest, ToleratesActionsAndToolbarsThatAreGoneOrMoved)
{
    auto toolbar = std::make_unique<QToolBar>();
    QAction* gone = toolbar->addAction(QStringLiteral("A"));
    gone->setObjectName(QStringLiteral("sidebarA"));
    delete gone;
    QAction* removed = toolbar->addAction(QStringLiteral("B"));
    removed->setObjectName(QStringLiteral("sidebarB"));
    toolbar->removeAction(removed);
    auto other = std::make_unique<QToolBar>();
    QAction* orphaned = other->addAction(QStringLiteral("C"));
    orphaned->setObjectName(QStringLiteral("sidebarC"));
    other.reset();
    QCoreApplication::processEvents();
    EXPECT_TRUE(toolbar->actions().isEmpty());
}

} // namespace
