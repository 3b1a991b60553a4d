#include "Platform/linux/X11KeyboardTap.h"

#include "Foundation/Logging.h"
#include "Platform/linux/X11ActiveWindowWatcher.h"
#include "Platform/linux/X11EventQueue.h"
#include "Platform/linux/X11KeyReader.h"
#include "Platform/linux/X11KeyboardDevices.h"
#include "Platform/linux/X11KeyboardHold.h"

#include <X11/XKBlib.h>
#include <X11/Xlib-xcb.h>
#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>
#include <X11/extensions/XTest.h>
#include <xcb/xcb.h>
#include <xcb/xinput.h>
// XCB's XKB header names a field "explicit", a keyword in C++.
#define explicit explicit_
#include <xcb/xkb.h>
#undef explicit

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <optional>
#include <thread>

QUILLMARK_LOGGING_CATEGORY(lcTap, "quillmark.tap")

namespace quillmark {

// The tap thread and its X connection: reads the events, hands each to the part whose job it is
// (keys to the key reader, then the handler; the active window to its watcher; the keys of held
// keyboards to the hold), and carries the engine's release calls over to the hold.
struct X11KeyboardTap::Session {
    explicit Session(PacedKeySender& keySender) : sender(keySender) {}

    PacedKeySender& sender;
    Display* display = nullptr;
    xcb_connection_t* xcb = nullptr;
    int xiOpcode = 0;
    int xkbEventBase = 0;
    X11KeyReader keys;
    std::optional<X11EventQueue> events;
    std::optional<X11ActiveWindowWatcher> window;
    std::optional<X11KeyboardHold> hold;
    int wakeFd = -1;
    int releaseFd = -1;
    // What the engine asked for since the tap thread last looked (bits of ReleaseRequest).
    std::atomic<unsigned> requests{0};
    Handler handler;
    EndHandler ended;
    const std::atomic<bool>* enabled = nullptr;
    std::atomic<bool> alive{true};
    // What the hold was doing when the tap thread last looked, for other threads.
    std::atomic<bool> holding{false};
    std::atomic<bool> stopping{false};
    std::thread thread;

    ~Session()
    {
        hold.reset();
        if (display)
            XCloseDisplay(display);
        if (wakeFd >= 0)
            ::close(wakeFd);
        if (releaseFd >= 0)
            ::close(releaseFd);
    }

    bool open()
    {
        display = XOpenDisplay(nullptr);
        if (!display)
            return false;
        // Events are read through XCB as they come off the wire: Xlib would copy every key event
        // into a cookie of its own, under its lock, only for it to be freed at once.
        XSetEventQueueOwner(display, XCBOwnsEventQueue);
        int event = 0, error = 0;
        if (!XQueryExtension(display, "XInputExtension", &xiOpcode, &event, &error))
            return false;
        int major = 2, minor = 1;
        if (XIQueryVersion(display, &major, &minor) != Success || major < 2 || (major == 2 && minor < 1))
            return false;
        int xkbOpcode = 0, xkbError = 0, xkbMajor = XkbMajorVersion, xkbMinor = XkbMinorVersion;
        if (!XkbQueryExtension(display, &xkbOpcode, &xkbEventBase, &xkbError, &xkbMajor, &xkbMinor))
            return false;
        xcb = XGetXCBConnection(display);
        if (!keys.open(display, xcb))
            return false;

        const Window root = DefaultRootWindow(display);
        unsigned char rawMask[XIMaskLen(XI_LASTEVENT)] = {};
        XISetMask(rawMask, XI_RawKeyPress);
        XISetMask(rawMask, XI_RawKeyRelease);
        unsigned char hierarchyMask[XIMaskLen(XI_LASTEVENT)] = {};
        XISetMask(hierarchyMask, XI_HierarchyChanged);
        XIEventMask eventMasks[2] = {{XIAllMasterDevices, static_cast<int>(sizeof(rawMask)), rawMask},
                                     {XIAllDevices, static_cast<int>(sizeof(hierarchyMask)), hierarchyMask}};
        XISelectEvents(display, root, eventMasks, 2);
        const unsigned long xkbMask = XkbNewKeyboardNotifyMask | XkbMapNotifyMask | XkbStateNotifyMask | XkbControlsNotifyMask;
        XkbSelectEvents(display, XkbUseCoreKbd, xkbMask, xkbMask);
        // Of the keyboard's state only its modifiers and groups matter; the pointer buttons are
        // part of it too, and would wake the tap at every click.
        XkbSelectEventDetails(display, XkbUseCoreKbd, XkbStateNotify, XkbAllStateComponentsMask,
                              XkbModifierStateMask | XkbGroupStateMask);
        XSelectInput(display, root, PropertyChangeMask);
        window.emplace(xcb, static_cast<xcb_window_t>(root));
        XFlush(display);
        int xtestEvent = 0, xtestError = 0, xtestMajor = 0, xtestMinor = 0;
        const bool canHold = XTestQueryExtension(display, &xtestEvent, &xtestError, &xtestMajor, &xtestMinor);
        events.emplace(xcb);
        hold.emplace(X11KeyboardHold::Connection{display, xiOpcode, canHold, findCoreXTestKeyboard()}, keys, *events, sender,
                     [this] { drain(); });
        wakeFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        releaseFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        return wakeFd >= 0 && releaseFd >= 0;
    }

