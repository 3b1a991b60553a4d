#include "Platform/linux/X11WindowPing.h"

#include "Foundation/Logging.h"

#include <QAbstractNativeEventFilter>
#include <QGuiApplication>
#include <QSocketNotifier>
#include <QWindow>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>

QUILLMARK_LOGGING_CATEGORY(lcWindowPing, "quillmark.windowping")

namespace quillmark {

namespace {

xcb_atom_t internAtom(xcb_connection_t* connection, const char* name)
{
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
    const xcb_atom_t atom = reply ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
    std::free(reply);
    return atom;
}

} // namespace

struct X11WindowPing::Connections final : QAbstractNativeEventFilter {
    // Ours, for the answers: a client answers on the root window, GTK to the substructure's
    // listeners, Qt to the structure's.
    xcb_connection_t* answers = nullptr;
    xcb_window_t root = XCB_WINDOW_NONE;
    xcb_atom_t protocolsAtom = XCB_ATOM_NONE;
    xcb_atom_t pingAtom = XCB_ATOM_NONE;
    std::unique_ptr<QSocketNotifier> reader;
    // Qt's, for the mark behind the answer.
    xcb_connection_t* qt = nullptr;
    QWindow markWindow;
    xcb_window_t markId = XCB_WINDOW_NONE;
    xcb_atom_t markAtom = XCB_ATOM_NONE;

    uint32_t serial = 0;
    // The question asked last, none once it is answered or when nothing was asked.
    uint32_t awaited = 0;
    bool answerRead = false;
    // The questions whose mark is on its way to Qt, oldest first: each change comes in the order made.
    std::deque<uint32_t> marksOnTheWay;
    bool marked = false;

    ~Connections() override
    {
        if (qGuiApp && qt)
            qGuiApp->removeNativeEventFilter(this);
        reader.reset();
        if (answers)
            xcb_disconnect(answers);
    }

    bool open()
    {
        auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
        if (!x11 || !x11->connection())
            return false;
        answers = xcb_connect(nullptr, nullptr);
        if (xcb_connection_has_error(answers))
            return false;
        root = xcb_setup_roots_iterator(xcb_get_setup(answers)).data->root;
        protocolsAtom = internAtom(answers, "WM_PROTOCOLS");
        pingAtom = internAtom(answers, "_NET_WM_PING");
        const uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(answers, root, XCB_CW_EVENT_MASK, &mask);
        reader = std::make_unique<QSocketNotifier>(xcb_get_file_descriptor(answers), QSocketNotifier::Read);
        QObject::connect(reader.get(), &QSocketNotifier::activated, reader.get(), [this] { drain(); });

        qt = x11->connection();
        markWindow.create();
        markId = static_cast<xcb_window_t>(markWindow.winId());
        markAtom = internAtom(qt, "_QUILLMARK_PING_MARK");
        qGuiApp->installNativeEventFilter(this);
        return protocolsAtom != XCB_ATOM_NONE && pingAtom != XCB_ATOM_NONE && markAtom != XCB_ATOM_NONE;
    }

    bool takesPings(xcb_window_t window)
    {
        xcb_get_property_reply_t* reply = xcb_get_property_reply(
            answers, xcb_get_property(answers, 0, window, protocolsAtom, XCB_ATOM_ATOM, 0, 64), nullptr);
        bool takes = false;
        if (reply && reply->format == 32) {
            const auto* protocols = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply));
            const int count = xcb_get_property_value_length(reply) / 4;
            for (int i = 0; i < count && !takes; ++i)
                takes = protocols[i] == pingAtom;
        }
        std::free(reply);
        return takes;
    }

    void send(xcb_window_t window)
    {
        awaited = ++serial == 0 ? ++serial : serial;
        answerRead = false;
        marked = false;
        xcb_client_message_event_t event{};
        event.response_type = XCB_CLIENT_MESSAGE;
        event.format = 32;
        event.window = window;
        event.type = protocolsAtom;
        event.data.data32[0] = pingAtom;
        event.data.data32[1] = awaited;
        event.data.data32[2] = window;
        xcb_send_event(answers, 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&event));
        xcb_flush(answers);
    }

    void drain()
    {
        while (xcb_generic_event_t* event = xcb_poll_for_event(answers)) {
            if ((event->response_type & 0x7F) == XCB_CLIENT_MESSAGE) {
                const auto* message = reinterpret_cast<const xcb_client_message_event_t*>(event);
                if (message->type == protocolsAtom && message->format == 32 && message->data.data32[0] == pingAtom
                    && awaited != 0 && message->data.data32[1] == awaited && !answerRead) {
                    answerRead = true;
                    qCDebug(lcWindowPing) << "ping" << awaited << "answered";
                }
            }
            std::free(event);
        }
        if (xcb_connection_has_error(answers) && reader)
            reader->setEnabled(false);
        if (answerRead && (marksOnTheWay.empty() || marksOnTheWay.back() != awaited) && !marked) {
            marksOnTheWay.push_back(awaited);
            xcb_change_property(qt, XCB_PROP_MODE_APPEND, markId, markAtom, XCB_ATOM_STRING, 8, 0, nullptr);
            xcb_flush(qt);
        }
    }

    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override
    {
        if (type != "xcb_generic_event_t")
            return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        if ((event->response_type & 0x7F) != XCB_PROPERTY_NOTIFY || marksOnTheWay.empty())
            return false;
        const auto* notify = reinterpret_cast<const xcb_property_notify_event_t*>(event);
        if (notify->window != markId || notify->atom != markAtom)
            return false;
        const uint32_t question = marksOnTheWay.front();
        marksOnTheWay.pop_front();
        if (question == awaited) {
            marked = true;
            qCDebug(lcWindowPing) << "what came before the answer to ping" << question << "is handled";
        }
        return false;
    }
};

X11WindowPing::X11WindowPing() = default;

X11WindowPing::~X11WindowPing() = default;

X11WindowPing::Connections* X11WindowPing::connections()
{
    if (!m_connections && !m_openFailed) {
        auto opened = std::make_unique<Connections>();
        if (opened->open())
            m_connections = std::move(opened);
        else
            m_openFailed = true;
        if (m_openFailed)
            qCWarning(lcWindowPing) << "no connection to the X server for pinging windows";
    }
    return m_connections.get();
}

bool X11WindowPing::ping(quint64 window)
{
    Connections* c = connections();
    if (!c)
        return false;
    c->awaited = 0;
    if (window == 0 || !c->takesPings(static_cast<xcb_window_t>(window))) {
        qCDebug(lcWindowPing) << "window" << Qt::hex << window << "takes no ping";
        return false;
    }
    c->send(static_cast<xcb_window_t>(window));
    return true;
}

bool X11WindowPing::answered()
{
    Connections* c = m_connections.get();
    if (!c || c->awaited == 0)
        return false;
    c->drain();
    return c->marked;
}

} // namespace quillmark
