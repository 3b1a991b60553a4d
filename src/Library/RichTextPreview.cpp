#include "Library/RichTextPreview.h"

#include "RichText/HtmlWriter.h"
#include "RichText/ParagraphBlocks.h"
#include "RichText/TextDocumentBridge.h"

#include <QMimeData>
#include <QTextCursor>

namespace quillmark {

RichTextPreview::RichTextPreview(const AttributedText& attributedString, QWidget* parent) : QTextEdit(parent)
{
    setObjectName(QStringLiteral("richTextPreview"));
    setReadOnly(true);
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    setFrameShape(QFrame::NoFrame);
    setAutoFillBackground(false);
    viewport()->setAutoFillBackground(false);
    setStyleSheet(QStringLiteral("QTextEdit { background: transparent; }"));
    document()->setDocumentMargin(0);
    setUndoRedoEnabled(false);
    setAttributedString(attributedString);
}

void RichTextPreview::setAttributedString(const AttributedText& attributedString)
{
    TextDocumentBridge::fill(*document(), attributedString);
}

QMimeData* RichTextPreview::createMimeDataFromSelection() const
{
    const QTextCursor cursor = textCursor();
    const int start = ParagraphBlocks::textPosition(*document(), cursor.selectionStart());
    const int end = ParagraphBlocks::textPosition(*document(), cursor.selectionEnd());
    // Qt's own copy shows the seams of a long paragraph as paragraph breaks: across one, the text
    // and its HTML are written from the model.
    if (end - start == cursor.selectionEnd() - cursor.selectionStart())
        return QTextEdit::createMimeDataFromSelection();
    const AttributedText selected = TextDocumentBridge::fromDocument(*document()).mid({start, end - start});
    auto* data = new QMimeData;
    data->setText(selected.string());
    data->setData(QStringLiteral("text/html"), HtmlWriter::write(selected));
    return data;
}

} // namespace quillmark
