// The key sender's own X connection against a real X server, while other clients' windows come and
// go and the keyboard mapping changes: what the server tells that connection is never left to pile
// up in its queue (it grew by every window anyone opened, for as long as the program ran), and the
// focused window's ping is answered all the same.

#include "Platform/linux/FocusedWindowPing.h"
#include "Platform/linux/PacedKeySender.h"
#include "support/TargetWindow.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/keysym.h>

#include <chrono>
#include <memory>
#include <vector>

using namespace quillmark;
using namespace quillmark::e2e;

namespace {

using namespace std::chrono_literals;

struct DisplayCloser {
    void operator()(Display* display) const { XCloseDisplay(display); }
};
using DisplayHandle = std::unique_ptr<Display, DisplayCloser>;

// Another client opens, shows, moves, hides and closes `windows` windows, as menus and tooltips
// do, and `mappings` times changes the keyboard mapping (which the server tells every client of)
// and back; it returns once the server has done all of it.
void otherClientsAtWork(int windows, int mappings = 0)
{
    const DisplayHandle other(XOpenDisplay(nullptr));
    ASSERT_TRUE(other);
    Display* d = other.get();
    for (int i = 0; i < windows; ++i) {
        const Window window = XCreateSimpleWindow(d, DefaultRootWindow(d), 10 + i, 10, 50, 20, 0, 0, 0);
        XMapWindow(d, window);
        XMoveWindow(d, window, 20 + i, 20);
        XUnmapWindow(d, window);
        XDestroyWindow(d, window);
    }
    int low = 0;
    int high = 0;
    XDisplayKeycodes(d, &low, &high);
    int perKeycode = 0;
    KeySym* before = XGetKeyboardMapping(d, static_cast<KeyCode>(high), 1, &perKeycode);
    ASSERT_TRUE(before);
    std::vector<KeySym> changed(static_cast<size_t>(perKeycode), NoSymbol);
    changed[0] = XK_F35;
    // An even number of changes: the mapping ends as it was.
    for (int i = 0; i < 2 * mappings; ++i)
        XChangeKeyboardMapping(d, high, perKeycode, i % 2 == 0 ? changed.data() : before, 1);
    XFree(before);
    XSync(d, False);
}

// Every event the server has sent this connection so far, read in and counted.
int queued(Display* display)
{
    XSync(display, False);
    return XEventsQueued(display, QueuedAlready);
}

} // namespace

TEST(KeySenderConnection, WindowsComingAndGoingAndMappingsChangingLeaveNothingQueued)
{
    TargetWindow target;
    ASSERT_TRUE(target.start());
    PacedKeySender sender;
    Display* display = nullptr;
    // Batches of a modifier pressed and let go, as the sender sends one for the user, each waited
    // for; the connection opens with the first.
    const auto batch = [&] {
        sender.send([&](Display* line) {
            display = line;
            const unsigned shift = XKeysymToKeycode(line, XK_Shift_L);
            return PacedBatch::atOnce({{shift, true}, {shift, false}});
        });
        sender.waitUntilSent();
    };
    batch();
    ASSERT_NE(display, nullptr);

    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        otherClientsAtWork(200, 10);
        batch();
        EXPECT_EQ(XEventsQueued(display, QueuedAlready), 0);
    }
}

TEST(KeySenderConnection, TheFocusedWindowsPingIsAnsweredAndNothingElseIsHeardOfBetweenPings)
{
    // GTK answers to the root window's substructure, which is what the ping listens to.
    TargetWindow target(TargetWindow::Kind::GtkTextView);
    ASSERT_TRUE(target.start());
    const DisplayHandle own(XOpenDisplay(nullptr));
    ASSERT_TRUE(own);
    FocusedWindowPing ping(own.get());
    ASSERT_TRUE(ping.find());

    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        EXPECT_TRUE(ping.roundTrip(20s));
        otherClientsAtWork(100);
        EXPECT_EQ(queued(own.get()), 0);
    }
}
