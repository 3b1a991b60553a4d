#include "Platform/linux/X11LeftoverKeyboards.h"

#include "Foundation/Logging.h"

#include <QFile>
#include <QString>

#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>

#include <charconv>
#include <string_view>
#include <vector>

QUILLMARK_LOGGING_CATEGORY(lcLeftoverKeyboards, "quillmark.leftoverkeyboards")

namespace quillmark {

namespace {

constexpr std::string_view kNamePrefix = "quillmark-keys-";
constexpr std::string_view kKeyboardSuffix = " keyboard";

// The pid in a master keyboard's name of ours, or 0.
long pidInName(std::string_view name)
{
    if (!name.starts_with(kNamePrefix) || !name.ends_with(kKeyboardSuffix))
        return 0;
    const std::string_view digits = name.substr(kNamePrefix.size(), name.size() - kNamePrefix.size() - kKeyboardSuffix.size());
    long pid = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), pid);
    if (error != std::errc() || end != digits.data() + digits.size() || pid <= 0)
        return 0;
    return pid;
}

// Whether the process with that pid is a Quillmark still running (and so may type through the
// master); a pid since taken by another program does not count.
bool isRunningQuillmark(long pid)
{
    QFile comm(QStringLiteral("/proc/%1/comm").arg(pid));
    if (!comm.open(QIODevice::ReadOnly))
        return false;
    return comm.readAll().trimmed() == "quillmark";
}

} // namespace

void removeLeftoverKeyboards()
{
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return;
    int opcode = 0, event = 0, error = 0, major = 2, minor = 0;
    if (XQueryExtension(display, "XInputExtension", &opcode, &event, &error) && XIQueryVersion(display, &major, &minor) == Success
        && major >= 2) {
        int count = 0;
        XIDeviceInfo* info = XIQueryDevice(display, XIAllMasterDevices, &count);
        int corePointer = -1, coreKeyboard = -1;
        std::vector<int> leftovers;
        for (int i = 0; i < count; ++i) {
            const std::string_view name = info[i].name ? info[i].name : "";
            if (info[i].use == XIMasterPointer && name == "Virtual core pointer")
                corePointer = info[i].deviceid;
            if (info[i].use != XIMasterKeyboard)
                continue;
            if (name == "Virtual core keyboard")
                coreKeyboard = info[i].deviceid;
            else if (const long pid = pidInName(name); pid != 0 && !isRunningQuillmark(pid))
                leftovers.push_back(info[i].deviceid);
        }
        XIFreeDeviceInfo(info);
        for (const int master : leftovers) {
            if (corePointer < 0 || coreKeyboard < 0)
                break;
            qCDebug(lcLeftoverKeyboards) << "removing the master keyboard an earlier version left:" << master;
            XIRemoveMasterInfo remove{};
            remove.type = XIRemoveMaster;
            remove.deviceid = master;
            remove.return_mode = XIAttachToMaster;
            remove.return_pointer = corePointer;
            remove.return_keyboard = coreKeyboard;
            XIChangeHierarchy(display, reinterpret_cast<XIAnyHierarchyChangeInfo*>(&remove), 1);
        }
        XSync(display, False);
    }
    XCloseDisplay(display);
}

} // namespace quillmark
