#include "support/Pixels.h"

#include <QPixmap>
#include <QScrollBar>
#include <QWidget>

#include <algorithm>
#include <cstdlib>

namespace quillmark::test {

QImage picture(QWidget* widget)
{
    QWidget* parent = widget->parentWidget() ? widget->parentWidget() : widget;
    const QRect area = widget == parent ? widget->rect() : widget->geometry();
    return parent->grab(area).toImage().convertToFormat(QImage::Format_ARGB32);
}

QColor averageColor(const QImage& image, const QRect& area)
{
    double r = 0, g = 0, b = 0;
    int count = 0;
    const QRect clipped = area.intersected(image.rect());
    for (int y = clipped.top(); y <= clipped.bottom(); ++y) {
        for (int x = clipped.left(); x <= clipped.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            r += c.red();
            g += c.green();
            b += c.blue();
            ++count;
        }
    }
    return count ? QColor(int(r / count), int(g / count), int(b / count)) : QColor();
}

QColor inkOf(const QImage& image)
{
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    double r = 0, g = 0, b = 0;
    int count = 0;
    for (int y = 0; y < argb.height(); ++y) {
        for (int x = 0; x < argb.width(); ++x) {
            const QColor c = argb.pixelColor(x, y);
            if (c.alpha() < 200)
                continue;
            r += c.red();
            g += c.green();
            b += c.blue();
            ++count;
        }
    }
    return count ? QColor(int(r / count), int(g / count), int(b / count)) : QColor();
}

int colorDistance(const QColor& a, const QColor& b)
{
    return std::max({std::abs(a.red() - b.red()), std::abs(a.green() - b.green()), std::abs(a.blue() - b.blue())});
}

QStringList differingWidgets(QWidget* shown, QWidget* reference)
{
    const QImage a = shown->grab().toImage().convertToFormat(QImage::Format_ARGB32);
    const QImage b = reference->grab().toImage().convertToFormat(QImage::Format_ARGB32);
    if (a.size() != b.size())
        return {QStringLiteral("the windows differ in size")};
    QStringList found;
    const qreal scale = a.devicePixelRatio();
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            if (colorDistance(a.pixelColor(x, y), b.pixelColor(x, y)) <= 8)
                continue;
            const QPoint point(int(x / scale), int(y / scale));
            const QWidget* widget = shown->childAt(point);
            // A scroll bar's handle shows how far the content's last layout pass made it reach.
            if (qobject_cast<const QScrollBar*>(widget))
                continue;
            const QString name = widget ? QString::fromLatin1(widget->metaObject()->className()) + QLatin1Char(' ') + widget->objectName()
                                        : QStringLiteral("the window itself");
            if (!found.contains(name))
                found << name;
        }
    }
    return found;
}

} // namespace quillmark::test
