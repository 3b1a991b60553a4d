#pragma once

#include <QPlainTextEdit>

#include <optional>

namespace quillmark {

// The plain body's editing surface. Every change the user makes is reported at once through
// textEdited(). A text the editor pushes with setText() never counts as an edit and never
// overwrites what is being typed: while the user is editing (from the first change until the view
// loses the focus or is hidden) it waits and is shown when the editing ends. An equal text changes nothing,
// the selection included; another text leaves a caret at the old selection's start, clamped to
// the new text's length in UTF-16 units, and starts a fresh undo history.
//
// A line of any length stays quick to show and to edit: the document holds a long one in
// several blocks (ParagraphBlocks), and text() and what is copied are the text without the seams,
// character for character as it was put in. Read the text through text(), not toPlainText().
class PlainTextView final : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit PlainTextView(QWidget* parent = nullptr);

    void setText(const QString& text);
    QString text() const;
    bool isEditing() const { return m_isEditing; }
    // Puts `text` in place of the selection as typed; the caret ends after it.
    void insertText(const QString& text);

signals:
    void textEdited(const QString& text);

protected:
    void focusOutEvent(QFocusEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    QMimeData* createMimeDataFromSelection() const override;
    void insertFromMimeData(const QMimeData* source) override;

private:
    void push(const QString& text);
    void endEditing();

    bool m_isEditing = false;
    bool m_pushing = false;
    std::optional<QString> m_pending;
};

} // namespace quillmark
