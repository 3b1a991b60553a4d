#include "Editor/RichTextFormatting.h"

#include "RichText/ParagraphBlocks.h"
#include "RichText/TextDocumentBridge.h"

#include <QFont>
#include <QFontInfo>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>

#include <algorithm>
#include <functional>

namespace quillmark::RichTextFormatting {

namespace {

using Change = std::function<void(TextAttributes&)>;

// A change of the selection's characters, or of what is typed next when nothing is selected.
void change(QTextEdit& view, const Change& change)
{
    QTextCursor cursor = view.textCursor();
    if (cursor.hasSelection()) {
        TextDocumentBridge::modify(cursor, change);
        return;
    }
    TextAttributes typing = TextDocumentBridge::attributes(view.currentCharFormat(), view.document()->defaultFont());
    change(typing);
    view.setCurrentCharFormat(TextDocumentBridge::charFormat(typing));
}

TextAttributes typingOrFirstSelected(const QTextEdit& view)
{
    const QTextCursor cursor = view.textCursor();
    if (cursor.hasSelection())
        return attributesAt(*view.document(), cursor.selectionStart());
    return TextDocumentBridge::attributes(view.currentCharFormat(), view.document()->defaultFont());
}

} // namespace

FontAttributes defaultFont(const QTextDocument& document)
{
    // The family the font resolves to, not an alias such as "Sans Serif" that other programs
    // reading the stored body would not know.
    const QFontInfo info(document.defaultFont());
    return FontAttributes{info.family(), info.pointSizeF() > 0 ? info.pointSizeF() : 12.0, info.weight() >= QFont::DemiBold,
                          info.italic()};
}

int textLength(const QTextDocument& document)
{
    return std::max(0, document.characterCount() - 1);
}

TextAttributes attributesAt(const QTextDocument& document, int position)
{
    if (position < 0 || position >= textLength(document))
        return {};
    const QTextBlock block = document.findBlock(position);
    const QFont fallback = document.defaultFont();
    TextAttributes attributes;
    if (position == block.position() + block.length() - 1) {
        // A paragraph break carries the character format of the paragraph it starts.
        attributes = TextDocumentBridge::attributes(block.next().charFormat(), fallback);
    } else {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (fragment.position() <= position && position < fragment.position() + fragment.length()) {
                attributes = TextDocumentBridge::attributes(fragment.charFormat(), fallback);
                break;
            }
        }
    }
    attributes.alignment = TextDocumentBridge::alignment(block.blockFormat());
    return attributes;
}

void toggleTrait(QTextEdit& view, Trait trait)
{
    const FontAttributes fallback = defaultFont(*view.document());
    change(view, [&](TextAttributes& a) {
        FontAttributes font = a.font.value_or(fallback);
        bool& flag = trait == Trait::bold ? font.bold : font.italic;
        flag = !flag;
        a.font = font;
    });
}

void toggleLineStyle(QTextEdit& view, LineStyle style)
{
    const TextAttributes first = typingOrFirstSelected(view);
    const bool on = !(style == LineStyle::underline ? first.underline : first.strikethrough);
    change(view, [&](TextAttributes& a) { (style == LineStyle::underline ? a.underline : a.strikethrough) = on; });
}

void adjustFontSize(QTextEdit& view, double delta)
{
    const FontAttributes fallback = defaultFont(*view.document());
    change(view, [&](TextAttributes& a) {
        FontAttributes font = a.font.value_or(fallback);
        font.pointSize = std::max(font.pointSize + delta, kMinimumPointSize);
        a.font = font;
    });
}

