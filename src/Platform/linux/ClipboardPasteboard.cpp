#include "Platform/linux/ClipboardPasteboard.h"

#include "Foundation/Logging.h"

#include <QAbstractNativeEventFilter>
#include <QClipboard>
#include <QDeadlineTimer>
#include <QGuiApplication>
#include <QMimeData>
#include <QScopedValueRollback>
#include <QSocketNotifier>
#include <QWindow>
#include <QtGui/qguiapplication_platform.h>

#include <xcb/xcb.h>
#include <xcb/xfixes.h>

#include <poll.h>

#include <cstdlib>
#include <cstring>

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <utility>

QUILLMARK_LOGGING_CATEGORY(lcClipboard, "quillmark.clipboard")
// Every request another client makes of our contents, and every answer: what a target that pasted
// nothing, or the wrong thing, asked for and got.
QUILLMARK_LOGGING_CATEGORY(lcRequests, "quillmark.clipboard.requests")

namespace quillmark {

namespace {

// Writes tried before giving up, each stamped with a time asked for just before it.
constexpr int kOwnAttempts = 3;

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

// Who owns the selection now (a round trip); none when the connection broke.
std::optional<xcb_window_t> selectionOwner(xcb_connection_t* connection, xcb_atom_t selection)
{
    xcb_get_selection_owner_reply_t* reply =
        xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, selection), nullptr);
    if (!reply)
        return std::nullopt;
    const xcb_window_t owner = reply->owner;
    std::free(reply);
    return owner;
}

// Our contents, as Qt serves them: each answer is told.
class ServedMimeData final : public QMimeData {
protected:
    QVariant retrieveData(const QString& format, QMetaType type) const override
    {
        const QVariant data = QMimeData::retrieveData(format, type);
        qCDebug(lcRequests).nospace() << "answered " << format << " with " << data.toByteArray().size() << " bytes";
        return data;
    }
};

} // namespace

// A hidden window of Qt's own whose property we touch: the server answers with a PropertyNotify
// carrying the current time, and Qt takes its time from that event.
struct ClipboardPasteboard::TimeSource final : QAbstractNativeEventFilter {
    QWindow window;
    xcb_connection_t* connection = nullptr;
    xcb_window_t id = XCB_WINDOW_NONE;
    xcb_atom_t atom = XCB_ATOM_NONE;
    // Qt's time is that of a PropertyNotify we asked for, and no other client has set the
    // clipboard since (a change made after that time would make our writes fail).
    bool seen = false;
    // Whether the server tells Qt of every change of the clipboard's owner (XFixes); without it
    // another client's change goes unnoticed, and nothing saved or known ahead can be trusted.
    bool changesTold = false;
    xcb_atom_t clipboardAtom = XCB_ATOM_NONE;
    xcb_atom_t targetsAtom = XCB_ATOM_NONE;
    bool fetched = false;
    int fetches = 0;
    // Another client took the clipboard from us before our last write was fetched.
    bool lostUnfetched = false;
    // The id base of the client whose requests count as a fetch; none: anyone's.
    std::optional<uint32_t> fetcher;
    // The targets under which our last write answers with data.
    std::set<xcb_atom_t> served;
    // The clients (by the base of their resource ids) that asked for our last write's targets.
    std::set<quint32> listedBy;

