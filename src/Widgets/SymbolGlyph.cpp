#include "Widgets/SymbolGlyph.h"

#include <QHash>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <utility>

namespace quillmark {

namespace {

using Drawing = void (*)(QPainter&, const QRectF&, const QColor&);

// The largest square centred in `area`.
QRectF squareIn(const QRectF& area)
{
    const double side = std::min(area.width(), area.height());
    return {area.center().x() - side / 2, area.center().y() - side / 2, side, side};
}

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

void keyboard(QPainter& painter, const QRectF& area, const QColor& ink)
{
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
    painter.drawRoundedRect(QRectF(body.center().x() - spaceWidth / 2, body.top() + 3.2 * unit + 2 * (key + gap), spaceWidth, key),
                            0.5 * unit, 0.5 * unit);
}

void infoCircle(QPainter& painter, const QRectF& area, const QColor& ink)
{
    const QRectF circle = squareIn(area);
    const double side = circle.width();
    const double stroke = std::max(1.0, side / 12);
    painter.setPen(QPen(ink, stroke));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(circle.adjusted(stroke / 2, stroke / 2, -stroke / 2, -stroke / 2));
    const QPointF c = circle.center();
    painter.setPen(QPen(ink, std::max(1.2, side / 9), Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(QPointF(c.x(), c.y() - side * 0.04), QPointF(c.x(), c.y() + side * 0.24));
    painter.drawPoint(QPointF(c.x(), c.y() - side * 0.22));
}

// Fills `shape` with the ink and leaves the painter with a white pen of `markWidth` for the mark
// drawn on it.
void fillForWhiteMark(QPainter& painter, const QPainterPath& shape, const QColor& ink, double markWidth)
{
    painter.setPen(Qt::NoPen);
    painter.setBrush(ink);
    painter.drawPath(shape);
    painter.setPen(QPen(Qt::white, markWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
}

// A filled circle with a white mark in it; returns the circle.
QRectF filledCircle(QPainter& painter, const QRectF& area, const QColor& ink)
{
    const QRectF circle = squareIn(area);
    QPainterPath disc;
    disc.addEllipse(circle.adjusted(0.5, 0.5, -0.5, -0.5));
    fillForWhiteMark(painter, disc, ink, std::max(1.4, circle.width() / 8));
    return circle;
}

void checkmarkCircleFill(QPainter& painter, const QRectF& area, const QColor& ink)
{
    const QRectF circle = filledCircle(painter, area, ink);
    const double side = circle.width();
    const QPointF c = circle.center();
    QPainterPath tick;
    tick.moveTo(c.x() - side * 0.22, c.y() + side * 0.01);
    tick.lineTo(c.x() - side * 0.06, c.y() + side * 0.17);
    tick.lineTo(c.x() + side * 0.23, c.y() - side * 0.16);
    painter.drawPath(tick);
}

void xmarkCircleFill(QPainter& painter, const QRectF& area, const QColor& ink)
{
    const QRectF circle = filledCircle(painter, area, ink);
    const double arm = circle.width() * 0.17;
    const QPointF c = circle.center();
    painter.drawLine(QPointF(c.x() - arm, c.y() - arm), QPointF(c.x() + arm, c.y() + arm));
    painter.drawLine(QPointF(c.x() - arm, c.y() + arm), QPointF(c.x() + arm, c.y() - arm));
}

void exclamationmarkCircleFill(QPainter& painter, const QRectF& area, const QColor& ink)
{
    const QRectF circle = filledCircle(painter, area, ink);
    const double side = circle.width();
    const QPointF c = circle.center();
    painter.drawLine(QPointF(c.x(), c.y() - side * 0.24), QPointF(c.x(), c.y() + side * 0.06));
    painter.drawPoint(QPointF(c.x(), c.y() + side * 0.23));
}

void exclamationmarkTriangleFill(QPainter& painter, const QRectF& area, const QColor& ink)
{
    const QRectF box = squareIn(area);
    const double side = box.width();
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
}

// The mark of a cloud symbol sits in the body of the cloud, a little right of and below the
// centre.
QPointF cloudMark(const QRectF& box)
{
    return {box.left() + box.width() * 0.52, box.top() + box.width() * 0.6};
}

// A filled cloud with the pen set for its white mark; returns the square it fills.
QRectF filledCloud(QPainter& painter, const QRectF& area, const QColor& ink)
{
    const QRectF box = squareIn(area);
    fillForWhiteMark(painter, cloudPath(box), ink, std::max(1.1, box.width() / 10));
    return box;
}

void checkmarkIcloudFill(QPainter& painter, const QRectF& area, const QColor& ink)
{
    const QRectF box = filledCloud(painter, area, ink);
    const double side = box.width();
    const QPointF mark = cloudMark(box);
    QPainterPath tick;
    tick.moveTo(mark.x() - side * 0.15, mark.y());
    tick.lineTo(mark.x() - side * 0.04, mark.y() + side * 0.11);
    tick.lineTo(mark.x() + side * 0.16, mark.y() - side * 0.11);
    painter.drawPath(tick);
}

void exclamationmarkIcloudFill(QPainter& painter, const QRectF& area, const QColor& ink)
{
    const QRectF box = filledCloud(painter, area, ink);
    const double side = box.width();
    const QPointF mark = cloudMark(box);
    painter.drawLine(QPointF(mark.x(), box.top() + side * 0.4), QPointF(mark.x(), box.top() + side * 0.61));
    painter.drawPoint(QPointF(mark.x(), box.top() + side * 0.73));
}

void xmarkIcloud(QPainter& painter, const QRectF& area, const QColor& ink)
{
    const QRectF box = squareIn(area);
    const double side = box.width();
    const double stroke = std::max(1.1, side / 10);
    painter.setPen(QPen(ink, stroke, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(cloudPath(box.adjusted(stroke / 2, stroke / 2, -stroke / 2, -stroke / 2)));
    const QPointF mark = cloudMark(box);
    const double d = side * 0.1;
    painter.drawLine(mark + QPointF(-d, -d), mark + QPointF(d, d));
    painter.drawLine(mark + QPointF(d, -d), mark + QPointF(-d, d));
}

double lineWidth(const QRectF& box)
{
    return std::max(1.2, box.width() / 9);
}

void plusCircle(QPainter& painter, const QRectF& area, const QColor& ink)
{
    const QRectF box = squareIn(area);
    const double stroke = lineWidth(box);
    painter.setPen(QPen(ink, stroke));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(box.adjusted(stroke / 2 + 0.5, stroke / 2 + 0.5, -stroke / 2 - 0.5, -stroke / 2 - 0.5));
    const double arm = box.width() * 0.24;
    const QPointF c = box.center();
    painter.setPen(QPen(ink, stroke, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(QPointF(c.x() - arm, c.y()), QPointF(c.x() + arm, c.y()));
    painter.drawLine(QPointF(c.x(), c.y() - arm), QPointF(c.x(), c.y() + arm));
}

// A letter with a small arrow pointing the way the size goes.
void textSize(QPainter& painter, const QRectF& area, const QColor& ink, bool larger)
{
    const QRectF box = squareIn(area);
    const double side = box.width();
    QFont font = painter.font();
    font.setBold(true);
    font.setPixelSize(std::max(6, int(side * (larger ? 0.78 : 0.58))));
    painter.setFont(font);
    painter.setPen(ink);
    painter.drawText(QRectF(box.left(), box.top(), side * 0.7, side), Qt::AlignCenter, QStringLiteral("A"));
    const double x = box.left() + side * 0.84;
    const double top = box.top() + side * 0.22;
    const double bottom = box.top() + side * 0.62;
    painter.setPen(QPen(ink, lineWidth(box) * 0.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.drawLine(QPointF(x, top), QPointF(x, bottom));
    const double tip = larger ? top : bottom;
    const double back = larger ? side * 0.12 : -side * 0.12;
    painter.drawLine(QPointF(x, tip), QPointF(x - side * 0.1, tip + back));
    painter.drawLine(QPointF(x, tip), QPointF(x + side * 0.1, tip + back));
}

void link(QPainter& painter, const QRectF& area, const QColor& ink)
{
    // Two links of a chain, hooked into each other on the diagonal.
    const QRectF box = squareIn(area);
    const double side = box.width();
    painter.setPen(QPen(ink, lineWidth(box), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    painter.translate(box.center());
    painter.rotate(-45);
    const QRectF chainLink(-side * 0.3, -side * 0.14, side * 0.6, side * 0.28);
    painter.drawRoundedRect(chainLink.translated(-side * 0.17, 0), side * 0.14, side * 0.14);
    painter.drawRoundedRect(chainLink.translated(side * 0.17, 0), side * 0.14, side * 0.14);
}

void wandAndStars(QPainter& painter, const QRectF& area, const QColor& ink)
{
    const QRectF box = squareIn(area);
    const double side = box.width();
    const double stroke = lineWidth(box);
    painter.setPen(QPen(ink, stroke * 1.1, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(QPointF(box.left() + side * 0.15, box.bottom() - side * 0.15), QPointF(box.left() + side * 0.62, box.top() + side * 0.38));
    painter.setPen(QPen(ink, stroke * 0.7, Qt::SolidLine, Qt::RoundCap));
    auto star = [&](QPointF c, double r) {
        painter.drawLine(QPointF(c.x() - r, c.y()), QPointF(c.x() + r, c.y()));
        painter.drawLine(QPointF(c.x(), c.y() - r), QPointF(c.x(), c.y() + r));
    };
    star(QPointF(box.left() + side * 0.78, box.top() + side * 0.2), side * 0.13);
    star(QPointF(box.left() + side * 0.4, box.top() + side * 0.16), side * 0.08);
    star(QPointF(box.left() + side * 0.84, box.top() + side * 0.58), side * 0.08);
}

void arrowTriangleBranch(QPainter& painter, const QRectF& area, const QColor& ink)
{
    const QRectF box = squareIn(area);
    const double side = box.width();
    painter.setPen(QPen(ink, lineWidth(box) * 0.9, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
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

const QHash<QString, Drawing>& drawings()
{
    static const QHash<QString, Drawing> table{
        {QStringLiteral("keyboard"), keyboard},
        {QStringLiteral("info.circle"), infoCircle},
        {QStringLiteral("checkmark.circle.fill"), checkmarkCircleFill},
        {QStringLiteral("exclamationmark.circle.fill"), exclamationmarkCircleFill},
        {QStringLiteral("xmark.circle.fill"), xmarkCircleFill},
        {QStringLiteral("exclamationmark.triangle.fill"), exclamationmarkTriangleFill},
        {QStringLiteral("checkmark.icloud.fill"), checkmarkIcloudFill},
        {QStringLiteral("exclamationmark.icloud.fill"), exclamationmarkIcloudFill},
        {QStringLiteral("xmark.icloud"), xmarkIcloud},
        {QStringLiteral("plus.circle"), plusCircle},
        {QStringLiteral("textformat.size.larger"), [](QPainter& p, const QRectF& a, const QColor& c) { textSize(p, a, c, true); }},
        {QStringLiteral("textformat.size.smaller"), [](QPainter& p, const QRectF& a, const QColor& c) { textSize(p, a, c, false); }},
        {QStringLiteral("link"), link},
        {QStringLiteral("wand.and.stars"), wandAndStars},
        {QStringLiteral("arrow.triangle.branch"), arrowTriangleBranch},
    };
    return table;
}

} // namespace

SymbolGlyph::SymbolGlyph(QString symbolName, QSize size, QWidget* parent)
    : QWidget(parent),
      m_symbol(std::move(symbolName)),
      m_size(size),
      m_tint([](const QPalette& palette) { return palette.color(QPalette::WindowText); })
{
    setFixedSize(size);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void SymbolGlyph::setSymbol(const QString& symbolName)
{
    m_symbol = symbolName;
    update();
}

void SymbolGlyph::setColor(const QColor& color)
{
    setColor([color](const QPalette&) { return color; });
}

void SymbolGlyph::setColor(Tint tint)
{
    m_tint = std::move(tint);
    update();
}

void SymbolGlyph::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    paint(painter, QRectF(rect()), m_symbol, color());
}

void SymbolGlyph::paint(QPainter& painter, const QRectF& rect, const QString& symbolName, const QColor& color)
{
    const Drawing draw = drawings().value(symbolName);
    if (!draw)
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    draw(painter, rect, color);
    painter.restore();
}

bool SymbolGlyph::canPaint(const QString& symbolName)
{
    return drawings().contains(symbolName);
}

} // namespace quillmark
