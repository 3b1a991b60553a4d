// The frontmost application as the window manager names it, followed on an X connection of the
// test's own: the active window, its class, and whether it is one of ours.

#include "Platform/linux/X11ActiveWindowWatcher.h"
#include "support/TargetWindow.h"

#include <QLabel>

#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <cstdlib>

using namespace quillmark;
using namespace quillmark::e2e;

namespace {

// A connection that hears of the root window's property changes and hands them to the watcher.
class WatchedRoot {
public:
    WatchedRoot() : m_xcb(xcb_connect(nullptr, nullptr))
    {
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(m_xcb)).data->root;
        const uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
        xcb_change_window_attributes(m_xcb, root, XCB_CW_EVENT_MASK, &mask);
        m_watcher = std::make_unique<X11ActiveWindowWatcher>(m_xcb, root);
    }
    ~WatchedRoot()
    {
        m_watcher.reset();
        xcb_disconnect(m_xcb);
    }
    WatchedRoot(const WatchedRoot&) = delete;
    WatchedRoot& operator=(const WatchedRoot&) = delete;

    // The application once the events that came meanwhile are handled.
    const ActiveApplication& application()
    {
        while (xcb_generic_event_t* event = xcb_poll_for_event(m_xcb)) {
            if ((event->response_type & 0x7F) == XCB_PROPERTY_NOTIFY)
                m_watcher->propertyChanged(reinterpret_cast<const xcb_property_notify_event_t*>(event)->atom);
            std::free(event);
        }
        return m_watcher->application();
    }

private:
    xcb_connection_t* m_xcb;
    std::unique_ptr<X11ActiveWindowWatcher> m_watcher;
};

} // namespace

TEST(X11ActiveWindowWatcher, FollowsTheActiveWindowItsClassAndWhetherItIsOurs)
{
    WatchedRoot root;
    TargetWindow qt;
    ASSERT_TRUE(qt.start());
    ASSERT_TRUE(eventually([&] { return root.application().window == qt.windowId().toULongLong(); }));
    EXPECT_TRUE(root.application().known);
    EXPECT_EQ(root.application().identifier, QStringLiteral("quillmark_e2e_target"));
    EXPECT_FALSE(root.application().isOwnProcess);

    TargetWindow gtk(TargetWindow::Kind::GtkEntry);
    ASSERT_TRUE(gtk.start());
    ASSERT_TRUE(eventually([&] { return root.application().window == gtk.windowId().toULongLong(); }));
    EXPECT_TRUE(root.application().identifier.has_value());
    EXPECT_NE(root.application().identifier, QStringLiteral("quillmark_e2e_target"));

    QLabel ours(QStringLiteral("a window of ours"));
    ours.show();
    ours.activateWindow();
    ASSERT_TRUE(eventually([&] { return root.application().window == ours.winId(); }));
    EXPECT_TRUE(root.application().isOwnProcess);

    ASSERT_TRUE(qt.activate());
    ASSERT_TRUE(eventually([&] { return root.application().window == qt.windowId().toULongLong(); }));
    EXPECT_FALSE(root.application().isOwnProcess);
}
