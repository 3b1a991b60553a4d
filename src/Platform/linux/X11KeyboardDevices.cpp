#include "Platform/linux/X11KeyboardDevices.h"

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

} // namespace quillmark
