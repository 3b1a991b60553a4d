#pragma once

#include <QColor>
#include <QWidget>

namespace quillmark {

// A small filled circle in one colour: a status light, a step of a sequence.
class FilledDot final : public QWidget {
    Q_OBJECT
public:
    explicit FilledDot(int diameter, QWidget* parent = nullptr);

    void setColor(const QColor& color);
    QColor color() const { return m_color; }
    QSize sizeHint() const override { return {m_diameter, m_diameter}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int m_diameter;
    QColor m_color;
};

} // namespace quillmark
