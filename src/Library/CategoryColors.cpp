#include "Library/CategoryColors.h"

#include "Store/CategoryColor.h"

#include <QPainter>

namespace quillmark::CategoryColors {

QColor color(const std::optional<QString>& colorHex, const QPalette& palette)
{
    if (colorHex) {
        if (const auto rgb = colorFromHex(*colorHex))
            return QColor::fromRgbF(float(rgb->red), float(rgb->green), float(rgb->blue), float(rgb->opacity));
    }
    return palette.color(QPalette::Highlight);
}

QPixmap dot(const QColor& color, int diameter, qreal devicePixelRatio)
{
    QPixmap pixmap(QSize(diameter, diameter) * devicePixelRatio);
    pixmap.setDevicePixelRatio(devicePixelRatio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    painter.drawEllipse(QRectF(0, 0, diameter, diameter));
    return pixmap;
}

} // namespace quillmark::CategoryColors
