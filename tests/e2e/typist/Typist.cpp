// A keyboard of its own for end-to-end tests. It makes a second master device with
// XIChangeHierarchy and types through that master's XTEST keyboard, a device apart from the core
// one, as a physical keyboard is (XTEST devices cannot be attached to another master). Our own synthetic presses go through the
// core XTEST keyboard, so a test sees the difference between what the user typed and what the
// program posted, as on a real desktop.
//
// It reads commands from standard input, one a line, runs them in order and answers each with
// "done" once the X server has processed it:
//   type PACE_MS TEXT       types TEXT (UTF-8), one key press and release per character, PACE_MS
//                           apart; characters the keymap lacks go through spare key codes
//   keys PACE_MS NAME...    presses keys named as in xdotool: "Return", "ctrl+a", "shift+Left"
//   down NAME / up NAME     presses or releases one key and leaves it so
//   sleep MS
//   rate DELAY_MS INTERVAL_MS   the autorepeat of this keyboard
//   through core / through own  types from now on through the core keyboard's XTEST device (the
//                           way keys of a keyboard attached to the core keyboard arrive, which a
//                           benchmark of the key path wants), or again through its own keyboard
// At start it prints "ready ID" with the XInput id of its keyboard, and "sent MICROSECONDS" (steady
// clock) for every key it presses.

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/XInput.h>
#include <X11/extensions/XInput2.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

Display* display = nullptr;
XDevice* device = nullptr;
int deviceId = -1;
int masterId = -1;
int coreId = -1;
bool throughCore = false;