    // The keyboard our own presses come through, which is never held: the core keyboard's XTEST
    // device.
    int findCoreXTestKeyboard()
    {
        int count = 0;
        XIDeviceInfo* info = XIQueryDevice(display, XIAllDevices, &count);
        const int id = xtestKeyboardOf(info, count, keys.coreKeyboard());
        XIFreeDeviceInfo(info);
        return id;
    }

    // The repeats a held key produced, handed over as the key-downs they were.
    void deliverRepeats(const SourceKeyboard& keyboard, KeyRepeatTracker::Repeats repeats)
    {
        if (repeats && *repeats == 0)
            return;
        if (!enabled->load())
            return;
        if (!repeats || !keyboard.repeatsCountable) {
            KeyDownEvent unknown;
            unknown.uncountedRepeats = true;
            handler(unknown, window->application());
            return;
        }
        for (quint32 i = 0; i < *repeats; ++i)
            handler(keyboard.repeatedEvent, window->application());
    }

    void keyPressed(const xcb_input_raw_key_press_event_t& raw)
    {
        SourceKeyboard& keyboard = keys.source(raw.sourceid);
        deliverRepeats(keyboard, keys.repeatsBefore(keyboard, raw));
        const KeyDownEvent event = keys.pressed(keyboard, raw);
        if (enabled->load()) {
            window->confirmOwnActiveWindow();
            hold->setPressing(raw.deviceid, raw.detail);
            handler(event, window->application());
            hold->setPressing(0, 0);
        }
    }

    // While its keyboard is held, a key's repeats reach no application: none are handed over.
    void keyReleased(const xcb_input_raw_key_press_event_t& raw, bool held)
    {
        SourceKeyboard& keyboard = keys.source(raw.sourceid);
        const KeyRepeatTracker::Repeats repeats = keys.released(keyboard, raw);
        if (!held)
            deliverRepeats(keyboard, repeats);
    }

    enum ReleaseRequest : unsigned { SetAside = 1, BeforeShortcut = 2, ThroughShortcut = 4, All = 8 };

    void handleRequests()
    {
        const unsigned asked = requests.exchange(0);
        if (asked & SetAside)
            hold->setAside();
        if ((asked & BeforeShortcut) && !(asked & All))
            hold->releaseBeforeShortcut();
        if ((asked & ThroughShortcut) && !(asked & All))
            hold->releaseThroughShortcut();
        if (asked & All)
            hold->releaseAll();
    }

    void process(const xcb_generic_event_t& event)
    {
        const uint8_t type = event.response_type & 0x7F;
        if (type == XCB_GE_GENERIC) {
            const auto& generic = reinterpret_cast<const xcb_ge_generic_event_t&>(event);
            if (generic.extension != xiOpcode)
                return;
            const auto& raw = reinterpret_cast<const xcb_input_raw_key_press_event_t&>(event);
            switch (generic.event_type) {
            case XCB_INPUT_RAW_KEY_PRESS:
                // A held keyboard's keys come back through the core keyboard when posted again.
                if (!hold->isHeld(raw.sourceid))
                    keyPressed(raw);
                break;
            case XCB_INPUT_RAW_KEY_RELEASE:
                // A release the server handled before the hold began still comes in after it: the
                // key is up all the same, or its master's modifiers and the repeat tracker would
                // keep it down (a Shift stuck on every later key, repeats of it that never were).
                keyReleased(raw, hold->isHeld(raw.sourceid));
                // A press of ours standing in for this key is let go with it.
                sender.keyWentUp(raw.sourceid, raw.detail);
                break;
            case XCB_INPUT_KEY_PRESS:
            case XCB_INPUT_KEY_RELEASE: hold->keyArrived(reinterpret_cast<const xcb_input_key_press_event_t&>(event)); break;
            case XCB_INPUT_HIERARCHY: keys.devicesChanged(); break;
            default: break;
            }
            return;
        }
        if (type == xkbEventBase) {
            // Every XKB event names its kind in its second byte.
            const uint8_t xkbType = reinterpret_cast<const xcb_xkb_state_notify_event_t&>(event).xkbType;
            switch (xkbType) {
            case XCB_XKB_STATE_NOTIFY: keys.coreStateChanged(reinterpret_cast<const xcb_xkb_state_notify_event_t&>(event)); break;
            case XCB_XKB_CONTROLS_NOTIFY:
                keys.controlsChanged(reinterpret_cast<const xcb_xkb_controls_notify_event_t&>(event).deviceID);
                break;
            case XCB_XKB_NEW_KEYBOARD_NOTIFY:
            case XCB_XKB_MAP_NOTIFY:
                if (!keys.keymapChanged(xkbType == XCB_XKB_NEW_KEYBOARD_NOTIFY))
                    qCWarning(lcTap) << "could not reload the keymap";
                break;
            default: break;
            }
            return;
        }
        if (type == XCB_PROPERTY_NOTIFY)
            window->propertyChanged(reinterpret_cast<const xcb_property_notify_event_t&>(event).atom);
    }

