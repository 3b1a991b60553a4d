#pragma once

#include "Platform/Pasteboard.h"

namespace quillmark {

// The CLIPBOARD selection through QClipboard. X11 has one item: the set of formats its owner
// offers. Our own contents are served from the main event loop while another client reads them.
// Main thread, with a QGuiApplication.
class ClipboardPasteboard final : public Pasteboard {
public:
    std::optional<QString> plainText() override;
    std::vector<PasteboardItem> items() override;
    void clear() override;
    void setPlainText(const QString& text) override;
    void writeItems(const std::vector<PasteboardItem>& items) override;
};

} // namespace quillmark
