#include "Platform/linux/X11KeyboardDevices.h"

#include <X11/extensions/XInput.h>

#include <algorithm>
#include <string>

namespace quillmark {

int holdableKeyboardMaster(const XIDeviceInfo& device, const KeyboardMasters& grabbed, int coreXTestKeyboard)
{
    if (!device.enabled || device.deviceid == coreXTestKeyboard)
        return 0;
    if (device.use == XISlaveKeyboard)
        return device.attachment;
    return device.use == XIFloatingSlave ? grabbed.masterOf(device.deviceid) : 0;
}

int xtestKeyboardOf(const XIDeviceInfo* devices, int count, int master)
{
    std::string name;
    for (int i = 0; i < count; ++i) {
        if (devices[i].deviceid == master)
            name = devices[i].name;
    }
    const std::string suffix = " keyboard";
    if (name.size() <= suffix.size() || name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0)
        return -1;
    name.insert(name.size() - suffix.size(), " XTEST");
    int id = -1;
    for (int i = 0; i < count; ++i) {
        // A grab on a slave floats it until the grab ends: it is still its master's.
        const bool attached = devices[i].use == XISlaveKeyboard && devices[i].attachment == master;
        if ((attached || devices[i].use == XIFloatingSlave) && name == devices[i].name)
            id = devices[i].deviceid;
    }
    return id;
}

std::optional<KeyBits> keysDownOn(Display* display, int device)
{
    XDevice* opened = XOpenDevice(display, static_cast<XID>(device));
    if (!opened)
        return std::nullopt;
    std::optional<KeyBits> down;
    if (XDeviceState* state = XQueryDeviceState(display, opened)) {
        const XInputClass* item = state->data;
        for (int i = 0; i < state->num_classes; ++i) {
            if (item->c_class == KeyClass) {
                const auto* keys = reinterpret_cast<const XKeyState*>(item);
                down.emplace();
                std::transform(std::begin(keys->keys), std::end(keys->keys), down->begin(),
                               [](char bits) { return static_cast<unsigned char>(bits); });
                break;
            }
            item = reinterpret_cast<const XInputClass*>(reinterpret_cast<const char*>(item) + item->length);
        }
        XFreeDeviceState(state);
    }
    XCloseDevice(display, opened);
    return down;
}

} // namespace quillmark
