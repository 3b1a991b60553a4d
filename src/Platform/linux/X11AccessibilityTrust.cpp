#include "Platform/linux/X11AccessibilityTrust.h"

#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>
#include <X11/extensions/XTest.h>

namespace quillmark {

bool X11AccessibilityTrust::isProcessTrusted()
{
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return false;
    bool ok = false;
    int opcode = 0, event = 0, error = 0;
    if (XQueryExtension(display, "XInputExtension", &opcode, &event, &error)) {
        int major = 2, minor = 1;
        ok = XIQueryVersion(display, &major, &minor) == Success && (major > 2 || (major == 2 && minor >= 1));
    }
    int testEvent = 0, testError = 0, testMajor = 0, testMinor = 0;
    ok = ok && XTestQueryExtension(display, &testEvent, &testError, &testMajor, &testMinor);
    XCloseDisplay(display);
    return ok;
}

} // namespace quillmark
