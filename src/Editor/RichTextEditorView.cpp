#include "Editor/RichTextEditorView.h"

#include "Editor/FormattableTextView.h"
#include "RichText/ParagraphBlocks.h"
#include "RichText/TextDocumentBridge.h"

#include <QEvent>
#include <QScopedValueRollback>
#include <QTextCursor>
#include <QTextDocument>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

namespace quillmark {

RichTextEditorView::RichTextEditorView(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("richTextEditor"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_textView = new FormattableTextView(this);
    layout->addWidget(m_textView);
    m_textView->installEventFilter(this);
    connect(m_textView->document(), &QTextDocument::contentsChanged, this, [this] {
        if (m_pushing)
            return;
        m_isEditing = true;
        m_shown = TextDocumentBridge::fromDocument(*m_textView->document());
        emit attributedTextEdited();
    });
}

void RichTextEditorView::setOnLinkShortcut(std::function<void()> handler)
{
    m_textView->setLinkShortcutHandler(std::move(handler));
}

void RichTextEditorView::setAttributedText(const AttributedText& text)
{
    if (m_isEditing) {
        m_pending = text;
        return;
    }
    push(text);
}

void RichTextEditorView::push(const AttributedText& text)
{
    m_pending.reset();
    if (text == m_shown)
        return;
    const int start = ParagraphBlocks::textPosition(*m_textView->document(), m_textView->textCursor().selectionStart());
    {
        const QScopedValueRollback pushing(m_pushing, true);
        TextDocumentBridge::fill(*m_textView->document(), text);
        // A loaded body is no edit: undo must never bring back what was shown before it.
        m_textView->document()->clearUndoRedoStacks();
    }
    // Read back rather than copied, so that the comparison above always sees what the view holds.
    m_shown = TextDocumentBridge::fromDocument(*m_textView->document());
    QTextCursor caret(m_textView->document());
    caret.setPosition(ParagraphBlocks::documentPosition(*m_textView->document(), std::min(start, m_shown.length())));
    m_textView->setTextCursor(caret);
}

void RichTextEditorView::endEditing()
{
    m_isEditing = false;
    // Taken out first: the push clears what is pending.
    if (std::optional<AttributedText> pending = std::exchange(m_pending, std::nullopt))
        push(*pending);
}

bool RichTextEditorView::eventFilter(QObject* watched, QEvent* event)
{
    // A view that is not shown cannot be being typed in.
    if (watched == m_textView && (event->type() == QEvent::FocusOut || event->type() == QEvent::Hide))
        endEditing();
    return QWidget::eventFilter(watched, event);
}

} // namespace quillmark
