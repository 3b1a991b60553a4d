#include "Editor/PlainTextView.h"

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
        if (m_pushing)
            return;
        m_isEditing = true;
        emit textEdited(toPlainText());
    });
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
    if (toPlainText() == text)
        return;
    const int start = textCursor().selectionStart();
    {
        const QScopedValueRollback pushing(m_pushing, true);
        // Replacing the whole document also clears the undo history: a loaded text is no edit.
        setPlainText(text);
    }
    QTextCursor caret(document());
    caret.setPosition(std::min(start, int(text.size())));
    setTextCursor(caret);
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
