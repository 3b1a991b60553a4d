#include "Platform/linux/ClipboardPasteboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include <set>

namespace quillmark {

namespace {

QClipboard* clipboard()
{
    return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) ? QGuiApplication::clipboard() : nullptr;
}

// Formats Qt derives from others; written back as raw bytes they would be served wrongly.
bool isDerivedFormat(const QString& format)
{
    return format == QLatin1String("application/x-qt-image");
}

} // namespace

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
    if (QClipboard* board = clipboard())
        board->clear(QClipboard::Clipboard);
}

void ClipboardPasteboard::setPlainText(const QString& text)
{
    if (QClipboard* board = clipboard())
        board->setText(text, QClipboard::Clipboard);
}

void ClipboardPasteboard::writeItems(const std::vector<PasteboardItem>& items)
{
    QClipboard* board = clipboard();
    if (!board)
        return;
    auto* data = new QMimeData();
    std::set<QString> written;
    for (const PasteboardItem& item : items) {
        for (const auto& [format, bytes] : item.representations) {
            if (written.insert(format).second)
                data->setData(format, bytes);
        }
    }
    board->setMimeData(data, QClipboard::Clipboard);
}

} // namespace quillmark
