#include "Platform/linux/X11PostingKeyboard.h"

#include "Foundation/Logging.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/XInput.h>
#include <X11/extensions/XInput2.h>
#include <X11/extensions/XTest.h>

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

QUILLMARK_LOGGING_CATEGORY(lcPostingKeyboard, "quillmark.postingkeyboard")

namespace quillmark {

namespace {

const std::string kNamePrefix = "quillmark-keys-";

struct Device {
    int id = -1;
    int use = 0;
    std::string name;
};

std::vector<Device> devices(Display* display)
{
    std::vector<Device> list;
    int count = 0;
    XIDeviceInfo* info = XIQueryDevice(display, XIAllDevices, &count);
    for (int i = 0; i < count; ++i)
        list.push_back({info[i].deviceid, info[i].use, info[i].name ? info[i].name : ""});
    XIFreeDeviceInfo(info);
    return list;
}

int find(const std::vector<Device>& list, const std::string& name, int use)
{
    for (const Device& device : list) {
        if (device.use == use && device.name == name)
            return device.id;
    }
    return -1;
}

void removeMaster(Display* display, int master, int corePointer, int coreKeyboard)
{
    XIRemoveMasterInfo remove{};
    remove.type = XIRemoveMaster;
    remove.deviceid = master;
    remove.return_mode = XIAttachToMaster;
    remove.return_pointer = corePointer;
    remove.return_keyboard = coreKeyboard;
    XIChangeHierarchy(display, reinterpret_cast<XIAnyHierarchyChangeInfo*>(&remove), 1);
}

// A master outlives the client that made it: one left by a program that was killed is removed,
// one of a program that still runs is not.
void removeLeftOvers(Display* display, const std::vector<Device>& list, int corePointer, int coreKeyboard)
{
    const std::string suffix = " keyboard";
    for (const Device& device : list) {
        if (device.use != XIMasterKeyboard || device.name.rfind(kNamePrefix, 0) != 0)
            continue;
        if (device.name.size() <= kNamePrefix.size() + suffix.size())
            continue;
        const std::string pidText =
            device.name.substr(kNamePrefix.size(), device.name.size() - kNamePrefix.size() - suffix.size());
        char* end = nullptr;
        const long pid = std::strtol(pidText.c_str(), &end, 10);
        if (pid <= 0 || *end != '\0')
            continue;
        if (::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH)
            continue;
        qCDebug(lcPostingKeyboard) << "removing the keyboard a killed program left:" << device.name.c_str();
        removeMaster(display, device.id, corePointer, coreKeyboard);
    }
}

} // namespace

X11PostingKeyboard::X11PostingKeyboard()
{
    m_display = XOpenDisplay(nullptr);
    if (!m_display)
        return;
    int opcode = 0, event = 0, error = 0;
    int major = 2, minor = 2;
    int xtestEvent = 0, xtestError = 0, xtestMajor = 0, xtestMinor = 0;
    if (!XQueryExtension(m_display, "XInputExtension", &opcode, &event, &error)
        || XIQueryVersion(m_display, &major, &minor) != Success || major < 2 || (major == 2 && minor < 2)
        || !XTestQueryExtension(m_display, &xtestEvent, &xtestError, &xtestMajor, &xtestMinor)) {
        qCDebug(lcPostingKeyboard) << "no XInput 2.2 or XTest: our keys go through the core keyboard";
        return;
    }
    std::vector<Device> list = devices(m_display);
    m_coreKeyboard = find(list, "Virtual core keyboard", XIMasterKeyboard);
    const int corePointer = find(list, "Virtual core pointer", XIMasterPointer);
    if (m_coreKeyboard < 0 || corePointer < 0)
        return;
    removeLeftOvers(m_display, list, corePointer, m_coreKeyboard);

    const std::string name = kNamePrefix + std::to_string(::getpid());
    XIAddMasterInfo add{};
    add.type = XIAddMaster;
    add.name = const_cast<char*>(name.c_str());
    add.send_core = True;
    add.enable = True;
    XIChangeHierarchy(m_display, reinterpret_cast<XIAnyHierarchyChangeInfo*>(&add), 1);
    XSync(m_display, False);
    list = devices(m_display);
    m_master = find(list, name + " keyboard", XIMasterKeyboard);
    m_pointer = find(list, name + " pointer", XIMasterPointer);
    m_xtestKeyboard = find(list, name + " XTEST keyboard", XISlaveKeyboard);
    if (m_master < 0 || m_xtestKeyboard < 0) {
        qCDebug(lcPostingKeyboard) << "no keyboard of our own could be made";
        if (m_master >= 0)
            removeMaster(m_display, m_master, corePointer, m_coreKeyboard);
        m_master = m_xtestKeyboard = m_pointer = -1;
        XSync(m_display, False);
        return;
    }
    if (m_pointer >= 0) {
        // A master pointer comes with a sprite of its own. Ours never moves: parked in the
        // bottom-right corner with an empty cursor over the root window, it shows at most a pixel.
        const Window root = DefaultRootWindow(m_display);
        const int screen = DefaultScreen(m_display);
        XIWarpPointer(m_display, m_pointer, None, root, 0, 0, 0, 0, DisplayWidth(m_display, screen) - 1,
                      DisplayHeight(m_display, screen) - 1);
        static const char empty[1] = {0};
        const Pixmap pixmap = XCreateBitmapFromData(m_display, root, empty, 1, 1);
        XColor black{};
        const Cursor blank = XCreatePixmapCursor(m_display, pixmap, pixmap, &black, &black, 0, 0);
        XIDefineCursor(m_display, m_pointer, root, blank);
        XFreeCursor(m_display, blank);
        XFreePixmap(m_display, pixmap);
    }
    XSync(m_display, False);
    qCDebug(lcPostingKeyboard) << "our keys go through device" << m_xtestKeyboard << "of master" << m_master;
}

X11PostingKeyboard::~X11PostingKeyboard()
{
    if (!m_display)
        return;
    if (m_master >= 0) {
        const std::vector<Device> list = devices(m_display);
        removeMaster(m_display, m_master, find(list, "Virtual core pointer", XIMasterPointer), m_coreKeyboard);
        XSync(m_display, False);
    }
    XCloseDisplay(m_display);
}

bool X11PostingKeyboard::followCoreFocus(Display* display) const
{
    if (!isMade() || !display)
        return false;
    Window focus = None;
    if (XIGetFocus(display, m_coreKeyboard, &focus) != Success)
        return false;
    // Following the pointer, ours would type where our parked pointer is: it holds no focus then.
    const bool usable = focus != PointerRoot && focus != None;
    // The same focus again makes no focus events.
    XISetFocus(display, m_master, usable ? focus : None, CurrentTime);
    return usable;
}

void X11PostingKeyboard::dropStaleFocus(Display* display) const
{
    if (!isMade() || !display)
        return;
    // With the server held, no batch of ours can set the focus between the look and the change.
    XGrabServer(display);
    Window core = None, ours = None;
    if (XIGetFocus(display, m_coreKeyboard, &core) == Success && XIGetFocus(display, m_master, &ours) == Success
        && ours != None && ours != core)
        XISetFocus(display, m_master, None, CurrentTime);
    XUngrabServer(display);
    XFlush(display);
}

bool X11PostingKeyboard::followCoreKeyboard(Display* display, unsigned group) const
{
    if (!followCoreFocus(display))
        return false;
    XkbLockGroup(display, static_cast<unsigned>(m_master), group);
    return true;
}

void X11PostingKeyboard::setLockedState(Display* display, unsigned group, unsigned lockedModifiers) const
{
    if (!isMade() || !display)
        return;
    XkbLockGroup(display, static_cast<unsigned>(m_master), group);
    XkbLockModifiers(display, static_cast<unsigned>(m_master), 0xFF, lockedModifiers & 0xFF);
}

void X11PostingKeyboard::fakeKey(Display* display, unsigned keycode, bool press, unsigned long delayMs) const
{
    if (!isMade() || !display)
        return;
    // XTest needs only the device's id, not a device opened with XOpenDevice.
    XDevice device{static_cast<XID>(m_xtestKeyboard), 0, nullptr};
    XTestFakeDeviceKeyEvent(display, &device, keycode, press ? True : False, nullptr, 0, delayMs);
}

} // namespace quillmark
