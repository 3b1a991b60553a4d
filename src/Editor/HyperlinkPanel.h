#pragma once

#include <QFrame>

class QLineEdit;
class QPushButton;
class QToolButton;

namespace quillmark {

// The row under the formatting bar where a link's address is typed: the field, "Apply" (enabled
// while the field holds more than spaces and tabs; Return in the field does the same), "Remove"
// and a close button. What they do is the rich editor pane's business.
class HyperlinkPanel final : public QFrame {
    Q_OBJECT
public:
    explicit HyperlinkPanel(QWidget* parent = nullptr);

    QLineEdit* field() const { return m_field; }
    QPushButton* applyButton() const { return m_apply; }
    QPushButton* removeButton() const { return m_remove; }
    QToolButton* closeButton() const { return m_close; }

signals:
    void applyRequested();
    void removeRequested();
    void closeRequested();

private:
    QLineEdit* m_field = nullptr;
    QPushButton* m_apply = nullptr;
    QPushButton* m_remove = nullptr;
    QToolButton* m_close = nullptr;
};

} // namespace quillmark