    explicit TimeSource(const char* selectionName)
    {
        auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
        if (!x11 || !x11->connection())
            return;
        connection = x11->connection();
        window.create();
        id = static_cast<xcb_window_t>(window.winId());
        atom = intern("_QUILLMARK_TIMESTAMP");
        clipboardAtom = intern(selectionName);
        targetsAtom = intern("TARGETS");
        constexpr char xfixes[] = "XFIXES";
        if (auto* reply = xcb_query_extension_reply(connection, xcb_query_extension(connection, std::strlen(xfixes), xfixes), nullptr)) {
            changesTold = reply->present;
            std::free(reply);
        }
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
            if (lcRequests().isDebugEnabled() && request->selection == clipboardAtom) {
                xcb_get_atom_name_reply_t* name = xcb_get_atom_name_reply(connection, xcb_get_atom_name(connection, request->target), nullptr);
                qCDebug(lcRequests) << "asked for"
                                    << (name ? QByteArray(xcb_get_atom_name_name(name), xcb_get_atom_name_name_length(name)) : QByteArray())
                                    << "by window" << Qt::hex << request->requestor << "into property" << request->property << "at"
                                    << Qt::dec << request->time << (fetched ? "(fetched already)" : "");
                std::free(name);
            }
            if (request->selection == clipboardAtom && served.count(request->target)
                && (!fetcher || clientOf(request->requestor) == *fetcher)) {
                fetched = true;
                ++fetches;
            }
            if (request->selection == clipboardAtom && request->target == targetsAtom)
                listedBy.insert(clientOf(request->requestor));
        } else if ((event->response_type & 0x7F) == XCB_SELECTION_CLEAR) {
            const auto* clear = reinterpret_cast<const xcb_selection_clear_event_t*>(event);
            if (clear->selection == clipboardAtom) {
                qCDebug(lcRequests) << "the clipboard is no longer ours from" << clear->time << (fetched ? "" : "(not fetched)");
                lostUnfetched = lostUnfetched || !fetched;
            }
        }
        return false; // Qt goes on to take its time from the event
    }

    // The X targets Qt serves the formats under: a format's own name, and for plain text the
    // text targets of the selection protocol. An atom never changes on a connection, so each is
    // asked for once.
    quint32 clientOf(quint32 resource) const { return resource & ~xcb_get_setup(connection)->resource_id_mask; }

    void expect(const QStringList& formats)
    {
        fetched = false;
        fetches = 0;
        lostUnfetched = false;
        fetcher.reset();
        served.clear();
        listedBy.clear();
        if (!connection)
            return;
        QList<QByteArray> names;
        for (const QString& format : formats) {
            names << format.toUtf8();
            if (format == QLatin1String("text/plain"))
                names << "UTF8_STRING" << "STRING" << "TEXT" << "COMPOUND_TEXT";
        }
        std::vector<std::pair<QByteArray, xcb_intern_atom_cookie_t>> asked;
        for (const QByteArray& name : names) {
            if (const auto known = atoms.find(name); known != atoms.end())
                served.insert(known->second);
            else
                asked.emplace_back(name, xcb_intern_atom(connection, 0, static_cast<uint16_t>(name.size()), name.constData()));
        }
        for (const auto& [name, cookie] : asked) {
            if (xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(connection, cookie, nullptr)) {
                atoms[name] = reply->atom;
                served.insert(reply->atom);
                std::free(reply);
            }
        }
    }

    // Asks for a PropertyNotify and returns at once; Qt takes the time when the event comes.
    void requestTime()
    {
        if (!connection || id == XCB_WINDOW_NONE || atom == XCB_ATOM_NONE)
            return;
        seen = false;
        xcb_change_property(connection, XCB_PROP_MODE_APPEND, id, atom, XCB_ATOM_STRING, 8, 0, nullptr);
        xcb_flush(connection);
    }

    // Brings Qt's time up to date unless it is already.
    void refresh()
    {
        if (seen && changesTold)
            return;
        requestTime();
        // Only the X events are wanted here, Qt's among them. A timer or socket notifier run from
        // inside a write is the caller's next step begun before this one has ended: the paste's,
        // from the write ahead on a busy machine, whose key then went out before this write
        // changed the clipboard's owner once more, and Chromium drops a paste whose clipboard
        // changes while it reads it.
        QDeadlineTimer deadline(1000);
        while (!seen && !deadline.hasExpired())
            QCoreApplication::processEvents(
                QEventLoop::ExcludeUserInputEvents | QEventLoop::ExcludeSocketNotifiers | QEventLoop::X11ExcludeTimers, 5);
    }

    std::map<QByteArray, xcb_atom_t> atoms;
};

// Every change of the selection's owner, by anyone, as the server tells of it (XFixes),
// on a connection of its own. A round trip on it brings in every change the server made before
// it; Qt's connection is read on a thread of its own, so what Qt has told at a given moment says
// nothing of what the server has done by then.
struct ClipboardPasteboard::ChangeCounter {
    xcb_connection_t* connection = nullptr;
    xcb_atom_t clipboardAtom = XCB_ATOM_NONE;
    quint64 changes = 0;
    uint8_t notifyType = 0;
    // Reads what comes at once, so that nothing piles up on the socket between two counts.
    std::unique_ptr<QSocketNotifier> reader;

    ~ChangeCounter()
    {
        reader.reset();
        if (connection)
            xcb_disconnect(connection);
    }

