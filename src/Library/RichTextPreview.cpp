#include "Library/RichTextPreview.h"

#include "RichText/TextDocumentBridge.h"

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

} // namespace quillmark
