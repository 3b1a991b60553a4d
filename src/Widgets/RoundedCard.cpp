#include "Widgets/RoundedCard.h"

#include <QPainter>
#include <QPainterPath>

#include <utility>

namespace quillmark {

RoundedCard::RoundedCard(Look look, QWidget* parent) : QWidget(parent), m_look(std::move(look)) {}

void RoundedCard::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // An outline lies wholly inside the widget.
    const qreal inset = m_look.outline ? m_look.outlineWidth / 2 : 0;
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()).adjusted(inset, inset, -inset, -inset), m_look.radius, m_look.radius);
    painter.fillPath(shape, m_look.fill(palette()));
    if (m_look.outline) {
        painter.setPen(QPen(m_look.outline(palette()), m_look.outlineWidth));
        painter.drawPath(shape);
    }
}

} // namespace quillmark
