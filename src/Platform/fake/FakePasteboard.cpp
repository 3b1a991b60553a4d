#include "Platform/fake/FakePasteboard.h"

namespace quillmark {

std::optional<QString> FakePasteboard::plainText()
{
    return plainTextOf(contents);
}

std::vector<PasteboardItem> FakePasteboard::items()
{
    if (onEvent)
        onEvent(QStringLiteral("pasteboard read"));
    return contents;
}

void FakePasteboard::copyElsewhere(const QString& text)
{
    contents = {PasteboardItem{{{QStringLiteral("text/plain"), text.toUtf8()}}}};
    owned = false;
    changed();
}

void FakePasteboard::changed()
{
    if (changes)
        ++*changes;
}

void FakePasteboard::prepareToWrite()
{
    if (onEvent)
        onEvent(QStringLiteral("pasteboard prepared"));
}

void FakePasteboard::clear()
{
    contents.clear();
    owned = true;
    changed();
    if (onEvent)
        onEvent(QStringLiteral("pasteboard cleared"));
}

bool FakePasteboard::setPlainText(const QString& text)
{
    contents = {PasteboardItem{{{QStringLiteral("text/plain"), text.toUtf8()}}}};
    owned = true;
    changed();
    if (onEvent)
        onEvent(QStringLiteral("pasteboard text ") + text);
    return keptWritten();
}

bool FakePasteboard::writeItems(const std::vector<PasteboardItem>& newItems)
{
    contents = newItems;
    owned = true;
    changed();
    if (onEvent)
        onEvent(QStringLiteral("pasteboard items ") + QString::number(newItems.size()));
    return keptWritten();
}

bool FakePasteboard::keptWritten()
{
    if (!retakenWith)
        return true;
    copyElsewhere(*retakenWith);
    if (onEvent)
        onEvent(QStringLiteral("pasteboard taken back"));
    return false;
}

} // namespace quillmark
