#include "Widgets/BusyIndicator.h"

#include <QPainter>
#include <QTimer>

namespace quillmark {

BusyIndicator::BusyIndicator(int diameter, QWidget* parent)
    : QWidget(parent), m_diameter(diameter), m_timer(new QTimer(this))
{
    setFixedSize(diameter, diameter);
    m_timer->setInterval(80);
    connect(m_timer, &QTimer::timeout, this, [this] {
        m_angle = (m_angle + 30) % 360;
        update();
    });
}

bool BusyIndicator::isAnimating() const
{
    return m_timer->isActive();
}

void BusyIndicator::showEvent(QShowEvent* event)
{
    m_timer->start();
    QWidget::showEvent(event);
}

void BusyIndicator::hideEvent(QHideEvent* event)
{
    m_timer->stop();
    QWidget::hideEvent(event);
}

void BusyIndicator::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPointF center = rect().center() + QPointF(0.5, 0.5);
    const qreal outer = m_diameter / 2.0;
    const qreal inner = outer * 0.45;
    QColor color = palette().color(QPalette::WindowText);
    // Twelve spokes, the leading one darkest, fading behind it.
    for (int i = 0; i < 12; ++i) {
        color.setAlphaF(0.15 + 0.85 * (i / 11.0));
        QPen pen(color, std::max(1.5, m_diameter / 10.0), Qt::SolidLine, Qt::RoundCap);
        painter.setPen(pen);
        painter.save();
        painter.translate(center);
        painter.rotate(m_angle + i * 30);
        painter.drawLine(QPointF(0, -inner), QPointF(0, -outer + 1));
        painter.restore();
    }
}

} // namespace quillmark
