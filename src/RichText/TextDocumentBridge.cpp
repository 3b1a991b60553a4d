#include "RichText/TextDocumentBridge.h"

#include "RichText/ParagraphBlocks.h"
#include "RichText/ReadableColor.h"

#include <QGuiApplication>
#include <QPalette>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

namespace quillmark {

namespace {

// Properties of our own on character formats.
enum Property {
    // Set on linked characters whose underline and foreground are the link's display styling.
    LinkStyled = QTextFormat::UserProperty + 0x5100,
    OwnUnderline,
    OwnForeground,
    // On a block's character format: the paragraph break that precedes the block, when it is not
    // "\n" ("\r", "\r\n" or U+2029), since the document keeps only one kind.
    Separator,
};

QColor toQColor(const RgbColor& c)
{
    return QColor(c.red, c.green, c.blue);
}

RgbColor fromQColor(const QColor& c)
{
    const QColor rgb = c.toRgb();
    return RgbColor{rgb.red(), rgb.green(), rgb.blue()};
}

std::optional<RgbColor> brushColor(const QTextFormat& format, int property)
{
    if (!format.hasProperty(property))
        return std::nullopt;
    const QBrush brush = format.brushProperty(property);
    if (brush.style() == Qt::NoBrush)
        return std::nullopt;
    return fromQColor(brush.color());
}

bool isParagraphBreak(QChar c)
{
    return c == u'\n' || c == u'\r' || c == QChar::ParagraphSeparator;
}

} // namespace

QColor TextDocumentBridge::linkColor()
{
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return QColor(0x00, 0x66, 0xCC);
    // The desktop's link colour, toned where it does not read on the text background or the
    // window that the editor and the previews show the text on (a dark scheme may keep a blue
    // made for a light one).
    const QPalette palette = QGuiApplication::palette();
    return ReadableColor::readableOn(palette.color(QPalette::Link), {palette.color(QPalette::Base), palette.color(QPalette::Window)});
}

QTextCharFormat TextDocumentBridge::charFormat(const TextAttributes& a)
{
    QTextCharFormat format;
    if (a.font) {
        format.setFontFamilies(QStringList{a.font->family});
        format.setFontPointSize(a.font->pointSize);
        format.setFontWeight(a.font->bold ? QFont::Bold : QFont::Normal);
        format.setFontItalic(a.font->italic);
    }
    if (a.strikethrough)
        format.setFontStrikeOut(true);
    if (a.background)
        format.setBackground(toQColor(*a.background));
    if (a.link) {
        format.setAnchor(true);
        format.setAnchorHref(*a.link);
        format.setProperty(LinkStyled, true);
        format.setProperty(OwnUnderline, a.underline);
        if (a.foreground)
            format.setProperty(OwnForeground, toQColor(*a.foreground));
        format.setFontUnderline(true);
        format.setForeground(linkColor());
    } else {
        if (a.underline)
            format.setFontUnderline(true);
        if (a.foreground)
            format.setForeground(toQColor(*a.foreground));
    }
    return format;
}

TextAttributes TextDocumentBridge::attributes(const QTextCharFormat& format, const QFont& defaultFont)
{
    TextAttributes a;
    const bool hasFamily = format.hasProperty(QTextFormat::FontFamilies) || format.hasProperty(QTextFormat::FontFamily);
    if (hasFamily || format.hasProperty(QTextFormat::FontPointSize) || format.hasProperty(QTextFormat::FontWeight)
        || format.hasProperty(QTextFormat::FontItalic)) {
        FontAttributes font;
        const QStringList families = format.fontFamilies().toStringList();
        font.family = !families.isEmpty() ? families.front()
            : format.hasProperty(QTextFormat::FontFamily) ? format.stringProperty(QTextFormat::FontFamily)
                                                           : defaultFont.family();
        font.pointSize = format.hasProperty(QTextFormat::FontPointSize) ? format.fontPointSize() : defaultFont.pointSizeF();
        if (font.pointSize <= 0)
            font.pointSize = 12;
        font.bold = format.hasProperty(QTextFormat::FontWeight) ? format.fontWeight() >= QFont::DemiBold
                                                                : defaultFont.bold();
        font.italic = format.hasProperty(QTextFormat::FontItalic) ? format.fontItalic() : defaultFont.italic();
        a.font = font;
    }
    a.strikethrough = format.fontStrikeOut();
    a.background = brushColor(format, QTextFormat::BackgroundBrush);
    if (format.isAnchor())
        a.link = format.anchorHref();
    if (format.hasProperty(LinkStyled) && a.link) {
        // Keep what the model had under the styling, unless the styling itself was taken off.
        a.underline = format.fontUnderline() && format.boolProperty(OwnUnderline);
        if (format.hasProperty(OwnForeground))
            a.foreground = fromQColor(format.colorProperty(OwnForeground));
        const std::optional<RgbColor> shown = brushColor(format, QTextFormat::ForegroundBrush);
        if (shown != fromQColor(linkColor()))
            a.foreground = shown;
    } else {
        a.underline = format.fontUnderline();
        a.foreground = brushColor(format, QTextFormat::ForegroundBrush);
    }
    return a;
}

QTextBlockFormat TextDocumentBridge::blockFormat(ParagraphAlignment alignment)
{
    QTextBlockFormat format;
    switch (alignment) {
    case ParagraphAlignment::Natural: break;
    case ParagraphAlignment::Left: format.setAlignment(Qt::AlignLeft | Qt::AlignAbsolute); break;
    case ParagraphAlignment::Center: format.setAlignment(Qt::AlignHCenter); break;
    case ParagraphAlignment::Right: format.setAlignment(Qt::AlignRight | Qt::AlignAbsolute); break;
    case ParagraphAlignment::Justified: format.setAlignment(Qt::AlignJustify); break;
    }
    return format;
}

ParagraphAlignment TextDocumentBridge::alignment(const QTextBlockFormat& format)
{
    if (!format.hasProperty(QTextFormat::BlockAlignment))
        return ParagraphAlignment::Natural;
    const Qt::Alignment a = format.alignment() & Qt::AlignHorizontal_Mask;
    if (a & Qt::AlignJustify)
        return ParagraphAlignment::Justified;
    if (a & Qt::AlignHCenter)
        return ParagraphAlignment::Center;
    if (a & Qt::AlignRight)
        return ParagraphAlignment::Right;
    if (a & Qt::AlignLeft)
        return ParagraphAlignment::Left;
    return ParagraphAlignment::Natural;
}

void TextDocumentBridge::fill(QTextDocument& document, const AttributedText& text)
{
    QTextCursor cursor(&document);
    cursor.beginEditBlock();
    cursor.select(QTextCursor::Document);
    cursor.removeSelectedText();
    cursor.setBlockFormat(blockFormat(text.attributesAt(0).alignment));
    cursor.setBlockCharFormat(QTextCharFormat());

    const QString& string = text.string();
    const std::vector<AttributedText::Run>& runs = text.runs();
    const int n = text.length();
    std::size_t runIndex = 0;
    int runStart = 0;
    // Positions only grow, so the run lookup walks forward.
    auto runEndAt = [&](int position) {
        while (runIndex < runs.size() && runStart + runs[runIndex].length <= position) {
            runStart += runs[runIndex].length;
            ++runIndex;
        }
        return runStart + (runIndex < runs.size() ? runs[runIndex].length : 0);
    };
    auto attributesAt = [&](int position) {
        runEndAt(position);
        return runIndex < runs.size() ? runs[runIndex].attributes : TextAttributes();
    };

    int position = 0;
    while (position < n) {
        if (isParagraphBreak(string.at(position))) {
            const int breakLength = string.at(position) == u'\r' && position + 1 < n && string.at(position + 1) == u'\n' ? 2 : 1;
            QTextCharFormat breakFormat = charFormat(attributesAt(position));
            const QString separator = string.mid(position, breakLength);
            if (separator != u"\n")
                breakFormat.setProperty(Separator, separator);
            position += breakLength;
            cursor.insertBlock(blockFormat(attributesAt(position).alignment), breakFormat);
            continue;
        }
        const int runEnd = runEndAt(position);
        int end = position;
        while (end < runEnd && !isParagraphBreak(string.at(end)))
            ++end;
        cursor.insertText(string.mid(position, end - position), charFormat(attributesAt(position)));
        position = end;
    }
    // Long paragraphs stand in blocks short enough to lay out at every keystroke.
    ParagraphBlocks::cutLongBlocks(document, 0, document.characterCount() - 1);
    cursor.endEditBlock();
}

std::unique_ptr<QTextDocument> TextDocumentBridge::toDocument(const AttributedText& text)
{
    auto document = std::make_unique<QTextDocument>();
    fill(*document, text);
    return document;
}

AttributedText TextDocumentBridge::fromDocument(const QTextDocument& document)
{
    const QFont defaultFont = document.defaultFont();
    AttributedText result;
    QString string;
    std::vector<AttributedText::Run> runs;
    auto append = [&](const QString& piece, const TextAttributes& attributes) {
        if (piece.isEmpty())
            return;
        string += piece;
        if (!runs.empty() && runs.back().attributes == attributes)
            runs.back().length += int(piece.size());
        else
            runs.push_back({int(piece.size()), attributes});
    };

    ParagraphAlignment paragraphAlignment = ParagraphAlignment::Natural;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        // A block that goes on with a paragraph has that paragraph's alignment.
        if (block == document.begin() || !ParagraphBlocks::continuesParagraph(block))
            paragraphAlignment = alignment(block.blockFormat());
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (!fragment.isValid())
                continue;
            const QTextCharFormat format = fragment.charFormat();
            if (format.isImageFormat())
                continue; // pictures have no place in the model
            TextAttributes attributes = TextDocumentBridge::attributes(format, defaultFont);
            attributes.alignment = paragraphAlignment;
            QString text = fragment.text();
            text.remove(QChar::ObjectReplacementCharacter);
            append(text, attributes);
        }
        const QTextBlock next = block.next();
        if (next.isValid() && !ParagraphBlocks::continuesParagraph(next)) {
            const QTextCharFormat breakFormat = next.charFormat();
            TextAttributes attributes = TextDocumentBridge::attributes(breakFormat, defaultFont);
            attributes.alignment = paragraphAlignment;
            QString separator = breakFormat.stringProperty(Separator);
            if (separator != u"\r" && separator != u"\r\n" && separator != QString(QChar::ParagraphSeparator))
                separator = QStringLiteral("\n");
            append(separator, attributes);
        }
    }
    return AttributedText(string, std::move(runs));
}

