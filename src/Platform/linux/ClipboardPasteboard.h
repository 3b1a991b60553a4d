#pragma once

#include "Platform/Pasteboard.h"

#include <QObject>
#include <QStringList>

#include <memory>

namespace quillmark {

// The CLIPBOARD selection through QClipboard. X11 has one item: the set of formats its owner
// offers. Our own contents are served from the main event loop while another client reads them.
// Main thread, with a QGuiApplication.
class ClipboardPasteboard final : public Pasteboard {
public:
    ClipboardPasteboard();
    ~ClipboardPasteboard() override;

    std::optional<QString> plainText() override;
    std::vector<PasteboardItem> items() override;
    void clear() override;
    void setPlainText(const QString& text) override;
    void writeItems(const std::vector<PasteboardItem>& items) override;
    // True once a client asked us for the data of one of our formats since the last write.
    bool contentsFetchedSinceWrite() override;
    bool contentsDelivered() override;
    // True while this process owns the CLIPBOARD selection with the contents it last wrote.
    bool ownsContents() override;

private:
    // The X server ignores a change of the selection owner stamped earlier than the last one.
    // Qt stamps with the time of the last event it saw, which is old in a process that mostly
    // watches other applications; this brings that time up to date first.
    void refreshServerTime();
    void written(const QStringList& formats);

    struct TimeSource;
    std::unique_ptr<TimeSource> m_time;
    // Counts the clipboard's changes; the count right after our last write.
    std::unique_ptr<QObject> m_watch;
    quint64 m_changes = 0;
    quint64 m_changesAtWrite = 0;
};

} // namespace quillmark
