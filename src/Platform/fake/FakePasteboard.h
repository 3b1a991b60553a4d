#pragma once

#include "Platform/Pasteboard.h"

#include <functional>
#include <optional>

namespace quillmark {

// An in-memory pasteboard. Plain text is the "text/plain" representation of the first item.
class FakePasteboard final : public Pasteboard {
public:
    std::optional<QString> plainText() override;
    std::vector<PasteboardItem> items() override;
    void clear() override;
    void setPlainText(const QString& text) override;
    void writeItems(const std::vector<PasteboardItem>& newItems) override;
    bool contentsFetchedSinceWrite() override { return fetched; }
    bool ownsContents() override { return owned; }
    bool formatsListedBy(quint64 window) override { return !listedBy || *listedBy == window; }
    std::optional<quint64> changeCount() override { return changes; }
    void prepareToWrite() override;

    // Another application copies: it owns the pasteboard from now on.
    void copyElsewhere(const QString& text);

    // Every change of the contents, copyElsewhere's too; none to answer that changes cannot be
    // known.
    std::optional<quint64> changes = 0;

    // Whether the "target" has fetched what was last written.
    bool fetched = true;
    // Whether what was last written here is still on the pasteboard.
    bool owned = true;
    // The window whose application has asked which formats the contents offer, 0 for none; every
    // application, as where that cannot be known, when unset.
    std::optional<quint64> listedBy;

    std::vector<PasteboardItem> contents;

    // Told "pasteboard read", "pasteboard cleared", "pasteboard text <text>", "pasteboard items <n>",
    // "pasteboard prepared".
    std::function<void(const QString&)> onEvent;

private:
    void changed();
};

} // namespace quillmark
