#include "Editor/SymbolGlyph.h"

#include <QPainter>
#include <QPainterPath>

namespace quillmark {

SymbolGlyph::SymbolGlyph(QString symbolName, int size, QWidget* parent)
    : QWidget(parent), m_symbol(std::move(symbolName)), m_color(palette().color(QPalette::WindowText))
{
    setFixedSize(size, size);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void SymbolGlyph::setSymbol(const QString& symbolName)
{
    m_symbol = symbolName;
    update();
}

void SymbolGlyph::setColor(const QColor& color)
{
    m_color = color;
    update();
}

void SymbolGlyph::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    paint(painter, QRectF(rect()), m_symbol, m_color);
}

void SymbolGlyph::paint(QPainter& painter, const QRectF& rect, const QString& symbolName, const QColor& color)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const double side = std::min(rect.width(), rect.height());
    const QRectF box(rect.center().x() - side / 2, rect.center().y() - side / 2, side, side);
    const double stroke = std::max(1.2, side / 9);
    if (symbolName == QLatin1String("xmark.circle.fill")) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(color);
        painter.drawEllipse(box.adjusted(0.5, 0.5, -0.5, -0.5));
        painter.setPen(QPen(Qt::white, stroke, Qt::SolidLine, Qt::RoundCap));
        const double inset = side * 0.32;
        const QRectF cross = box.adjusted(inset, inset, -inset, -inset);
        painter.drawLine(cross.topLeft(), cross.bottomRight());
        painter.drawLine(cross.topRight(), cross.bottomLeft());
    } else if (symbolName == QLatin1String("exclamationmark.triangle.fill")) {
        QPainterPath triangle;
        triangle.moveTo(box.center().x(), box.top() + side * 0.05);
        triangle.lineTo(box.right() - side * 0.02, box.bottom() - side * 0.08);
        triangle.lineTo(box.left() + side * 0.02, box.bottom() - side * 0.08);
        triangle.closeSubpath();
        painter.setPen(QPen(color, stroke * 0.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.setBrush(color);
        painter.drawPath(triangle);
        painter.setPen(QPen(Qt::white, stroke, Qt::SolidLine, Qt::RoundCap));
        const double x = box.center().x();
        painter.drawLine(QPointF(x, box.top() + side * 0.36), QPointF(x, box.top() + side * 0.6));
        painter.drawPoint(QPointF(x, box.top() + side * 0.75));
    } else if (symbolName == QLatin1String("plus.circle")) {
        painter.setPen(QPen(color, stroke));
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(box.adjusted(stroke / 2 + 0.5, stroke / 2 + 0.5, -stroke / 2 - 0.5, -stroke / 2 - 0.5));
        const double arm = side * 0.24;
        const QPointF c = box.center();
        painter.setPen(QPen(color, stroke, Qt::SolidLine, Qt::RoundCap));
        painter.drawLine(QPointF(c.x() - arm, c.y()), QPointF(c.x() + arm, c.y()));
        painter.drawLine(QPointF(c.x(), c.y() - arm), QPointF(c.x(), c.y() + arm));
    }
    painter.restore();
}

} // namespace quillmark