void setAlignment(QTextEdit& view, ParagraphAlignment alignment)
{
    QTextDocument& document = *view.document();
    const int length = textLength(document);
    if (length == 0)
        return;
    const QTextCursor selection = view.textCursor();
    const int from = selection.hasSelection() ? selection.selectionStart() : 0;
    const int to = selection.hasSelection() ? selection.selectionEnd() : length;
    // Alignment belongs to whole paragraphs: the first and the last one the range touches, and
    // every one between. A range that ends just after a paragraph break does not touch the next.
    // A long paragraph stands in several blocks, all of which take its alignment.
    QTextBlock first = document.findBlock(from);
    while (ParagraphBlocks::continuesParagraph(first))
        first = first.previous();
    QTextBlock last = document.findBlock(std::max(from, to - 1));
    while (ParagraphBlocks::continuesParagraph(last.next()))
        last = last.next();
    const QTextBlockFormat aligned = TextDocumentBridge::blockFormat(alignment);
    QTextCursor edit(&document);
    edit.beginEditBlock();
    for (QTextBlock block = first; block.isValid(); block = block.next()) {
        QTextBlockFormat format = block.blockFormat();
        format.setAlignment(aligned.alignment());
        QTextCursor(block).setBlockFormat(format);
        if (block == last)
            break;
    }
    edit.endEditBlock();
}

void applyFont(QTextEdit& view, const QFont& font)
{
    const FontAttributes fallback = defaultFont(*view.document());
    change(view, [&](TextAttributes& a) {
        FontAttributes chosen = a.font.value_or(fallback);
        if (!font.family().isEmpty())
            chosen.family = font.family();
        if (font.pointSizeF() > 0)
            chosen.pointSize = font.pointSizeF();
        chosen.bold = font.weight() >= QFont::DemiBold;
        chosen.italic = font.italic();
        a.font = chosen;
        a.underline = font.underline();
        a.strikethrough = font.strikeOut();
    });
}

QFont currentFont(const QTextEdit& view)
{
    const TextAttributes attributes = typingOrFirstSelected(view);
    const FontAttributes font = attributes.font.value_or(defaultFont(*view.document()));
    QFont result(font.family);
    result.setPointSizeF(font.pointSize);
    result.setBold(font.bold);
    result.setItalic(font.italic);
    result.setUnderline(attributes.underline);
    result.setStrikeOut(attributes.strikethrough);
    return result;
}

void setLink(QTextDocument& document, TextRange range, const std::optional<QString>& link)
{
    const int length = textLength(document);
    const int from = std::clamp(range.location, 0, length);
    const int to = std::clamp(range.location + std::max(range.length, 0), from, length);
    if (from == to)
        return;
    QTextCursor cursor(&document);
    cursor.setPosition(from);
    cursor.setPosition(to, QTextCursor::KeepAnchor);
    TextDocumentBridge::modify(cursor, [&](TextAttributes& a) { a.link = link; });
}

bool hasLink(const QTextDocument& document, TextRange range)
{
    const int length = textLength(document);
    const int from = std::clamp(range.location, 0, length);
    const int to = std::clamp(range.location + std::max(range.length, 0), from, length);
    for (QTextBlock block = document.findBlock(from); block.isValid() && block.position() < to; block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (fragment.position() < to && fragment.position() + fragment.length() > from && fragment.charFormat().isAnchor())
                return true;
        }
    }
    return false;
}

void endLinkAtCaret(QTextEdit& view)
{
    const QTextCursor cursor = view.textCursor();
    if (cursor.hasSelection())
        return;
    const QTextCharFormat typing = view.currentCharFormat();
    if (!typing.isAnchor())
        return;
    QTextBlock block = cursor.block();
    int position = cursor.position();
    // At the seam of a long paragraph's blocks the next character is in the next block.
    if (position == block.position() + block.length() - 1 && ParagraphBlocks::continuesParagraph(block.next())) {
        block = block.next();
        position = block.position();
    }
    // Qt gives the caret the formatting of the character before it, or, at the start of a
    // paragraph that holds text, of the character after it.
    if (position < block.position() + block.length() - 1) {
        const TextAttributes next = attributesAt(*view.document(), position);
        if (next.link && *next.link == typing.anchorHref())
            return;
    }
    TextAttributes attributes = TextDocumentBridge::attributes(typing, view.document()->defaultFont());
    attributes.link.reset();
    view.setCurrentCharFormat(TextDocumentBridge::charFormat(attributes));
}

} // namespace quillmark::RichTextFormatting
