#pragma once

#include <QFrame>
#include <QString>

class QLabel;
class QPushButton;

namespace quillmark {

// A note across the top of a pane that stays until the user has read it and clicked "OK": what
// happened to a file of theirs, for example. Its text wraps and can be selected and copied.
class NoticeBanner final : public QFrame {
    Q_OBJECT
public:
    explicit NoticeBanner(const QString& text, QWidget* parent = nullptr);

    QLabel* textLabel() const { return m_text; }
    QLabel* symbolLabel() const { return m_symbol; }
    QPushButton* okButton() const { return m_ok; }

signals:
    // "OK" was clicked; the banner deletes itself afterwards.
    void dismissed();

private:
    static constexpr int kSymbolSize = 16;
    QLabel* m_symbol = nullptr;
    QLabel* m_text;
    QPushButton* m_ok;
};

} // namespace quillmark
