#include "Platform/linux/ClipboardPasteboard.h"

#include <QAbstractNativeEventFilter>
#include <QClipboard>
#include <QDeadlineTimer>
#include <QGuiApplication>
#include <QMimeData>
#include <QWindow>
#include <QtGui/qguiapplication_platform.h>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>

#include <set>

namespace quillmark {

namespace {

QClipboard* clipboard()
{
    return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) ? QGuiApplication::clipboard() : nullptr;
}

// Formats that are no data of the item: Qt derives one from others, and the X11 selection
// protocol's own targets (which Qt lists as formats) are offered by every owner anyway. Written
// back as bytes they would be served wrongly or advertised twice.
bool isDerivedFormat(const QString& format)
{
    return format == QLatin1String("application/x-qt-image") || format == QLatin1String("TARGETS")
        || format == QLatin1String("TIMESTAMP") || format == QLatin1String("MULTIPLE")
        || format == QLatin1String("SAVE_TARGETS");
}

} // namespace

// A hidden window of Qt's own whose property we touch: the server answers with a PropertyNotify
// carrying the current time, and Qt takes its time from that event.
struct ClipboardPasteboard::TimeSource final : QAbstractNativeEventFilter {
    QWindow window;
    xcb_connection_t* connection = nullptr;
    xcb_window_t id = XCB_WINDOW_NONE;
    xcb_atom_t atom = XCB_ATOM_NONE;
    bool seen = false;
    xcb_atom_t clipboardAtom = XCB_ATOM_NONE;
    xcb_atom_t targetsAtom = XCB_ATOM_NONE;
    bool fetched = false;
    // The targets under which our last write answers with data.
    std::set<xcb_atom_t> served;

    TimeSource()
    {
        auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
        if (!x11 || !x11->connection())
            return;
        connection = x11->connection();
        window.create();
        id = static_cast<xcb_window_t>(window.winId());
        atom = intern("_QUILLMARK_TIMESTAMP");
        clipboardAtom = intern("CLIPBOARD");
        targetsAtom = intern("TARGETS");
        qGuiApp->installNativeEventFilter(this);
    }
    xcb_atom_t intern(const char* name)
    {
        auto cookie = xcb_intern_atom(connection, 0, static_cast<uint16_t>(std::strlen(name)), name);
        xcb_atom_t result = XCB_ATOM_NONE;
        if (xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(connection, cookie, nullptr)) {
            result = reply->atom;
            std::free(reply);
        }
        return result;
    }

    ~TimeSource() override
    {
        if (qGuiApp)
            qGuiApp->removeNativeEventFilter(this);
    }

    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override
    {
        if (type != "xcb_generic_event_t")
            return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        if ((event->response_type & 0x7F) == XCB_PROPERTY_NOTIFY) {
            const auto* notify = reinterpret_cast<const xcb_property_notify_event_t*>(event);
            if (notify->window == id && notify->atom == atom)
                seen = true;
        } else if ((event->response_type & 0x7F) == XCB_SELECTION_REQUEST) {
            // A paste asks for the data of a format we offer. Asking for the list of formats is
            // no paste, nor is asking for one we do not have (GTK asks for its own rich format
            // first and for text only after that fails).
            const auto* request = reinterpret_cast<const xcb_selection_request_event_t*>(event);
            if (request->selection == clipboardAtom && served.count(request->target))
                fetched = true;
        }
        return false; // Qt goes on to take its time from the event
    }

    // The X targets Qt serves the formats under: a format's own name, and for plain text the
    // text targets of the selection protocol.
    void expect(const QStringList& formats)
    {
        fetched = false;
        served.clear();
        if (!connection)
            return;
        QList<QByteArray> names;
        for (const QString& format : formats) {
            names << format.toUtf8();
            if (format == QLatin1String("text/plain"))
                names << "UTF8_STRING" << "STRING" << "TEXT" << "COMPOUND_TEXT";
        }
        std::vector<xcb_intern_atom_cookie_t> cookies;
        for (const QByteArray& name : names)
            cookies.push_back(xcb_intern_atom(connection, 0, static_cast<uint16_t>(name.size()), name.constData()));
        for (const auto& cookie : cookies) {
            if (xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(connection, cookie, nullptr)) {
                served.insert(reply->atom);
                std::free(reply);
            }
        }
    }

