#pragma once

#include <QLabel>
#include <QString>

namespace quillmark {

// A one-line label that gives way in the middle of its text, so a long path keeps both ends. The
// whole text is its tool tip.
class MiddleElidedLabel final : public QLabel {
    Q_OBJECT
public:
    explicit MiddleElidedLabel(QWidget* parent = nullptr);

    void setFullText(const QString& text);
    const QString& fullText() const { return m_fullText; }

    // As wide as the whole text, as narrow as a few characters.
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void refit();

    QString m_fullText;
};

} // namespace quillmark
