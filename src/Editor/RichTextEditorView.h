#pragma once

#include "RichText/AttributedText.h"

#include <QWidget>

#include <functional>
#include <optional>

namespace quillmark {

class FormattableTextView;

// The rich body's editing surface: keeps the editor's attributed body and its FormattableTextView in
// step both ways. Every change the user makes (typing, paste, a shortcut applied to a selection,
// an undo) is reported at once through attributedTextEdited(). A body the editor pushes with
// setAttributedText() never counts as an edit and never overwrites what is being typed: while
// the user is editing (from the first change until the view loses the focus or is hidden) it
// waits. A body equal to the shown one (same characters, same attributes) changes nothing, the
// selection included; another one leaves a caret at the old selection's start, clamped to the new
// length in UTF-16 units, and starts a fresh undo history.
class RichTextEditorView final : public QWidget {
    Q_OBJECT
public:
    explicit RichTextEditorView(QWidget* parent = nullptr);

    FormattableTextView* textView() const { return m_textView; }

    void setAttributedText(const AttributedText& text);
    // What the view shows, as the model.
    const AttributedText& attributedText() const { return m_shown; }
    bool isEditing() const { return m_isEditing; }

    // Called for Control+K in the text view.
    void setOnLinkShortcut(std::function<void()> handler);

signals:
    void attributedTextEdited();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void push(const AttributedText& text);
    void endEditing();

    FormattableTextView* m_textView = nullptr;
    AttributedText m_shown;
    bool m_isEditing = false;
    bool m_pushing = false;
    std::optional<AttributedText> m_pending;
};

} // namespace quillmark