    bool open(const char* name)
    {
        connection = xcb_connect(nullptr, nullptr);
        if (xcb_connection_has_error(connection))
            return false;
        const xcb_query_extension_reply_t* xfixes = xcb_get_extension_data(connection, &xcb_xfixes_id);
        if (!xfixes || !xfixes->present)
            return false;
        notifyType = static_cast<uint8_t>(xfixes->first_event + XCB_XFIXES_SELECTION_NOTIFY);
        // The extension answers nothing else before it knows the client's version.
        xcb_xfixes_query_version_reply_t* version = xcb_xfixes_query_version_reply(
            connection, xcb_xfixes_query_version(connection, XCB_XFIXES_MAJOR_VERSION, XCB_XFIXES_MINOR_VERSION), nullptr);
        if (!version)
            return false;
        std::free(version);
        xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(
            connection, xcb_intern_atom(connection, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
        if (!atom)
            return false;
        clipboardAtom = atom->atom;
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
        const xcb_window_t window = xcb_generate_id(connection);
        xcb_create_window(connection, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
        xcb_xfixes_select_selection_input(connection, window, atom->atom,
                                          XCB_XFIXES_SELECTION_EVENT_MASK_SET_SELECTION_OWNER
                                              | XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_WINDOW_DESTROY
                                              | XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_CLIENT_CLOSE);
        std::free(atom);
        reader = std::make_unique<QSocketNotifier>(xcb_get_file_descriptor(connection), QSocketNotifier::Read);
        QObject::connect(reader.get(), &QSocketNotifier::activated, reader.get(), [this] { drain(); });
        // From the answer on, every change is told.
        return count().has_value();
    }

    void drain()
    {
        while (xcb_generic_event_t* event = xcb_poll_for_event(connection)) {
            if ((event->response_type & 0x7F) == notifyType)
                ++changes;
            std::free(event);
        }
        // A connection that broke stays readable: it is not watched any more.
        if (xcb_connection_has_error(connection) && reader)
            reader->setEnabled(false);
    }

    // Returns once the server has told of more changes than `made` since the count was `base`,
    // or after `ms`; false when it has not. A change that came before the wait began counts too.
    bool waitForChangesBeyond(quint64 base, quint64 made, int ms)
    {
        count();
        QDeadlineTimer deadline(ms);
        while (changes - base <= made && !deadline.hasExpired() && !xcb_connection_has_error(connection)) {
            pollfd readable{xcb_get_file_descriptor(connection), POLLIN, 0};
            ::poll(&readable, 1, static_cast<int>(deadline.remainingTime()));
            drain();
        }
        return changes - base > made;
    }

    std::optional<quint64> count()
    {
        std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
        drain();
        if (xcb_connection_has_error(connection))
            return std::nullopt;
        return changes;
    }
};

ClipboardPasteboard::ClipboardPasteboard(Selection selection) : m_selection(selection) {}
ClipboardPasteboard::~ClipboardPasteboard() = default;

QClipboard::Mode ClipboardPasteboard::mode() const
{
    return m_selection == Selection::Primary ? QClipboard::Selection : QClipboard::Clipboard;
}

bool ClipboardPasteboard::ownsSelection(const QClipboard& board) const
{
    return m_selection == Selection::Primary ? board.ownsSelection() : board.ownsClipboard();
}

const char* ClipboardPasteboard::selectionName() const
{
    return m_selection == Selection::Primary ? "PRIMARY" : "CLIPBOARD";
}

bool ClipboardPasteboard::watch()
{
    QClipboard* board = clipboard();
    if (!board)
        return false;
    if (!m_watch) {
        m_watch = std::make_unique<QObject>();
        QObject::connect(board, &QClipboard::changed, m_watch.get(), [this](QClipboard::Mode changed) {
            if (changed != mode())
                return;
            ++m_changes;
            if (m_writing)
                return;
            // Someone may have stamped the clipboard later than the time Qt has.
            if (m_time)
                m_time->seen = false;
        });
    }
    if (!m_time)
        m_time = std::make_unique<TimeSource>(selectionName());
    return true;
}

void ClipboardPasteboard::refreshServerTime()
{
    if (watch())
        m_time->refresh();
}

void ClipboardPasteboard::written(const QStringList& formats)
{
    // Qt tells of our own write at once, so only a later change counts.
    m_written = true;
    m_changesAtWrite = m_changes;
    m_time->expect(formats);
}

std::optional<quint64> ClipboardPasteboard::changeCount()
{
    clearNow();
    if (!clipboard())
        return std::nullopt;
    if (!m_counter) {
        m_counter = std::make_unique<ChangeCounter>();
        if (!m_counter->open(selectionName()))
            m_counterFailed = true;
    }
    if (m_counterFailed)
        return std::nullopt;
    return m_counter->count();
}

void ClipboardPasteboard::prepareToWrite()
{
    if (watch() && !(m_time->seen && m_time->changesTold))
        m_time->requestTime();
}

bool ClipboardPasteboard::ownsContents()
{
    clearNow();
    QClipboard* board = clipboard();
    if (!board || !m_written)
        return true;
    // Another owner took the selection, or this process copied something else.
    return ownsSelection(*board) && m_changes == m_changesAtWrite;
}

bool ClipboardPasteboard::formatsListedBy(quint64 window)
{
    clearNow();
    if (!m_time || !m_time->connection)
        return true;
    if (!m_time->listedBy.count(m_time->clientOf(static_cast<quint32>(window))))
        return false;
    answersSent();
    return true;
}

void ClipboardPasteboard::answersSent()
{
    // Qt answered the request on its own connection; once a round trip on it returns, the
    // server has sent the answer on before anything we post from now on.
    xcb_flush(m_time->connection);
    std::free(xcb_get_input_focus_reply(m_time->connection, xcb_get_input_focus(m_time->connection), nullptr));
}

bool ClipboardPasteboard::contentsDelivered()
{
    if (!contentsFetchedSinceWrite())
        return false;
    if (m_time && m_time->connection)
        answersSent();
    return true;
}

void ClipboardPasteboard::countFetchesBy(quint64 window)
{
    if (!m_time || !m_time->connection)
        return;
    if (window == 0)
        m_time->fetcher.reset();
    else
        m_time->fetcher = m_time->clientOf(static_cast<xcb_window_t>(window));
}

bool ClipboardPasteboard::takenBeforeFetch()
{
    return m_time && m_time->lostUnfetched;
}

int ClipboardPasteboard::fetchesSinceWrite()
{
    clearNow();
    if (!m_time || !m_time->connection)
        return 1;
    return m_time->fetches;
}

bool ClipboardPasteboard::contentsFetchedSinceWrite()
{
    clearNow();
    return !m_time || !m_time->connection || m_time->fetched;
}

std::optional<QString> ClipboardPasteboard::plainText()
{
    clearNow();
    QClipboard* board = clipboard();
    if (!board)
        return std::nullopt;
    const QMimeData* data = board->mimeData(mode());
    if (!data || !data->hasText())
        return std::nullopt;
    return data->text();
}

std::vector<PasteboardItem> ClipboardPasteboard::items()
{
    clearNow();
    QClipboard* board = clipboard();
    if (!board)
        return {};
    const QMimeData* data = board->mimeData(mode());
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
    if (!watch())
        return;
    // On X11 a write replaces all the selection held: a clear that a write follows at once would
    // only cost round trips, and a question to the owner. It waits for the event loop, unless a
    // write comes first; whatever looks at the clipboard before then has it done at once.
    m_clearPending = true;
    if (!std::exchange(m_clearQueued, true)) {
        QMetaObject::invokeMethod(
            m_watch.get(),
            [this] {
                m_clearQueued = false;
                clearNow();
            },
            Qt::QueuedConnection);
    }
}

void ClipboardPasteboard::clearNow()
{
    if (!std::exchange(m_clearPending, false))
        return;
    QClipboard* board = clipboard();
    // Only contents of ours are cleared: a copy another application has made meanwhile stays.
    if (board && ownsSelection(*board)) {
        refreshServerTime();
        const QScopedValueRollback writing(m_writing, true);
        board->clear(mode());
    }
}

quint32 ClipboardPasteboard::clipboardOwner()
{
    // Qt's connection is read by a thread of its own, which a reply has to pass through; the
    // change counter's connection, read by nobody else, answers sooner. The server answers in
    // the order it was asked on every connection, so either sees every write made before.
    if (m_counter && !m_counterFailed) {
        if (const std::optional<xcb_window_t> owner = selectionOwner(m_counter->connection, m_counter->clipboardAtom))
            return *owner;
    }
    return selectionOwner(m_time->connection, m_time->clipboardAtom).value_or(XCB_WINDOW_NONE);
}

bool ClipboardPasteboard::isQtWindow(quint32 window) const
{
    // Qt's windows are made on its connection, so their ids carry that connection's base.
    const xcb_setup_t* setup = xcb_get_setup(m_time->connection);
    return window != XCB_WINDOW_NONE && (window & ~setup->resource_id_mask) == setup->resource_id_base;
}

bool ClipboardPasteboard::own(const std::function<void()>& write)
{
    if (!watch())
        return false;
    // The write replaces what a clear still to come would have emptied.
    m_clearPending = false;
    const auto writeNow = [&] {
        const QScopedValueRollback writing(m_writing, true);
        write();
    };
    // The server ignores a write stamped earlier than the clipboard's last change. The time known
    // ahead is stale when another client has taken the clipboard since and Qt has not been told
    // yet (its events run late on a busy machine): the owner as the server has it afterwards says
    // whether the write took, and one stamped with a time asked for just now always does, unless
    // yet another client took the clipboard meanwhile.
    m_time->refresh();
    m_watchBase.reset();
    quint32 owner = XCB_WINDOW_NONE;
    for (int attempt = 0; attempt < kOwnAttempts; ++attempt) {
        // Every change from here on is told on the counter's connection: the write makes one,
        // and any more is another client's.
        const std::optional<quint64> before = changeCount();
        // No client hears of the write before it is asked for.
        const auto asked = std::chrono::steady_clock::now();
        writeNow();
        if (!m_time->connection)
            return true;
        owner = clipboardOwner();
        if (isQtWindow(owner)) {
            // Whether a client takes it back is watched for by keptSinceWrite(), which the paste
            // can ask for after the watch has run out on its own meanwhile.
            m_watchBase = before;
            m_watchEnds = asked + std::chrono::milliseconds(retakeWatchMs);
            return true;
        }
        qCDebug(lcClipboard) << "the write did not take; once more with the time as it is now";
        m_time->seen = false;
        m_time->refresh();
    }
    qCWarning(lcClipboard).nospace() << "the " << selectionName() << " selection could not be taken: window 0x" << Qt::hex
                                     << owner << " owns it after " << Qt::dec << kOwnAttempts << " writes";
    return false;
}

bool ClipboardPasteboard::keptSinceWrite()
{
    if (!m_watchBase || !m_counter || m_counterFailed)
        return ownsContents();
    // What is left of the watch in whole ms: the last fraction of one is not worth a wait at the
    // paste key, and the round trip the wait begins with tells of a retake that came by then.
    const auto left = std::chrono::floor<std::chrono::milliseconds>(m_watchEnds - std::chrono::steady_clock::now());
    if (!m_counter->waitForChangesBeyond(*m_watchBase, 1, static_cast<int>(std::max<std::chrono::milliseconds::rep>(left.count(), 0))))
        return true;
    const quint32 owner = clipboardOwner();
    if (isQtWindow(owner))
        return true;
    qCWarning(lcClipboard).nospace() << "window 0x" << Qt::hex << owner << " took the " << selectionName()
                                     << " selection after our write";
    return false;
}

bool ClipboardPasteboard::setPlainText(const QString& text)
{
    QClipboard* board = clipboard();
    if (!board)
        return false;
    const bool taken = own([&] {
        auto* mime = new ServedMimeData();
        mime->setText(text);
        board->setMimeData(mime, mode());
    });
    written({QStringLiteral("text/plain")});
    qCDebug(lcRequests) << "wrote" << text.size() << "characters of text;" << (taken ? "ours" : "not ours");
    return taken;
}

bool ClipboardPasteboard::writeItems(const std::vector<PasteboardItem>& items)
{
    QClipboard* board = clipboard();
    if (!board)
        return false;
    // Every format once, its first bytes, in order.
    std::vector<std::pair<QString, QByteArray>> data;
    std::set<QString> formats;
    for (const PasteboardItem& item : items) {
        for (const auto& [format, bytes] : item.representations) {
            if (formats.insert(format).second)
                data.emplace_back(format, bytes);
        }
    }
    QStringList offered;
    const bool taken = own([&] {
        // Qt takes the data over, so every write makes its own.
        auto* mime = new ServedMimeData();
        for (const auto& [format, bytes] : data)
            mime->setData(format, bytes);
        offered = mime->formats();
        board->setMimeData(mime, mode());
    });
    written(offered);
    qCDebug(lcRequests) << "wrote" << offered << (taken ? "ours" : "not ours");
    return taken;
}

} // namespace quillmark