    void drain()
    {
        events->drain([this](const xcb_generic_event_t& event) { process(event); });
    }

    void run()
    {
        const int fd = xcb_get_file_descriptor(xcb);
        for (;;) {
            drain();
            if (xcb_connection_has_error(xcb)) {
                qCWarning(lcTap) << "the X connection hung up";
                return;
            }
            hold->afterEvents();
            holding.store(hold->holding());
            int timeout = -1;
            if (const auto deadline = hold->deadline()) {
                const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(*deadline - std::chrono::steady_clock::now());
                timeout = static_cast<int>(std::max<std::chrono::milliseconds::rep>(0, left.count()));
            }
            pollfd fds[3] = {{fd, POLLIN, 0}, {wakeFd, POLLIN, 0}, {releaseFd, POLLIN, 0}};
            const int ready = ::poll(fds, 3, timeout);
            if (ready < 0 && errno != EINTR) {
                qCWarning(lcTap) << "waiting for X events failed:" << strerror(errno);
                return;
            }
            if (fds[1].revents) {
                hold->release(); // what the user typed is not lost with the tap
                return;
            }
            if (fds[0].revents & (POLLERR | POLLHUP | POLLNVAL)) {
                qCWarning(lcTap) << "the X connection hung up";
                return;
            }
            if (fds[2].revents) {
                uint64_t count = 0;
                [[maybe_unused]] const auto read = ::read(releaseFd, &count, sizeof(count));
                handleRequests();
            } else if (ready == 0) {
                hold->timedOut();
            }
            holding.store(hold->holding());
        }
    }

    void runThread()
    {
        run();
        alive.store(false);
        if (!stopping.load() && ended)
            ended();
    }
};

X11KeyboardTap::X11KeyboardTap(PacedKeySender& sender) : m_sender(sender) {}

X11KeyboardTap::~X11KeyboardTap()
{
    stop();
}

bool X11KeyboardTap::start(Handler handler, EndHandler ended)
{
    if (isRunning())
        return true;
    // A session whose thread ended by itself is taken down before a new one starts.
    stop();
    auto session = std::make_unique<Session>(m_sender);
    if (!session->open()) {
        qCDebug(lcTap) << "no X display with XInput 2.1 and XKB";
        return false;
    }
    session->handler = std::move(handler);
    session->ended = std::move(ended);
    session->enabled = &m_enabled;
    Session* raw = session.get();
    session->thread = std::thread([raw] { raw->runThread(); });
    m_session = std::move(session);
    return true;
}

void X11KeyboardTap::stop()
{
    if (!m_session)
        return;
    m_session->stopping.store(true);
    const uint64_t one = 1;
    [[maybe_unused]] const auto written = ::write(m_session->wakeFd, &one, sizeof(one));
    if (m_session->thread.joinable())
        m_session->thread.join();
    m_session.reset();
}

KeyboardTap::SlippedKeys X11KeyboardTap::holdKeys()
{
    if (!m_session)
        return {};
    SlippedKeys slipped = m_session->hold->hold(true);
    m_session->holding.store(m_session->hold->holding());
    return slipped;
}

void X11KeyboardTap::releaseHeldKeys()
{
    request(Session::All);
}

void X11KeyboardTap::releaseHeldKeysBeforeShortcut()
{
    request(Session::BeforeShortcut);
}

void X11KeyboardTap::releaseHeldKeysThroughShortcut()
{
    request(Session::ThroughShortcut);
}

bool X11KeyboardTap::holdsKeys() const
{
    return m_session && m_session->alive.load() && m_session->holding.load();
}

void X11KeyboardTap::setHeldKeysAside()
{
    request(Session::SetAside);
}

void X11KeyboardTap::request(unsigned kind)
{
    if (!m_session)
        return;
    m_session->requests.fetch_or(kind);
    const uint64_t one = 1;
    [[maybe_unused]] const auto written = ::write(m_session->releaseFd, &one, sizeof(one));
}

bool X11KeyboardTap::isRunning() const
{
    return m_session && m_session->alive.load();
}

} // namespace quillmark
