#include "App/ShellIcons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QtMath>

// The icons live in a static library: nothing references their resource unless we ask for it.
static void initShellIconResources()
{
    Q_INIT_RESOURCE(ShellIcons);
}

namespace quillmark::ShellIcons {

namespace {

// Every symbol is drawn on a 16-unit grid and scaled.
void drawSymbol(QPainter& p, Symbol symbol, const QColor& color)
{
    QPen pen(color, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    switch (symbol) {
    case Symbol::TextCursor: {
        QPainterPath top;
        top.moveTo(5, 2.5);
        top.cubicTo(6.8, 2.5, 7.6, 3.0, 8, 4);
        top.cubicTo(8.4, 3.0, 9.2, 2.5, 11, 2.5);
        QPainterPath bottom;
        bottom.moveTo(5, 13.5);
        bottom.cubicTo(6.8, 13.5, 7.6, 13.0, 8, 12);
        bottom.cubicTo(8.4, 13.0, 9.2, 13.5, 11, 13.5);
        p.drawPath(top);
        p.drawPath(bottom);
        p.drawLine(QPointF(8, 4), QPointF(8, 12));
        break;
    }
    case Symbol::Grid:
        for (int row = 0; row < 2; ++row)
            for (int column = 0; column < 2; ++column)
                p.drawRoundedRect(QRectF(2.5 + column * 6, 2.5 + row * 6, 5, 5), 1.2, 1.2);
        break;
    case Symbol::Gear: {
        p.drawEllipse(QPointF(8, 8), 2.2, 2.2);
        QPainterPath outline;
        const int teeth = 8;
        for (int i = 0; i < teeth * 2; ++i) {
            const double angle = i * M_PI / teeth;
            const double radius = (i % 2 == 0) ? 6.4 : 4.9;
            const QPointF point(8 + radius * std::cos(angle), 8 + radius * std::sin(angle));
            if (i == 0)
                outline.moveTo(point);
            else
                outline.lineTo(point);
        }
        outline.closeSubpath();
        p.drawPath(outline);
        break;
    }
    case Symbol::Power:
        p.drawArc(QRectF(2.5, 3, 11, 11), 120 * 16, 300 * 16);
        p.drawLine(QPointF(8, 1.8), QPointF(8, 7.5));
        break;
    case Symbol::Warning: {
        QPainterPath triangle;
        triangle.moveTo(8, 1.5);
        triangle.lineTo(15, 14);
        triangle.lineTo(1, 14);
        triangle.closeSubpath();
        p.setBrush(color);
        p.drawPath(triangle);
        QPen mark(Qt::white, 1.8, Qt::SolidLine, Qt::RoundCap);
        p.setPen(mark);
        p.drawLine(QPointF(8, 6), QPointF(8, 9.6));
        p.drawPoint(QPointF(8, 12));
        break;
    }
    }
}

} // namespace

QString applicationIconFile()
{
    static const bool initialised = (initShellIconResources(), true);
    Q_UNUSED(initialised);
    return QStringLiteral(":/quillmark/icons/quillmark.svg");
}

QIcon applicationIcon()
{
    return QIcon(applicationIconFile());
}

QIcon symbol(Symbol symbol, const QColor& color)
{
    QIcon icon;
    for (int size : {16, 20, 24, 32, 48, 64}) {
        QPixmap pixmap(size, size);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.scale(size / 16.0, size / 16.0);
        drawSymbol(painter, symbol, color);
        painter.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

} // namespace quillmark::ShellIcons
