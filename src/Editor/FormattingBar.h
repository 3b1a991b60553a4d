#pragma once

#include <QWidget>

class QToolButton;

namespace quillmark {

// The row of formatting buttons above the rich body. The buttons only say what was asked for;
// the rich editor pane does it. None takes the keyboard focus, so the text view keeps its
// selection while they are clicked.
class FormattingBar final : public QWidget {
    Q_OBJECT
public:
    enum class Action { bold, italic, underline, strikethrough, link, bigger, smaller, alignLeft, alignCenter, alignRight };

    explicit FormattingBar(QWidget* parent = nullptr);

    QToolButton* button(Action action) const;

signals:
    void triggered(quillmark::FormattingBar::Action action);

private:
    QList<QToolButton*> m_buttons;
};

} // namespace quillmark
