// An application that copies and stays, as most do: each line it reads on standard input becomes
// the clipboard's text (a window of its own takes the CLIPBOARD selection, stamped with a time the
// server gave it), and it prints "owned" once the server names it the owner. Losing the clipboard
// to another application does not end it, unlike a command-line copier that exits then, so the
// X server has no client to tear down at the moment the new owner takes over. Offers TARGETS,
// TIMESTAMP, UTF8_STRING and text/plain;charset=utf-8.
//
// Started with "keep", it takes the clipboard back at once whenever another client takes it, as a
// clipboard manager that insists would: in one request, stamped with the time of the claim it
// answers, so that on the server's clock it comes at once however late the machine lets it run.
// It prints "retaken" each time with how many milliseconds after the other's claim the server
// handled its own. "keep N" takes it back N milliseconds after it heard of the other's claim,
// with a time the server gives it then.

#include <xcb/xcb.h>
#include <xcb/xfixes.h>

#include <poll.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>

namespace {

xcb_connection_t* connection = nullptr;
xcb_window_t window = XCB_WINDOW_NONE;

xcb_atom_t intern(const char* name)
{
    xcb_atom_t result = XCB_ATOM_NONE;
    if (auto* reply = xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr)) {
        result = reply->atom;
        std::free(reply);
    }
    return result;
}

struct Atoms {
    xcb_atom_t clipboard = intern("CLIPBOARD");
    xcb_atom_t targets = intern("TARGETS");
    xcb_atom_t timestamp = intern("TIMESTAMP");
    xcb_atom_t utf8 = intern("UTF8_STRING");
    xcb_atom_t plainUtf8 = intern("text/plain;charset=utf-8");
    xcb_atom_t stamp = intern("_QUILLMARK_E2E_OWNER_TIME");
};

std::string text;
xcb_timestamp_t ownedSince = XCB_CURRENT_TIME;

void answer(const Atoms& atoms, const xcb_selection_request_event_t& request)
{
    xcb_selection_notify_event_t notify{};
    notify.response_type = XCB_SELECTION_NOTIFY;
    notify.time = request.time;
    notify.requestor = request.requestor;
    notify.selection = request.selection;
    notify.target = request.target;
    notify.property = request.property != XCB_ATOM_NONE ? request.property : request.target;
    if (request.selection != atoms.clipboard) {
        notify.property = XCB_ATOM_NONE;
    } else if (request.target == atoms.targets) {
        const xcb_atom_t offered[] = {atoms.targets, atoms.timestamp, atoms.utf8, atoms.plainUtf8};
        xcb_change_property(connection, XCB_PROP_MODE_REPLACE, request.requestor, notify.property, XCB_ATOM_ATOM, 32, 4, offered);
    } else if (request.target == atoms.timestamp) {
        xcb_change_property(connection, XCB_PROP_MODE_REPLACE, request.requestor, notify.property, XCB_ATOM_INTEGER, 32, 1, &ownedSince);
    } else if (request.target == atoms.utf8 || request.target == atoms.plainUtf8) {
        xcb_change_property(connection, XCB_PROP_MODE_REPLACE, request.requestor, notify.property, request.target, 8,
                            static_cast<uint32_t>(text.size()), text.data());
    } else {
        notify.property = XCB_ATOM_NONE;
    }
    xcb_send_event(connection, 0, request.requestor, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&notify));
    xcb_flush(connection);
}

// Takes the clipboard with a time the server tells (a property change on our window), so that
// the server never ignores the claim as older than the current owner's.
bool own(const Atoms& atoms)
{
    xcb_change_property(connection, XCB_PROP_MODE_APPEND, window, atoms.stamp, XCB_ATOM_STRING, 8, 0, nullptr);
    xcb_flush(connection);
    while (xcb_generic_event_t* event = xcb_wait_for_event(connection)) {
        const uint8_t type = event->response_type & 0x7F;
        if (type == XCB_PROPERTY_NOTIFY && reinterpret_cast<xcb_property_notify_event_t*>(event)->atom == atoms.stamp) {
            ownedSince = reinterpret_cast<xcb_property_notify_event_t*>(event)->time;
            std::free(event);
            break;
        }
        if (type == XCB_SELECTION_REQUEST)
            answer(atoms, *reinterpret_cast<xcb_selection_request_event_t*>(event));
        std::free(event);
    }
    xcb_set_selection_owner(connection, window, atoms.clipboard, ownedSince);
    auto* reply = xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, atoms.clipboard), nullptr);
    const bool owned = reply && reply->owner == window;
    std::free(reply);
    return owned;
}

} // namespace

