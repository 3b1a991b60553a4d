#pragma once

#include <QByteArray>
#include <QString>

#include <chrono>
#include <optional>
#include <utility>
#include <vector>

namespace quillmark {

// One item of the pasteboard: its representations, each a MIME type and its bytes, in order.
struct PasteboardItem {
    std::vector<std::pair<QString, QByteArray>> representations;
    friend bool operator==(const PasteboardItem&, const PasteboardItem&) = default;
};

// The plain text among the items (their first "text/plain", UTF-8), as plainText() tells it;
// none when there is none.
inline std::optional<QString> plainTextOf(const std::vector<PasteboardItem>& items)
{
    for (const PasteboardItem& item : items) {
        for (const auto& [type, bytes] : item.representations) {
            if (type == QLatin1String("text/plain"))
                return QString::fromUtf8(bytes);
        }
    }
    return std::nullopt;
}

// The system's general pasteboard (the clipboard). Main thread.
class Pasteboard {
public:
    virtual ~Pasteboard() = default;

    // The plain-text string, none when the pasteboard holds no text.
    virtual std::optional<QString> plainText() = 0;
    // Copies of every item with every representation whose data can be read.
    virtual std::vector<PasteboardItem> items() = 0;
    virtual void clear() = 0;
    // Each write tells whether the system holds what it wrote once it returns: false when another
    // application kept or took back the pasteboard, whose contents a paste would then fetch.
    [[nodiscard]] virtual bool setPlainText(const QString& text) = 0;
    // Replaces the contents with the items.
    [[nodiscard]] virtual bool writeItems(const std::vector<PasteboardItem>& items) = 0;
    // An application that takes the pasteboard back whenever it changes (a clipboard manager that
    // insists) does so within this long of a write; none where nothing can.
    virtual std::chrono::milliseconds retakeWatch() const { return {}; }
    // Whether the contents last written here are still ours once retakeWatch() has passed since
    // the write, waiting out what is left of it, and no other application has had them meanwhile:
    // what a paste asked for at this moment fetches is ours. Asked again, it asks again.
    [[nodiscard]] virtual bool keptSinceWrite() { return ownsContents(); }
    // Whether another application has fetched the contents since they were last written here;
    // true where that cannot be known.
    virtual bool contentsFetchedSinceWrite() { return true; }
    // How often, as contentsFetchedSinceWrite() counts them.
    virtual int fetchesSinceWrite() { return contentsFetchedSinceWrite() ? 1 : 0; }
    // From now until the next write, only a fetch by the application that made this window counts
    // as one (a clipboard manager reads every new clipboard at once, long before a busy target
    // pastes); 0 lets any application's count.
    virtual void countFetchesBy(quint64 window) { (void)window; }
    // Another application took the pasteboard after the last write here before the application
    // countFetchesBy() names had fetched the contents: what that one pastes comes from the other.
    virtual bool takenBeforeFetch() { return false; }
    // Fetched, and our answer has gone out to the application that asked, so that whatever is
    // posted after this reaches that application after the data.
    virtual bool contentsDelivered() { return contentsFetchedSinceWrite(); }
    // Whether the application that made `window` has asked which formats the contents offer since
    // they were last written here, and our answer has gone out to it; true where that cannot be
    // known. An application that enables its paste by those formats (a terminal does) ignores a
    // paste after a change of the contents until it has that answer.
    virtual bool formatsListedBy(quint64 /*window*/) { return true; }
    // Whether the pasteboard still holds what was last written here: false once another owner
    // (another application, or another copy in this one) has replaced it.
    virtual bool ownsContents() { return true; }

    // Counts the changes of the contents, whoever made them, up to the moment of the call; none
    // where they cannot be known. While it stands still, what items() answered earlier is what
    // it would answer now.
    virtual std::optional<quint64> changeCount() { return std::nullopt; }
    // A write may follow soon: whatever it needs of the system is set going now, so that the write
    // itself need not wait for it. Nothing anyone can see changes.
    virtual void prepareToWrite() {}
};

} // namespace quillmark
