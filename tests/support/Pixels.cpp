#include "support/Pixels.h"

#include <QFontMetrics>
#include <QHash>
#include <QList>
#include <QPixmap>
#include <QScrollBar>
#include <QWidget>

#include <algorithm>
#include <cmath>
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

double contrastRatio(const QColor& a, const QColor& b)
{
    const auto luminance = [](const QColor& c) {
        const auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
        return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
    };
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

namespace {

QColor mostCommonColor(const QImage& image, const QRect& area)
{
    QHash<QRgb, int> counts;
    const QRect clipped = area.intersected(image.rect());
    for (int y = clipped.top(); y <= clipped.bottom(); ++y)
        for (int x = clipped.left(); x <= clipped.right(); ++x)
            ++counts[image.pixel(x, y) | 0xFF000000u];
    QRgb best = 0;
    int bestCount = -1;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        if (it.value() > bestCount) {
            best = it.key();
            bestCount = it.value();
        }
    }
    return QColor::fromRgb(best);
}

// The face beside a label: a column of pixels halfway between the label and the button's edge
// on either side, clear of the outline even where the label nearly fills the button.
QList<QColor> faceBeside(const QImage& image, const QRect& label)
{
    QList<QColor> face;
    for (const int x : {label.left() / 2, (label.right() + image.width()) / 2}) {
        for (int y = label.top(); y <= label.bottom(); ++y) {
            if (image.rect().contains(x, y))
                face << QColor::fromRgb(image.pixel(x, y) | 0xFF000000u);
        }
    }
    return face;
}

double leastContrast(const QColor& ink, const QList<QColor>& face)
{
    double least = 21;
    for (const QColor& c : face)
        least = std::min(least, contrastRatio(ink, c));
    return least;
}

// The pixel of `area` that stands out most from all of `behind`: the ink of a text drawn there.
QColor strongestInk(const QImage& image, const QRect& area, const QList<QColor>& behind)
{
    QColor ink = behind.isEmpty() ? QColor() : behind.front();
    double strongest = 0;
    const QRect clipped = area.intersected(image.rect());
    for (int y = clipped.top(); y <= clipped.bottom(); ++y) {
        for (int x = clipped.left(); x <= clipped.right(); ++x) {
            const QColor c = QColor::fromRgb(image.pixel(x, y) | 0xFF000000u);
            if (const double ratio = leastContrast(c, behind); ratio > strongest) {
                strongest = ratio;
                ink = c;
            }
        }
    }
    return ink;
}

} // namespace

QColor textInk(const QImage& image, const QRect& area)
{
    return strongestInk(image, area, {mostCommonColor(image, area)});
}

double textContrast(const QImage& image, const QRect& area)
{
    return contrastRatio(textInk(image, area), mostCommonColor(image, area));
}

QRect centredLabelArea(const QImage& image, const QWidget* button, const QString& label)
{
    const QFontMetrics metrics(button->font());
    const qreal scale = image.devicePixelRatio();
    const QSize size(int(metrics.horizontalAdvance(label) * scale), int(metrics.ascent() * scale));
    QRect area(QPoint(0, 0), size);
    area.moveCenter(image.rect().center());
    return area;
}

QColor labelInk(const QImage& image, const QRect& label)
{
    return strongestInk(image, label, faceBeside(image, label));
}

double labelContrast(const QImage& image, const QRect& label)
{
    return leastContrast(labelInk(image, label), faceBeside(image, label));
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
