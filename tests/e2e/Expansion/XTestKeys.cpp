#include "XTestKeys.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

namespace quillmark::e2e {

bool fakeKeycode(unsigned int keycode)
{
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return false;
    XTestFakeKeyEvent(display, keycode, True, CurrentTime);
    XTestFakeKeyEvent(display, keycode, False, CurrentTime);
    XSync(display, False);
    XCloseDisplay(display);
    return true;
}

} // namespace quillmark::e2e
