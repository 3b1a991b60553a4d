#include "Editor/FormattableTextView.h"

#include "Editor/ParagraphSeams.h"
#include "RichText/HtmlWriter.h"
#include "RichText/ParagraphBlocks.h"
#include "RichText/RtfReader.h"
#include "RichText/RtfWriter.h"
#include "RichText/TextDocumentBridge.h"

#include <QContextMenuEvent>
#include <QFontDialog>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QPointer>
#include <QScopeGuard>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>

#include <memory>

namespace quillmark {

namespace {

const QString kRtfType = QStringLiteral("text/rtf");

// Qt's HTML reader shows links underlined in the link colour; that is display styling, not part
// of the pasted text.
void dropHtmlLinkStyling(AttributedText& text)
{
    const RgbColor linkColor{TextDocumentBridge::linkColor().red(), TextDocumentBridge::linkColor().green(),
                             TextDocumentBridge::linkColor().blue()};
    for (const TextRange& range : text.runsOf(TextAttribute::Link)) {
        if (!text.attributesAt(range.location).link)
            continue;
        text.setUnderline(range, false);
        for (const TextRange& colored : text.runsOf(TextAttribute::Foreground, range)) {
            if (text.attributesAt(colored.location).foreground == linkColor)
                text.setForeground(colored, std::nullopt);
        }
    }
}

} // namespace

FormattableTextView::FormattableTextView(QWidget* parent) : QTextEdit(parent)
{
    setObjectName(QStringLiteral("richTextView"));
    setAcceptRichText(true);
    setUndoRedoEnabled(true);
    setAutoFormatting(QTextEdit::AutoNone);
    setLineWrapMode(QTextEdit::WidgetWidth);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setFrameShape(QFrame::NoFrame);
    document()->setDocumentMargin(10);
    // No minimum height of its own: it scrolls, and a column too short for a minimum (a large
    // font, the link panel open) would cut its lower part off instead.
    connect(this, &QTextEdit::cursorPositionChanged, this, [this] { RichTextFormatting::endLinkAtCaret(*this); });
}

std::optional<FormattableTextView::Shortcut> FormattableTextView::shortcutFor(const QKeyEvent& event)
{
    // The keypad flag says where a key is, not which modifiers are held.
    const Qt::KeyboardModifiers modifiers = event.modifiers() & ~Qt::KeypadModifier;
    if (modifiers == (Qt::ControlModifier | Qt::ShiftModifier))
        return event.key() == Qt::Key_X ? std::optional(Shortcut::strikethrough) : std::nullopt;
    if (modifiers != Qt::ControlModifier)
        return std::nullopt;
    switch (event.key()) {
    case Qt::Key_B: return Shortcut::bold;
    case Qt::Key_I: return Shortcut::italic;
    case Qt::Key_U: return Shortcut::underline;
    case Qt::Key_K: return Shortcut::link;
    default: return std::nullopt;
    }
}

bool FormattableTextView::event(QEvent* event)
{
    // Claimed before any window shortcut sees them; every other combination (Control+S among
    // them) goes on to the window.
    if (event->type() == QEvent::ShortcutOverride && shortcutFor(*static_cast<QKeyEvent*>(event))) {
        event->accept();
        return true;
    }
    return QTextEdit::event(event);
}

void FormattableTextView::keyPressEvent(QKeyEvent* event)
{
    if (const std::optional<Shortcut> shortcut = shortcutFor(*event)) {
        perform(*shortcut);
        event->accept();
        return;
    }
    // The caret may have come to the end of a link without moving: a link set or taken off around it.
    if (!event->text().isEmpty())
        RichTextFormatting::endLinkAtCaret(*this);
    if (!isReadOnly()) {
        QTextCursor cursor = textCursor();
        if (ParagraphSeams::handleKey(cursor, *event, false)) {
            setTextCursor(cursor);
            ensureCursorVisible();
            event->accept();
            return;
        }
    }
    if (event->matches(QKeySequence::Paste)) {
        // Qt brings the caret into view after the paste, which would lay out all that stands
        // above it: a hold the paste takes lasts until then.
        m_pasteKey = true;
        const auto release = qScopeGuard([this] {
            m_pasteKey = false;
            m_pasteHold.reset();
        });
        QTextEdit::keyPressEvent(event);
        return;
    }
    const QTextCursor before = textCursor();
    QTextEdit::keyPressEvent(event);
    if (ParagraphSeams::isCharacterOrWordMove(*event) && ParagraphSeams::stoodStill(before, textCursor()))
        QTextEdit::keyPressEvent(event);
}

void FormattableTextView::perform(Shortcut shortcut)
{
    switch (shortcut) {
    case Shortcut::bold: toggleTrait(RichTextFormatting::Trait::bold); break;
    case Shortcut::italic: toggleTrait(RichTextFormatting::Trait::italic); break;
    case Shortcut::underline: toggleAttribute(RichTextFormatting::LineStyle::underline); break;
    case Shortcut::strikethrough: toggleAttribute(RichTextFormatting::LineStyle::strikethrough); break;
    case Shortcut::link:
        if (m_linkShortcut)
            m_linkShortcut();
        break;
    }
}

void FormattableTextView::toggleTrait(RichTextFormatting::Trait trait)
{
    RichTextFormatting::toggleTrait(*this, trait);
}

void FormattableTextView::toggleAttribute(RichTextFormatting::LineStyle style)
{
    RichTextFormatting::toggleLineStyle(*this, style);
}

void FormattableTextView::contextMenuEvent(QContextMenuEvent* event)
{
    std::unique_ptr<QMenu> menu(createStandardContextMenu(event->pos()));
    menu->addSeparator();
    QAction* font = menu->addAction(QStringLiteral("Font\u2026"));
    font->setObjectName(QStringLiteral("fontPanelAction"));
    connect(font, &QAction::triggered, this, &FormattableTextView::openFontPanel);
    menu->exec(event->globalPos());
}

void FormattableTextView::openFontPanel()
{
    auto* dialog = new QFontDialog(RichTextFormatting::currentFont(*this), this);
    dialog->setObjectName(QStringLiteral("fontPanel"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &QFontDialog::fontSelected, this,
            [view = QPointer<FormattableTextView>(this)](const QFont& font) {
                if (view)
                    RichTextFormatting::applyFont(*view, font);
            });
    dialog->open();
}

std::optional<AttributedText> FormattableTextView::richContent(const QMimeData& source, const QFont& defaultFont)
{
    std::optional<AttributedText> text;
    if (source.hasFormat(kRtfType))
        text = RtfReader::read(source.data(kRtfType));
    if (!text && source.hasHtml()) {
        QTextDocument document;
        document.setDefaultFont(defaultFont);
        document.setHtml(source.html());
        text = TextDocumentBridge::fromDocument(document);
        dropHtmlLinkStyling(*text);
    }
    if (text)
        stripNeutralColors(*text);
    return text;
}

bool FormattableTextView::canInsertFromMimeData(const QMimeData* source) const
{
    return source->hasFormat(kRtfType) || source->hasHtml() || (source->hasText() && !source->text().isEmpty());
}

void FormattableTextView::insertFromMimeData(const QMimeData* source)
{
    const std::optional<AttributedText> rich = richContent(*source, document()->defaultFont());
    if (!rich && !source->hasText())
        return;
    // Qt would lay out all that a large paste brings before the window could answer.
    if ((rich ? rich->length() : source->text().size()) > ParagraphBlocks::kLongestBlock && !m_pasteHold)
        m_pasteHold.emplace(*this);
    const auto release = qScopeGuard([this] {
        if (!m_pasteKey)
            m_pasteHold.reset();
    });
    QTextCursor cursor = textCursor();
    if (rich) {
        const std::unique_ptr<QTextDocument> pasted = TextDocumentBridge::toDocument(*rich);
        cursor.beginEditBlock();
        const int from = cursor.selectionStart();
        cursor.insertFragment(QTextDocumentFragment(pasted.get()));
        // What was pasted may have made the paragraph at either end too long for one block.
        ParagraphBlocks::cutLongBlocks(*document(), from, cursor.position());
        cursor.endEditBlock();
    } else {
        // Plain text takes the formatting of what is typed at the caret.
        ParagraphBlocks::insertPlainText(cursor, source->text());
    }
    setTextCursor(cursor);
    ensureCursorVisible();
}

QMimeData* FormattableTextView::createMimeDataFromSelection() const
{
    const QTextCursor cursor = textCursor();
    std::unique_ptr<QMimeData> formats(QTextEdit::createMimeDataFromSelection());
    if (!formats || !cursor.hasSelection())
        return formats.release();
    // Qt's own copy lists only the formats it makes itself, so it is copied into a plain one. Our
    // RTF travels with it, so a paste here (or a drag within the view) brings the formatting back
    // exactly, and other programs get it too.
    const int start = ParagraphBlocks::textPosition(*document(), cursor.selectionStart());
    const int end = ParagraphBlocks::textPosition(*document(), cursor.selectionEnd());
    const AttributedText selected = TextDocumentBridge::fromDocument(*document()).mid({start, end - start});
    // Qt's own formats show the seams of a long paragraph as paragraph breaks; where the selection
    // crosses one, the text and its HTML are written from the model instead.
    const bool crossesSeam = end - start != cursor.selectionEnd() - cursor.selectionStart();
    auto* data = new QMimeData;
    if (crossesSeam) {
        data->setText(selected.string());
        data->setData(QStringLiteral("text/html"), HtmlWriter::write(selected));
    } else {
        for (const QString& format : formats->formats())
            data->setData(format, formats->data(format));
    }
    data->setData(kRtfType, RtfWriter::write(selected));
    return data;
}

} // namespace quillmark
