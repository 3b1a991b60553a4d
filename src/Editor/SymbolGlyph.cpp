#include "Editor/SymbolGlyph.h"

#include <QPainter>
#include <QPainterPath>
#include <QStringList>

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
    } else if (symbolName == QLatin1String("textformat.size.larger") || symbolName == QLatin1String("textformat.size.smaller")) {
        // A letter with a small arrow pointing the way the size goes.
        const bool larger = symbolName == QLatin1String("textformat.size.larger");
        QFont font = painter.font();
        font.setBold(true);
        font.setPixelSize(std::max(6, int(side * (larger ? 0.78 : 0.58))));
        painter.setFont(font);
        painter.setPen(color);
        painter.drawText(QRectF(box.left(), box.top(), side * 0.7, side), Qt::AlignCenter, QStringLiteral("A"));
        const double x = box.left() + side * 0.84;
        const double top = box.top() + side * 0.22;
        const double bottom = box.top() + side * 0.62;
        painter.setPen(QPen(color, stroke * 0.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.drawLine(QPointF(x, top), QPointF(x, bottom));
        const double tip = larger ? top : bottom;
        const double back = larger ? side * 0.12 : -side * 0.12;
        painter.drawLine(QPointF(x, tip), QPointF(x - side * 0.1, tip + back));
        painter.drawLine(QPointF(x, tip), QPointF(x + side * 0.1, tip + back));
    } else if (symbolName == QLatin1String("link")) {
        // Two links of a chain, hooked into each other on the diagonal.
        painter.setPen(QPen(color, stroke, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.setBrush(Qt::NoBrush);
        painter.translate(box.center());
        painter.rotate(-45);
        const QRectF link(-side * 0.3, -side * 0.14, side * 0.6, side * 0.28);
        painter.drawRoundedRect(link.translated(-side * 0.17, 0), side * 0.14, side * 0.14);
        painter.drawRoundedRect(link.translated(side * 0.17, 0), side * 0.14, side * 0.14);
    } else if (symbolName == QLatin1String("wand.and.stars")) {
        painter.setPen(QPen(color, stroke * 1.1, Qt::SolidLine, Qt::RoundCap));
        painter.drawLine(QPointF(box.left() + side * 0.15, box.bottom() - side * 0.15),
                         QPointF(box.left() + side * 0.62, box.top() + side * 0.38));
        painter.setPen(QPen(color, stroke * 0.7, Qt::SolidLine, Qt::RoundCap));
        auto star = [&](QPointF c, double r) {
            painter.drawLine(QPointF(c.x() - r, c.y()), QPointF(c.x() + r, c.y()));
            painter.drawLine(QPointF(c.x(), c.y() - r), QPointF(c.x(), c.y() + r));
        };
        star(QPointF(box.left() + side * 0.78, box.top() + side * 0.2), side * 0.13);
        star(QPointF(box.left() + side * 0.4, box.top() + side * 0.16), side * 0.08);
        star(QPointF(box.left() + side * 0.84, box.top() + side * 0.58), side * 0.08);
    } else if (symbolName == QLatin1String("arrow.triangle.branch")) {
        painter.setPen(QPen(color, stroke * 0.9, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.setBrush(Qt::NoBrush);
        const QPointF root(box.left() + side * 0.3, box.bottom() - side * 0.1);
        const QPointF fork(box.left() + side * 0.3, box.top() + side * 0.55);
        const QPointF left(box.left() + side * 0.3, box.top() + side * 0.12);
        const QPointF right(box.left() + side * 0.78, box.top() + side * 0.22);
        painter.drawLine(root, left);
        QPainterPath branch(fork);
        branch.cubicTo(QPointF(fork.x(), fork.y() - side * 0.2), QPointF(right.x(), right.y() + side * 0.25), right);
        painter.drawPath(branch);
        for (const QPointF& tip : {left, right}) {
            painter.drawLine(tip, QPointF(tip.x() - side * 0.1, tip.y() + side * 0.1));
            painter.drawLine(tip, QPointF(tip.x() + side * 0.1, tip.y() + side * 0.1));
        }
    }
    painter.restore();
}

bool SymbolGlyph::canPaint(const QString& symbolName)
{
    static const QStringList known{QStringLiteral("xmark.circle.fill"),      QStringLiteral("exclamationmark.triangle.fill"),
                                   QStringLiteral("plus.circle"),            QStringLiteral("textformat.size.larger"),
                                   QStringLiteral("textformat.size.smaller"), QStringLiteral("wand.and.stars"),
                                   QStringLiteral("arrow.triangle.branch"),  QStringLiteral("link")};
    return known.contains(symbolName);
}

} // namespace quillmark