    void refresh()
    {
        if (!connection || id == XCB_WINDOW_NONE || atom == XCB_ATOM_NONE)
            return;
        seen = false;
        xcb_change_property(connection, XCB_PROP_MODE_APPEND, id, atom, XCB_ATOM_STRING, 8, 0, nullptr);
        xcb_flush(connection);
        QDeadlineTimer deadline(1000);
        while (!seen && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 5);
    }
};

ClipboardPasteboard::ClipboardPasteboard() = default;
ClipboardPasteboard::~ClipboardPasteboard() = default;

void ClipboardPasteboard::refreshServerTime()
{
    if (!clipboard())
        return;
    if (!m_time)
        m_time = std::make_unique<TimeSource>();
    m_time->refresh();
}

void ClipboardPasteboard::written(const QStringList& formats)
{
    QClipboard* board = clipboard();
    if (!m_watch) {
        m_watch = std::make_unique<QObject>();
        QObject::connect(board, &QClipboard::changed, m_watch.get(), [this](QClipboard::Mode mode) {
            if (mode == QClipboard::Clipboard)
                ++m_changes;
        });
    }
    // Qt tells of our own write at once, so only a later change counts.
    m_changesAtWrite = m_changes;
    if (m_time)
        m_time->expect(formats);
}

bool ClipboardPasteboard::ownsContents()
{
    QClipboard* board = clipboard();
    if (!board || !m_watch)
        return true;
    // Another owner took the selection, or this process copied something else.
    return board->ownsClipboard() && m_changes == m_changesAtWrite;
}

bool ClipboardPasteboard::contentsDelivered()
{
    if (!contentsFetchedSinceWrite())
        return false;
    if (m_time && m_time->connection) {
        // Qt answered the request on its own connection; once a round trip on it returns, the
        // server has sent the answer on before anything we post from now on.
        xcb_flush(m_time->connection);
        std::free(xcb_get_input_focus_reply(m_time->connection, xcb_get_input_focus(m_time->connection), nullptr));
    }
    return true;
}

bool ClipboardPasteboard::contentsFetchedSinceWrite()
{
    return !m_time || !m_time->connection || m_time->fetched;
}

std::optional<QString> ClipboardPasteboard::plainText()
{
    QClipboard* board = clipboard();
    if (!board)
        return std::nullopt;
    const QMimeData* data = board->mimeData(QClipboard::Clipboard);
    if (!data || !data->hasText())
        return std::nullopt;
    return data->text();
}

std::vector<PasteboardItem> ClipboardPasteboard::items()
{
    QClipboard* board = clipboard();
    if (!board)
        return {};
    const QMimeData* data = board->mimeData(QClipboard::Clipboard);
    if (!data)
        return {};
    PasteboardItem item;
    for (const QString& format : data->formats()) {
        if (isDerivedFormat(format))
            continue;
        const QByteArray bytes = data->data(format);
        // A format whose data cannot be read is left out.
        if (bytes.isNull())
            continue;
        item.representations.emplace_back(format, bytes);
    }
    if (item.representations.empty())
        return {};
    return {item};
}

void ClipboardPasteboard::clear()
{
    if (QClipboard* board = clipboard()) {
        refreshServerTime();
        board->clear(QClipboard::Clipboard);
    }
}

void ClipboardPasteboard::setPlainText(const QString& text)
{
    if (QClipboard* board = clipboard()) {
        refreshServerTime();
        board->setText(text, QClipboard::Clipboard);
        written({QStringLiteral("text/plain")});
    }
}

void ClipboardPasteboard::writeItems(const std::vector<PasteboardItem>& items)
{
    QClipboard* board = clipboard();
    if (!board)
        return;
    auto* data = new QMimeData();
    std::set<QString> formats;
    for (const PasteboardItem& item : items) {
        for (const auto& [format, bytes] : item.representations) {
            if (formats.insert(format).second)
                data->setData(format, bytes);
        }
    }
    refreshServerTime();
    const QStringList offered = data->formats();
    board->setMimeData(data, QClipboard::Clipboard);
    written(offered);
}

} // namespace quillmark
