#include "Editor/PlainTextView.h"

#include "Editor/ParagraphSeams.h"
#include "RichText/ParagraphBlocks.h"

#include <QKeyEvent>
#include <QMimeData>
#include <QScopedValueRollback>
#include <QTextCursor>

#include <utility>

namespace quillmark {

PlainTextView::PlainTextView(QWidget* parent) : QPlainTextEdit(parent)
{
    setObjectName(QStringLiteral("plainTextView"));
    setUndoRedoEnabled(true);
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFrameShape(QFrame::NoFrame);
    document()->setDocumentMargin(8);
    connect(this, &QPlainTextEdit::textChanged, this, [this] {
        // A view that only shows (the preview) is never edited: its document changes only by
        // what it is given.
        if (m_pushing || isReadOnly())
            return;
        m_isEditing = true;
        emit textEdited(text());
    });
}

QString PlainTextView::text() const
{
    return ParagraphBlocks::plainText(*document());
}

void PlainTextView::setText(const QString& text)
{
    if (m_isEditing) {
        m_pending = text;
        return;
    }
    push(text);
}

void PlainTextView::push(const QString& text)
{
    m_pending.reset();
    if (this->text() == text)
        return;
    const int start = ParagraphBlocks::textPosition(*document(), textCursor().selectionStart());
    {
        const QScopedValueRollback pushing(m_pushing, true);
        // Replacing the whole document also clears the undo history: a loaded text is no edit.
        document()->setUndoRedoEnabled(false);
        QTextCursor all(document());
        all.select(QTextCursor::Document);
        ParagraphBlocks::insertPlainText(all, text);
        document()->setUndoRedoEnabled(true);
        document()->setModified(false);
    }
    QTextCursor caret(document());
    caret.setPosition(ParagraphBlocks::documentPosition(*document(), std::min(start, int(text.size()))));
    setTextCursor(caret);
}

void PlainTextView::insertText(const QString& text)
{
    QTextCursor cursor = textCursor();
    ParagraphBlocks::insertPlainText(cursor, text);
    setTextCursor(cursor);
    ensureCursorVisible();
}

void PlainTextView::keyPressEvent(QKeyEvent* event)
{
    if (!isReadOnly()) {
        QTextCursor cursor = textCursor();
        // Shift+Return too: a line separator would stay in the text as U+2028, not as a line break.
        if (ParagraphSeams::handleKey(cursor, *event, true)) {
            setTextCursor(cursor);
            ensureCursorVisible();
            event->accept();
            return;
        }
    }
    const QTextCursor before = textCursor();
    QPlainTextEdit::keyPressEvent(event);
    if (ParagraphSeams::isCharacterOrWordMove(*event) && ParagraphSeams::stoodStill(before, textCursor()))
        QPlainTextEdit::keyPressEvent(event);
}

QMimeData* PlainTextView::createMimeDataFromSelection() const
{
    auto* data = new QMimeData;
    data->setText(ParagraphBlocks::selectedText(textCursor()));
    return data;
}

void PlainTextView::insertFromMimeData(const QMimeData* source)
{
    if (!source || !source->hasText() || isReadOnly())
        return;
    insertText(source->text());
}

void PlainTextView::focusOutEvent(QFocusEvent* event)
{
    QPlainTextEdit::focusOutEvent(event);
    endEditing();
}

void PlainTextView::hideEvent(QHideEvent* event)
{
    QPlainTextEdit::hideEvent(event);
    // A view that is not shown cannot be being typed in.
    endEditing();
}

void PlainTextView::endEditing()
{
    m_isEditing = false;
    // Taken out first: the push clears what is pending.
    if (std::optional<QString> pending = std::exchange(m_pending, std::nullopt))
        push(*pending);
}

} // namespace quillmark
