#pragma once

#include <QFrame>

class QHBoxLayout;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace quillmark {

// The row under the formatting bar where a link's address is typed: the field, "Apply" (enabled
// while the field holds more than spaces and tabs; Return in the field does the same), "Remove"
// and a close button; Escape closes it too. What they do is the rich editor pane's business.
// Where the pane is too narrow for all of them on one line, "Apply" and "Remove" go on a line of
// their own under the field rather than over it.
class HyperlinkPanel final : public QFrame {
    Q_OBJECT
public:
    explicit HyperlinkPanel(QWidget* parent = nullptr);

    QLineEdit* field() const { return m_field; }
    QPushButton* applyButton() const { return m_apply; }
    QPushButton* removeButton() const { return m_remove; }
    QToolButton* closeButton() const { return m_close; }
    // Whether "Apply" and "Remove" stand on the field's line.
    bool isOnOneLine() const { return m_oneLine; }

    QSize minimumSizeHint() const override;

signals:
    void applyRequested();
    void removeRequested();
    void closeRequested();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // The width that everything needs side by side.
    int oneLineWidth() const;
    void arrange(bool oneLine);

    QHBoxLayout* m_fieldLine = nullptr;
    QHBoxLayout* m_buttonLine = nullptr;
    QWidget* m_symbol = nullptr;
    QLineEdit* m_field = nullptr;
    QPushButton* m_apply = nullptr;
    QPushButton* m_remove = nullptr;
    QToolButton* m_close = nullptr;
    int m_roomyFieldWidth = 0;
    int m_shortFieldWidth = 0;
    bool m_oneLine = true;
};

} // namespace quillmark
