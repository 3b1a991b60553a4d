#pragma once

#include "Platform/Pasteboard.h"

#include <QClipboard>
#include <QObject>
#include <QStringList>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace quillmark {

// The CLIPBOARD selection (or PRIMARY, which some terminals paste from) through QClipboard. X11
// has one item: the set of formats its owner offers. Our own contents are served from the main
// event loop while another client reads them. Main thread, with a QGuiApplication.
class ClipboardPasteboard final : public Pasteboard {
public:
    enum class Selection { Clipboard, Primary };

    // A client that takes the clipboard back whenever it changes (a clipboard manager that
    // insists) does so within moments of the change, tens of milliseconds on a busy machine: a
    // write is watched this long before it counts as kept. One taken back later is told from a
    // copy made after the paste by nothing.
    static constexpr int retakeWatchMs = 50;

    explicit ClipboardPasteboard(Selection selection = Selection::Clipboard);
    ~ClipboardPasteboard() override;

    std::optional<QString> plainText() override;
    std::vector<PasteboardItem> items() override;
    // Empties the clipboard of contents of ours, once the event loop runs again or something
    // reads it; a write before then replaces them instead.
    void clear() override;
    // True once the server names a window of ours the owner: the write was stamped with a time it
    // took, and no other client took the clipboard back meanwhile.
    bool setPlainText(const QString& text) override;
    bool writeItems(const std::vector<PasteboardItem>& items) override;
    std::chrono::milliseconds retakeWatch() const override { return std::chrono::milliseconds(retakeWatchMs); }
    // Watches the clipboard's changes on the counter's connection from just before the write that
    // took: one more than that write's own is another client's.
    bool keptSinceWrite() override;
    // True once a client asked us for the data of one of our formats since the last write.
    bool contentsFetchedSinceWrite() override;
    int fetchesSinceWrite() override;
    // Told by the order in which the server sent us that client's request and the news that
    // another client owns the clipboard.
    bool takenBeforeFetch() override;
    // A window's client is told by the base of its id, which the server gives each connection.
    void countFetchesBy(quint64 window) override;
    bool contentsDelivered() override;
    // Told by the window that asked: a client's windows carry its connection's base in their ids.
    bool formatsListedBy(quint64 window) override;
    // True while this process owns the selection with the contents it last wrote.
    bool ownsContents() override;
    // Every change of the clipboard's owner the server has made up to now, ours too, told by the
    // XFixes extension on a connection of its own (a round trip); none without the extension.
    std::optional<quint64> changeCount() override;
    // Asks the server for the time a write is stamped with (see refreshServerTime), without
    // waiting for the answer: by the time the write comes, Qt has it.
    void prepareToWrite() override;

private:
    QClipboard::Mode mode() const;
    bool ownsSelection(const QClipboard& board) const;
    const char* selectionName() const;

    // The X server ignores a change of the selection owner stamped earlier than the last one.
    // Qt stamps with the time of the last event it saw, which is old in a process that mostly
    // watches other applications; this brings that time up to date first, unless it is known
    // to be: asked for since the last time another client changed the clipboard.
    void refreshServerTime();
    void written(const QStringList& formats);
    // Starts following the clipboard's changes; false without a QGuiApplication.
    bool watch();
    // Makes the clipboard ours with `write`, with a time the server accepts; false when another
    // client owns it afterwards however often that was tried. The watch for a client that takes it
    // back begins.
    bool own(const std::function<void()>& write);
    // Whether a window is one of Qt's (the clipboard's owner after a write that took).
    bool isQtWindow(quint32 window) const;
    // Does the clear asked for, unless a write has come since.
    void clearNow();
    // Returns once the server has sent on the answers Qt gave so far.
    void answersSent();
    // Who owns the clipboard now (a round trip).
    quint32 clipboardOwner();

    struct TimeSource;
    Selection m_selection;
    std::unique_ptr<TimeSource> m_time;
    struct ChangeCounter;
    std::unique_ptr<ChangeCounter> m_counter;
    bool m_counterFailed = false;
    // The change count just before the last write that took, and when its watch runs out.
    std::optional<quint64> m_watchBase;
    std::chrono::steady_clock::time_point m_watchEnds;
    // Counts the clipboard's changes; the count right after our last write.
    std::unique_ptr<QObject> m_watch;
    quint64 m_changes = 0;
    quint64 m_changesAtWrite = 0;
    bool m_writing = false;
    bool m_clearPending = false;
    bool m_clearQueued = false;
    bool m_written = false;
};

} // namespace quillmark
