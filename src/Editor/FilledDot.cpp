#include "Editor/FilledDot.h"

#include <QPainter>

namespace quillmark {

FilledDot::FilledDot(int diameter, QWidget* parent) : QWidget(parent), m_diameter(diameter)
{
    setFixedSize(diameter, diameter);
}

void FilledDot::setColor(const QColor& color)
{
    m_color = color;
    update();
}

void FilledDot::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(m_color);
    painter.drawEllipse(QRectF(rect()));
}

} // namespace quillmark
