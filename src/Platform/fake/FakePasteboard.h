#pragma once

#include "Platform/Pasteboard.h"

#include <chrono>
#include <functional>
#include <optional>

namespace quillmark {

// An in-memory pasteboard. Plain text is the "text/plain" representation of the first item.
class FakePasteboard final : public Pasteboard {
public:
    std::optional<QString> plainText() override;
    std::vector<PasteboardItem> items() override;
    void clear() override;
    bool setPlainText(const QString& text) override;
    bool writeItems(const std::vector<PasteboardItem>& newItems) override;
    std::chrono::milliseconds retakeWatch() const override { return watch; }
    bool contentsFetchedSinceWrite() override { return fetched; }
    bool takenBeforeFetch() override { return !owned && !fetched; }
    int fetchesSinceWrite() override { return fetched ? fetches : 0; }
    void countFetchesBy(quint64 window) override { fetchesCountedBy = window; }
    bool ownsContents() override { return owned; }
    bool formatsListedBy(quint64 window) override { return !listedBy || *listedBy == window; }
    std::optional<quint64> changeCount() override { return changes; }
    void prepareToWrite() override;

    // Another application copies: it owns the pasteboard from now on.
    void copyElsewhere(const QString& text);

    // Every change of the contents, copyElsewhere's too; none to answer that changes cannot be
    // known.
    std::optional<quint64> changes = 0;

    // Whether the "target" has fetched what was last written, and how often.
    bool fetched = true;
    int fetches = 1;
    // The window whose application's fetch counts, as the pasteboard was last told.
    std::optional<quint64> fetchesCountedBy;
    // Whether what was last written here is still on the pasteboard.
    bool owned = true;
    // Another application takes the pasteboard back with this text at once after every write,
    // before the write has returned; none while nobody does.
    std::optional<QString> retakenWith;
    // How long a write is watched for such an application; none, as where nothing can retake it.
    std::chrono::milliseconds watch{0};
    // The window whose application has asked which formats the contents offer, 0 for none; every
    // application, as where that cannot be known, when unset.
    std::optional<quint64> listedBy;

    std::vector<PasteboardItem> contents;

    // Told "pasteboard read", "pasteboard cleared", "pasteboard text <text>", "pasteboard items <n>",
    // "pasteboard prepared".
    std::function<void(const QString&)> onEvent;

private:
    void changed();
    // What a write returns, once another application has had its turn.
    bool keptWritten();
};

} // namespace quillmark