void TextDocumentBridge::modify(QTextCursor& cursor, const std::function<void(TextAttributes&)>& change)
{
    QTextDocument* document = cursor.document();
    const QFont defaultFont = document ? document->defaultFont() : QFont();
    if (!cursor.hasSelection()) {
        TextAttributes attributes = TextDocumentBridge::attributes(cursor.charFormat(), defaultFont);
        change(attributes);
        cursor.setCharFormat(charFormat(attributes));
        return;
    }
    const int from = cursor.selectionStart();
    const int to = cursor.selectionEnd();
    cursor.beginEditBlock();
    int position = from;
    while (position < to) {
        // The format of the character after `position` and how far it reaches.
        QTextCursor probe(document);
        probe.setPosition(position);
        const QTextBlock block = probe.block();
        int end = to;
        QTextCharFormat format;
        bool found = false;
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (fragment.position() <= position && position < fragment.position() + fragment.length()) {
                format = fragment.charFormat();
                end = std::min(to, fragment.position() + fragment.length());
                found = true;
                break;
            }
        }
        if (!found) {
            // The block's separator: it carries the next block's character format.
            end = std::min(to, block.position() + block.length());
            const QTextBlock next = block.next();
            // A seam between the blocks of one paragraph is no character of the text.
            if (next.isValid() && !ParagraphBlocks::continuesParagraph(next)) {
                QTextCursor blockCursor(next);
                TextAttributes attributes = TextDocumentBridge::attributes(next.charFormat(), defaultFont);
                change(attributes);
                QTextCharFormat changed = charFormat(attributes);
                const QVariant separator = next.charFormat().property(Separator);
                if (separator.isValid())
                    changed.setProperty(Separator, separator);
                blockCursor.setBlockCharFormat(changed);
            }
            position = std::max(end, position + 1);
            continue;
        }
        TextAttributes attributes = TextDocumentBridge::attributes(format, defaultFont);
        change(attributes);
        QTextCursor range(document);
        range.setPosition(position);
        range.setPosition(end, QTextCursor::KeepAnchor);
        range.setCharFormat(charFormat(attributes));
        position = end;
    }
    cursor.endEditBlock();
}

} // namespace quillmark