// Asks the server to tell of every new owner of the clipboard; the event type it tells with, 0
// without the extension.
uint8_t followOwners(const Atoms& atoms)
{
    const xcb_query_extension_reply_t* xfixes = xcb_get_extension_data(connection, &xcb_xfixes_id);
    if (!xfixes || !xfixes->present)
        return 0;
    std::free(xcb_xfixes_query_version_reply(
        connection, xcb_xfixes_query_version(connection, XCB_XFIXES_MAJOR_VERSION, XCB_XFIXES_MINOR_VERSION), nullptr));
    xcb_xfixes_select_selection_input(connection, window, atoms.clipboard, XCB_XFIXES_SELECTION_EVENT_MASK_SET_SELECTION_OWNER);
    xcb_flush(connection);
    return static_cast<uint8_t>(xfixes->first_event + XCB_XFIXES_SELECTION_NOTIFY);
}

int main(int argc, char** argv)
{
    connection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(connection))
        return 1;
    const bool keep = argc > 1 && std::strcmp(argv[1], "keep") == 0;
    const int keepAfterMs = keep && argc > 2 ? std::atoi(argv[2]) : 0;
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    window = xcb_generate_id(connection);
    const uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_create_window(connection, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                      XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &mask);
    const Atoms atoms;
    const uint8_t ownerChanged = keep ? followOwners(atoms) : 0;
    if (keep && ownerChanged == 0)
        return 1;
    std::string pending;
    // When the other client took the clipboard, on the server's clock, and whether our claim back
    // is on its way.
    xcb_timestamp_t takenAt = XCB_CURRENT_TIME;
    bool retaking = false;
    pollfd fds[2] = {{xcb_get_file_descriptor(connection), POLLIN, 0}, {STDIN_FILENO, POLLIN, 0}};
    for (;;) {
        bool lost = false;
        while (xcb_generic_event_t* event = xcb_poll_for_event(connection)) {
            const uint8_t type = event->response_type & 0x7F;
            if (type == XCB_SELECTION_REQUEST)
                answer(atoms, *reinterpret_cast<xcb_selection_request_event_t*>(event));
            else if (ownerChanged != 0 && type == ownerChanged && !text.empty()) {
                const auto* notify = reinterpret_cast<xcb_xfixes_selection_notify_event_t*>(event);
                if (notify->owner != window) {
                    lost = true;
                    takenAt = notify->timestamp;
                    ownedSince = notify->selection_timestamp;
                } else if (std::exchange(retaking, false)) {
                    // How long after the other's claim the server handled ours.
                    std::printf("retaken %ld\n", static_cast<long>(notify->timestamp) - static_cast<long>(takenAt));
                    std::fflush(stdout);
                }
            }
            std::free(event);
        }
        if (lost && keepAfterMs == 0) {
            // The server takes a claim no older than the clipboard's last change.
            xcb_set_selection_owner(connection, window, atoms.clipboard, ownedSince);
            xcb_flush(connection);
            retaking = true;
            continue;
        }
        if (lost) {
            ::usleep(static_cast<useconds_t>(keepAfterMs) * 1000);
            // What changed hands meanwhile is answered by the retake itself: told of again after
            // it, it would be a second retake, N ms after this one rather than after a claim.
            while (xcb_generic_event_t* event = xcb_poll_for_event(connection)) {
                if ((event->response_type & 0x7F) == XCB_SELECTION_REQUEST)
                    answer(atoms, *reinterpret_cast<xcb_selection_request_event_t*>(event));
                std::free(event);
            }
        }
        if (lost && own(atoms)) {
            // How long after the other's claim ours came, as the server stamped the two.
            std::printf("retaken %ld\n", static_cast<long>(ownedSince) - static_cast<long>(takenAt));
            std::fflush(stdout);
            continue;
        }
        if (xcb_connection_has_error(connection))
            return 1;
        if (::poll(fds, 2, -1) < 0)
            return 1;
        if (!(fds[1].revents & (POLLIN | POLLHUP)))
            continue;
        char buffer[4096];
        const ssize_t got = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (got <= 0)
            return 0; // the test has ended
        pending.append(buffer, static_cast<std::size_t>(got));
        for (std::size_t end; (end = pending.find('\n')) != std::string::npos;) {
            text = pending.substr(0, end);
            pending.erase(0, end + 1);
            std::puts(own(atoms) ? "owned" : "refused");
            std::fflush(stdout);
        }
    }
}
