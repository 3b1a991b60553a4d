#include "Settings/StatusSymbol.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <utility>

namespace quillmark {

namespace {

// A cloud across the middle of `box`: a flat base with a small bump on the left and a large one
// right of centre.
QPainterPath cloudPath(const QRectF& box)
{
    const double w = box.width();
    const double h = box.height();
    auto circle = [&](double cx, double cy, double r) {
        return QRectF(box.left() + (cx - r) * w, box.top() + cy * h - r * w, 2 * r * w, 2 * r * w);
    };
    QPainterPath path;
    path.setFillRule(Qt::WindingFill);
    path.addRoundedRect(QRectF(box.left() + 0.04 * w, box.top() + 0.5 * h, 0.92 * w, 0.32 * h), 0.16 * h, 0.16 * h);
    path.addEllipse(circle(0.3, 0.56, 0.19));
    path.addEllipse(circle(0.58, 0.47, 0.27));
    return path.simplified();
}

} // namespace

StatusSymbol::StatusSymbol(Symbol symbol, QSize size, QWidget* parent)
    : QWidget(parent), m_symbol(symbol), m_size(size),
      m_tint([](const QPalette& palette) { return palette.color(QPalette::WindowText); })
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
    setColor([color](const QPalette&) { return color; });
}

void StatusSymbol::setColor(std::function<QColor(const QPalette&)> tint)
{
    m_tint = std::move(tint);
    update();
}

void StatusSymbol::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF area = QRectF(rect());
    const QColor ink = color();
    switch (m_symbol) {
    case Symbol::keyboard: {
        // A key cap outline with three rows of keys, the last one a space bar; 24 by 16 units.
        const double unit = std::min(area.width() / 24.0, area.height() / 16.0);
        const QRectF body(area.center().x() - 12 * unit, area.center().y() - 8 * unit, 24 * unit, 16 * unit);
        const double stroke = std::max(1.2, 1.5 * unit);
        painter.setPen(QPen(ink, stroke, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.setBrush(Qt::NoBrush);
        const double inset = stroke / 2;
        painter.drawRoundedRect(body.adjusted(inset, inset, -inset, -inset), 2.5 * unit, 2.5 * unit);
        painter.setPen(Qt::NoPen);
        painter.setBrush(ink);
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
    case Symbol::infoCircle: {
        const double side = std::min(area.width(), area.height());
        const QRectF circle(area.center().x() - side / 2, area.center().y() - side / 2, side, side);
        const double stroke = std::max(1.0, side / 12);
        painter.setPen(QPen(ink, stroke));
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(circle.adjusted(stroke / 2, stroke / 2, -stroke / 2, -stroke / 2));
        const QPointF c = circle.center();
        painter.setPen(QPen(ink, std::max(1.2, side / 9), Qt::SolidLine, Qt::RoundCap));
        painter.drawLine(QPointF(c.x(), c.y() - side * 0.04), QPointF(c.x(), c.y() + side * 0.24));
        painter.drawPoint(QPointF(c.x(), c.y() - side * 0.22));
        break;
    }
    case Symbol::checkmarkCircleFill:
    case Symbol::exclamationmarkCircleFill:
    case Symbol::xmarkCircleFill: {
        const double side = std::min(area.width(), area.height());
        const QRectF circle(area.center().x() - side / 2, area.center().y() - side / 2, side, side);
        painter.setPen(Qt::NoPen);
        painter.setBrush(ink);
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
        } else if (m_symbol == Symbol::xmarkCircleFill) {
            const double arm = side * 0.17;
            painter.drawLine(QPointF(c.x() - arm, c.y() - arm), QPointF(c.x() + arm, c.y() + arm));
            painter.drawLine(QPointF(c.x() - arm, c.y() + arm), QPointF(c.x() + arm, c.y() - arm));
        } else {
            painter.drawLine(QPointF(c.x(), c.y() - side * 0.24), QPointF(c.x(), c.y() + side * 0.06));
            painter.drawPoint(QPointF(c.x(), c.y() + side * 0.23));
        }
        break;
    }
    case Symbol::exclamationmarkTriangleFill: {
        const double side = std::min(area.width(), area.height());
        const QRectF box(area.center().x() - side / 2, area.center().y() - side / 2, side, side);
        const double stroke = std::max(1.3, side / 8);
        QPainterPath triangle;
        triangle.moveTo(box.center().x(), box.top() + side * 0.06);
        triangle.lineTo(box.right() - side * 0.03, box.bottom() - side * 0.1);
        triangle.lineTo(box.left() + side * 0.03, box.bottom() - side * 0.1);
        triangle.closeSubpath();
        painter.setPen(QPen(ink, stroke * 0.7, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.setBrush(ink);
        painter.drawPath(triangle);
        painter.setPen(QPen(Qt::white, stroke, Qt::SolidLine, Qt::RoundCap));
        const double x = box.center().x();
        painter.drawLine(QPointF(x, box.top() + side * 0.38), QPointF(x, box.top() + side * 0.6));
        painter.drawPoint(QPointF(x, box.top() + side * 0.74));
        break;
    }
    case Symbol::checkmarkIcloudFill:
    case Symbol::exclamationmarkIcloudFill:
    case Symbol::xmarkIcloud: {
        const double side = std::min(area.width(), area.height());
        const QRectF box(area.center().x() - side / 2, area.center().y() - side / 2, side, side);
        const double stroke = std::max(1.1, side / 10);
        // The mark sits in the body of the cloud, a little right of and below the box's centre.
        const QPointF mark(box.left() + side * 0.52, box.top() + side * 0.6);
        if (m_symbol == Symbol::xmarkIcloud) {
            painter.setPen(QPen(ink, stroke, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            painter.setBrush(Qt::NoBrush);
            painter.drawPath(cloudPath(box.adjusted(stroke / 2, stroke / 2, -stroke / 2, -stroke / 2)));
            const double d = side * 0.1;
            painter.drawLine(mark + QPointF(-d, -d), mark + QPointF(d, d));
            painter.drawLine(mark + QPointF(d, -d), mark + QPointF(-d, d));
            break;
        }
        painter.setPen(Qt::NoPen);
        painter.setBrush(ink);
        painter.drawPath(cloudPath(box));
        painter.setPen(QPen(Qt::white, stroke, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.setBrush(Qt::NoBrush);
        if (m_symbol == Symbol::checkmarkIcloudFill) {
            QPainterPath tick;
            tick.moveTo(mark.x() - side * 0.15, mark.y());
            tick.lineTo(mark.x() - side * 0.04, mark.y() + side * 0.11);
            tick.lineTo(mark.x() + side * 0.16, mark.y() - side * 0.11);
            painter.drawPath(tick);
        } else {
            painter.drawLine(QPointF(mark.x(), box.top() + side * 0.4), QPointF(mark.x(), box.top() + side * 0.61));
            painter.drawPoint(QPointF(mark.x(), box.top() + side * 0.73));
        }
        break;
    }
    }
}

} // namespace quillmark