void sleepMs(long ms)
{
    if (ms > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

int findDevice(const std::string& name, int use)
{
    int count = 0;
    XIDeviceInfo* info = XIQueryDevice(display, XIAllDevices, &count);
    int id = -1;
    for (int i = 0; i < count; ++i) {
        if (info[i].use == use && name == info[i].name)
            id = info[i].deviceid;
    }
    XIFreeDeviceInfo(info);
    return id;
}

int coreKeyboard()
{
    int count = 0;
    XIDeviceInfo* info = XIQueryDevice(display, XIAllMasterDevices, &count);
    int id = -1;
    for (int i = 0; i < count && id < 0; ++i) {
        if (info[i].use == XIMasterKeyboard && std::strcmp(info[i].name, "Virtual core keyboard") == 0)
            id = info[i].deviceid;
    }
    XIFreeDeviceInfo(info);
    return id;
}

bool makeKeyboard()
{
    const std::string master = "quillmark-typist-" + std::to_string(::getpid());
    XIAddMasterInfo add{};
    add.type = XIAddMaster;
    add.name = const_cast<char*>(master.c_str());
    add.send_core = True;
    add.enable = True;
    XIChangeHierarchy(display, reinterpret_cast<XIAnyHierarchyChangeInfo*>(&add), 1);
    XSync(display, False);
    deviceId = findDevice(master + " XTEST keyboard", XISlaveKeyboard);
    masterId = findDevice(master + " keyboard", XIMasterKeyboard);
    coreId = coreKeyboard();
    if (deviceId < 0 || masterId < 0 || coreId < 0)
        return false;
    device = XOpenDevice(display, static_cast<XID>(deviceId));
    return device != nullptr;
}

// A second master keyboard has a focus of its own; it follows the core keyboard's, which the
// window manager sets, so that keys go where a physical keyboard's would.
void followFocus()
{
    // Asked each time: a window that closed takes our focus with it, and the server may give
    // a new window the same id.
    Window core = None, ours = None;
    if (XIGetFocus(display, coreId, &core) == Success && XIGetFocus(display, masterId, &ours) == Success && core != ours)
        XISetFocus(display, masterId, core, CurrentTime);
}

void fake(unsigned keycode, bool press)
{
    if (throughCore) {
        XTestFakeKeyEvent(display, keycode, press ? True : False, CurrentTime);
    } else {
        if (press)
            followFocus();
        XTestFakeDeviceKeyEvent(display, device, keycode, press ? True : False, nullptr, 0, CurrentTime);
    }
    if (press) {
        // When the key left, on the steady clock, for tests that measure how long keys take.
        XFlush(display);
        const auto now = std::chrono::steady_clock::now().time_since_epoch();
        std::printf("sent %lld\n", static_cast<long long>(std::chrono::duration_cast<std::chrono::microseconds>(now).count()));
    }
}

// Where a keysym sits in the current keymap: the key and the level (0 plain, 1 Shift, 2 AltGr,
// 3 Shift+AltGr) of the current group.
struct Place {
    KeyCode code = 0;
    int level = 0;
};

class Keymap {
public:
    Keymap() { reload(); }
    ~Keymap()
    {
        if (m_desc)
            XkbFreeKeyboard(m_desc, XkbAllComponentsMask, True);
    }

    // Read from the server each time: this program reads no events, so Xlib's own copy of the
    // keymap would never follow a change.
    void reload()
    {
        if (m_desc)
            XkbFreeKeyboard(m_desc, XkbAllComponentsMask, True);
        m_desc = XkbGetMap(display, XkbAllClientInfoMask, XkbUseCoreKbd);
        XkbStateRec state{};
        XkbGetState(display, XkbUseCoreKbd, &state);
        m_group = state.group;
    }

    bool find(KeySym sym, Place& place) const
    {
        if (!m_desc)
            return false;
        for (int level = 0; level < 4; ++level) {
            for (int code = m_desc->min_key_code; code <= m_desc->max_key_code; ++code) {
                if (symAt(static_cast<KeyCode>(code), level) == sym) {
                    place = {static_cast<KeyCode>(code), level};
                    return true;
                }
            }
        }
        return false;
    }

    KeyCode code(KeySym sym) const
    {
        Place place;
        return find(sym, place) ? place.code : 0;
    }

    // Binds a key code that types nothing to a keysym the keymap lacks.
    KeyCode spare(KeySym sym)
    {
        if (!m_desc)
            return 0;
        for (int code = m_desc->max_key_code; code > m_desc->min_key_code; --code) {
            const auto c = static_cast<KeyCode>(code);
            if (XkbKeyNumGroups(m_desc, c) != 0)
                continue;
            KeySym both[2] = {sym, sym};
            XChangeKeyboardMapping(display, code, 2, both, 1);
            XSync(display, False);
            m_spares.push_back(c);
            reload();
            return c;
        }
        return 0;
    }

    // Gives the spare key codes back their empty mapping.
    void releaseSpares()
    {
        for (KeyCode code : m_spares) {
            KeySym none[2] = {NoSymbol, NoSymbol};
            XChangeKeyboardMapping(display, code, 2, none, 1);
        }
        m_spares.clear();
        XSync(display, False);
    }

private:
    KeySym symAt(KeyCode code, int level) const
    {
        const int groups = XkbKeyNumGroups(m_desc, code);
        if (groups == 0)
            return NoSymbol;
        const int group = m_group < groups ? m_group : 0;
        if (level >= XkbKeyGroupWidth(m_desc, code, group))
            return NoSymbol;
        return XkbKeySymEntry(m_desc, code, level, group);
    }

    XkbDescPtr m_desc = nullptr;
    int m_group = 0;
    std::vector<KeyCode> m_spares;
};

std::vector<std::string> split(const std::string& text, char separator)
{
    std::vector<std::string> parts;
    std::string part;
    std::istringstream in(text);
    while (std::getline(in, part, separator))
        parts.push_back(part);
    return parts;
}

KeySym keysymNamed(std::string name)
{
    static const std::map<std::string, std::string> aliases{
        {"ctrl", "Control_L"}, {"control", "Control_L"}, {"shift", "Shift_L"}, {"alt", "Alt_L"},
        {"super", "Super_L"}, {"altgr", "ISO_Level3_Shift"}};
    if (auto it = aliases.find(name); it != aliases.end())
        name = it->second;
    return XStringToKeysym(name.c_str());
}

void pressChord(Keymap& keymap, const std::string& chord)
{
    const std::vector<std::string> names = split(chord, '+');
    std::vector<KeyCode> codes;
    for (const std::string& name : names) {
        const KeySym sym = keysymNamed(name);
        KeyCode code = sym == NoSymbol ? 0 : keymap.code(sym);
        if (code == 0 && sym != NoSymbol)
            code = keymap.spare(sym);
        if (code != 0)
            codes.push_back(code);
    }
    for (KeyCode code : codes)
        fake(code, true);
    for (auto it = codes.rbegin(); it != codes.rend(); ++it)
        fake(*it, false);
}

// One code point as a keysym (Latin-1 keysyms are the code points themselves).
KeySym keysymOf(char32_t c)
{
    if (c == '\n' || c == '\r' || c == 0x2028)
        return XK_Return;
    if (c == '\t')
        return XK_Tab;
    if ((c >= 0x20 && c <= 0x7e) || (c >= 0xa0 && c <= 0xff))
        return c;
    return 0x01000000 | c;
}

std::vector<char32_t> codePoints(const std::string& utf8)
{
    std::vector<char32_t> result;
    for (std::size_t i = 0; i < utf8.size();) {
        const auto b = static_cast<unsigned char>(utf8[i]);
        const int length = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
        char32_t c = length == 1 ? b : b & (0xFF >> (length + 1));
        for (int k = 1; k < length && i + k < utf8.size(); ++k)
            c = (c << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
        result.push_back(c);
        i += length;
    }
    return result;
}

void typeText(Keymap& keymap, const std::string& text, long pace)
{
    const KeyCode shift = keymap.code(XK_Shift_L);
    const KeyCode level3 = keymap.code(XK_ISO_Level3_Shift);
    // Spare keys are bound before typing starts, so that every client has the new mapping
    // before the first key arrives.
    std::vector<std::pair<KeyCode, int>> keys;
    for (char32_t c : codePoints(text)) {
        const KeySym sym = keysymOf(c);
        Place place;
        if (!keymap.find(sym, place) || (place.level >= 2 && level3 == 0))
            place = {keymap.spare(sym), 0};
        keys.emplace_back(place.code, place.level);
    }
    bool first = true;
    for (auto [code, level] : keys) {
        if (!first)
            sleepMs(pace);
        first = false;
        if (code == 0)
            continue;
        if (level & 1)
            fake(shift, true);
        if (level & 2)
            fake(level3, true);
        fake(code, true);
        fake(code, false);
        if (level & 2)
            fake(level3, false);
        if (level & 1)
            fake(shift, false);
        XFlush(display);
    }
}

void run(Keymap& keymap, const std::string& line)
{
    std::istringstream in(line);
    std::string command;
    in >> command;
    if (command == "type") {
        long pace = 0;
        in >> pace;
        std::string text;
        std::getline(in, text);
        if (!text.empty() && text.front() == ' ')
            text.erase(0, 1);
        keymap.reload();
        typeText(keymap, text, pace);
    } else if (command == "keys") {
        long pace = 0;
        in >> pace;
        keymap.reload();
        std::string chord;
        bool first = true;
        while (in >> chord) {
            if (!first)
                sleepMs(pace);
            first = false;
            pressChord(keymap, chord);
            XFlush(display);
        }
    } else if (command == "down" || command == "up") {
        std::string name;
        in >> name;
        keymap.reload();
        const KeySym sym = keysymNamed(name);
        if (const KeyCode code = keymap.code(sym))
            fake(code, command == "down");
    } else if (command == "sleep") {
        long ms = 0;
        in >> ms;
        sleepMs(ms);
    } else if (command == "through") {
        std::string which;
        in >> which;
        throughCore = which == "core";
    } else if (command == "rate") {
        unsigned delay = 0, interval = 0;
        in >> delay >> interval;
        XkbSetAutoRepeatRate(display, static_cast<unsigned>(deviceId), delay, interval);
    }
    XSync(display, False);
}

} // namespace

// A window that goes away between two requests is no reason to stop typing.
int ignoreError(Display*, XErrorEvent*)
{
    return 0;
}

int main()
{
    XSetErrorHandler(&ignoreError);
    display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "typist: no display\n");
        return 1;
    }
    int opcode = 0, event = 0, error = 0, major = 2, minor = 2;
    if (!XQueryExtension(display, "XInputExtension", &opcode, &event, &error)
        || XIQueryVersion(display, &major, &minor) != Success || !makeKeyboard()) {
        std::fprintf(stderr, "typist: cannot make a keyboard of its own\n");
        return 1;
    }
    Keymap keymap;
    std::printf("ready %d\n", deviceId);
    std::fflush(stdout);
    std::string line;
    while (std::getline(std::cin, line)) {
        run(keymap, line);
        std::printf("done\n");
        std::fflush(stdout);
    }
    keymap.releaseSpares();
    XIRemoveMasterInfo remove{};
    remove.type = XIRemoveMaster;
    remove.deviceid = masterId;
    remove.return_mode = XIFloating;
    XIChangeHierarchy(display, reinterpret_cast<XIAnyHierarchyChangeInfo*>(&remove), 1);
    XCloseDisplay(display);
    return 0;
}
