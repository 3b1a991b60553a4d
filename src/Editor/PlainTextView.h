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
class PlainTextView final : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit PlainTextView(QWidget* parent = nullptr);

    void setText(const QString& text);
    QString text() const { return toPlainText(); }
    bool isEditing() const { return m_isEditing; }

signals:
    void textEdited(const QString& text);

protected:
    void focusOutEvent(QFocusEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void push(const QString& text);
    void endEditing();

    bool m_isEditing = false;
    bool m_pushing = false;
    std::optional<QString> m_pending;
};

} // namespace quillmark
