#pragma once

#include <QString>
#include <QWidget>

class QLabel;
class QPushButton;
class QScrollArea;

namespace quillmark {

class BusyIndicator;

// A column centred in the space it fills: a large symbol (or a spinner), a title, an optional
// second line and an optional prominent button. The texts wrap; a space too short for the column
// scrolls it.
class EmptyStateView final : public QWidget {
    Q_OBJECT
public:
    struct Content {
        QString symbol;          // symbol name; empty for none
        int symbolSize = 48;     // points
        bool spinner = false;    // a spinner in place of the symbol
        QString title;
        QString subtitle;        // empty for none
        QString buttonText;      // empty for no button
    };

    explicit EmptyStateView(QWidget* parent = nullptr);

    void setContent(const Content& content);
    const Content& content() const { return m_content; }

    QLabel* titleLabel() const { return m_title; }
    QLabel* subtitleLabel() const { return m_subtitle; }
    QPushButton* button() const { return m_button; }
    BusyIndicator* spinner() const { return m_spinner; }

signals:
    void buttonClicked();

private:
    Content m_content;
    QScrollArea* m_scroll;
    QWidget* m_column;
    QLabel* m_symbol;
    BusyIndicator* m_spinner;
    QLabel* m_title;
    QLabel* m_subtitle;
    QPushButton* m_button;
};

} // namespace quillmark
