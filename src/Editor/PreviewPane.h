#pragma once

#include <QFrame>


#include "Editor/PlainTextView.h"

namespace quillmark {

// The read-only preview of a body with its macros resolved, shown in place of the editor. The text
// is shown as it is: selectable, never edited, never read as markup, with no links to click.
class PreviewPane final : public QFrame {
    Q_OBJECT
public:
    explicit PreviewPane(QWidget* parent = nullptr);

    void setText(const QString& text);
    QString text() const;
    QPlainTextEdit* textView() const { return m_text; }

private:
    PlainTextView* m_text = nullptr;
};

} // namespace quillmark
