#include "Settings/StatusSymbol.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace quillmark {

StatusSymbol::StatusSymbol(Symbol symbol, QSize size, QWidget* parent)
    : QWidget(parent), m_symbol(symbol), m_size(size), m_color(palette().color(QPalette::WindowText))
{
    setFixedSize(size);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void StatusSymbol::setSymbol(Symbol symbol)
{
    m_symbol = symbol;
    update();
}

void StatusSymbol::setColor(const QColor& color)
{
    m_color = color;
    update();
}

void StatusSymbol::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF area = QRectF(rect());
    switch (m_symbol) {
    case Symbol::keyboard: {
        // A key cap outline with three rows of keys, the last one a space bar; 24 by 16 units.
        const double unit = std::min(area.width() / 24.0, area.height() / 16.0);
        const QRectF body(area.center().x() - 12 * unit, area.center().y() - 8 * unit, 24 * unit, 16 * unit);
        const double stroke = std::max(1.2, 1.5 * unit);
        painter.setPen(QPen(m_color, stroke, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.setBrush(Qt::NoBrush);
        const double inset = stroke / 2;
        painter.drawRoundedRect(body.adjusted(inset, inset, -inset, -inset), 2.5 * unit, 2.5 * unit);
        painter.setPen(Qt::NoPen);
        painter.setBrush(m_color);
        const double key = 2.4 * unit;
        const double gap = 1.1 * unit;
        for (int row = 0; row < 2; ++row) {
            const int keys = row == 0 ? 6 : 5;
            const double rowWidth = keys * key + (keys - 1) * gap;
            const double left = body.center().x() - rowWidth / 2;
            const double top = body.top() + 3.2 * unit + row * (key + gap);
            for (int i = 0; i < keys; ++i)
                painter.drawRoundedRect(QRectF(left + i * (key + gap), top, key, key), 0.5 * unit, 0.5 * unit);
        }
        const double spaceWidth = 11 * unit;
        painter.drawRoundedRect(QRectF(body.center().x() - spaceWidth / 2, body.top() + 3.2 * unit + 2 * (key + gap),
                                       spaceWidth, key),
                                0.5 * unit, 0.5 * unit);
        break;
    }
    case Symbol::checkmarkCircleFill:
    case Symbol::exclamationmarkCircleFill: {
        const double side = std::min(area.width(), area.height());
        const QRectF circle(area.center().x() - side / 2, area.center().y() - side / 2, side, side);
        painter.setPen(Qt::NoPen);
        painter.setBrush(m_color);
        painter.drawEllipse(circle.adjusted(0.5, 0.5, -0.5, -0.5));
        const double stroke = std::max(1.4, side / 8);
        painter.setPen(QPen(Qt::white, stroke, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.setBrush(Qt::NoBrush);
        const QPointF c = circle.center();
        if (m_symbol == Symbol::checkmarkCircleFill) {
            QPainterPath tick;
            tick.moveTo(c.x() - side * 0.22, c.y() + side * 0.01);
            tick.lineTo(c.x() - side * 0.06, c.y() + side * 0.17);
            tick.lineTo(c.x() + side * 0.23, c.y() - side * 0.16);
            painter.drawPath(tick);
        } else {
            painter.drawLine(QPointF(c.x(), c.y() - side * 0.24), QPointF(c.x(), c.y() + side * 0.06));
            painter.drawPoint(QPointF(c.x(), c.y() + side * 0.23));
        }
        break;
    }
    }
}

} // namespace quillmark
