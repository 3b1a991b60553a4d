#pragma once

#include <xcb/xcb.h>

#include <cstdlib>
#include <deque>
#include <memory>

namespace quillmark {

// The tap connection's events, read as they come off the wire, with room for those taken off it
// early (to look for keys that slipped past a hold) to be handled later, in their turn.
class X11EventQueue {
public:
    explicit X11EventQueue(xcb_connection_t* xcb) : m_xcb(xcb) {}

    // Takes off the connection every event read already, without reading the socket, and shows
    // each to `look`; drain() handles them later all the same.
    template <class Look>
    void takeQueued(Look&& look)
    {
        while (xcb_generic_event_t* event = xcb_poll_for_queued_event(m_xcb)) {
            m_taken.emplace_back(event);
            look(*event);
        }
    }

    // Hands every event that has arrived to `handle`. One read of the socket; what the handling
    // itself queued meanwhile (the replies of a hold wait for their answers) is handled as well.
    template <class Handle>
    void drain(Handle&& handle)
    {
        for (xcb_generic_event_t* event = next(true); event; event = next(false)) {
            handle(*event);
            std::free(event);
        }
    }

private:
    xcb_generic_event_t* next(bool first)
    {
        if (!m_taken.empty()) {
            xcb_generic_event_t* event = m_taken.front().release();
            m_taken.pop_front();
            return event;
        }
        return first ? xcb_poll_for_event(m_xcb) : xcb_poll_for_queued_event(m_xcb);
    }

    struct FreeEvent {
        void operator()(xcb_generic_event_t* event) const { std::free(event); }
    };
    xcb_connection_t* m_xcb;
    std::deque<std::unique_ptr<xcb_generic_event_t, FreeEvent>> m_taken;
};

} // namespace quillmark
