#pragma once

#include "RichText/AttributedText.h"

#include <QTextEdit>

namespace quillmark {

// A read-only, selectable view of rich text, without a background of its own, that scrolls when
// the text is longer than the view.
class RichTextPreview final : public QTextEdit {
    Q_OBJECT
public:
    explicit RichTextPreview(const AttributedText& attributedString, QWidget* parent = nullptr);

    // Replaces the whole text.
    void setAttributedString(const AttributedText& attributedString);
    // Free space around the text, inside the scrolling area. Kept in the document rather than as
    // viewport margins, which a widget style sheet may lay out again on its own terms.
    void setPadding(int points) { document()->setDocumentMargin(points); }

protected:
    QMimeData* createMimeDataFromSelection() const override;
};

} // namespace quillmark
