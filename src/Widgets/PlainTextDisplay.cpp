#include "Widgets/PlainTextDisplay.h"

#include "RichText/ParagraphBlocks.h"

#include <QMimeData>
#include <QTextCursor>

namespace quillmark {

PlainTextDisplay::PlainTextDisplay(QWidget* parent) : QPlainTextEdit(parent)
{
    setReadOnly(true);
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    setUndoRedoEnabled(false);
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setFrameShape(QFrame::NoFrame);
    setAutoFillBackground(false);
    viewport()->setAutoFillBackground(false);
    setStyleSheet(QStringLiteral("QPlainTextEdit { background: transparent; }"));
    document()->setDocumentMargin(0);
}

void PlainTextDisplay::setText(const QString& text)
{
    if (this->text() == text)
        return;
    QTextCursor all(document());
    all.select(QTextCursor::Document);
    ParagraphBlocks::insertPlainText(all, text);
    moveCursor(QTextCursor::Start);
}

QString PlainTextDisplay::text() const
{
    return ParagraphBlocks::plainText(*document());
}

QMimeData* PlainTextDisplay::createMimeDataFromSelection() const
{
    auto* data = new QMimeData;
    data->setText(ParagraphBlocks::selectedText(textCursor()));
    return data;
}

} // namespace quillmark
