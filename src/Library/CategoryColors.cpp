#include "Library/CategoryColors.h"

#include "Store/CategoryColor.h"

namespace quillmark::CategoryColors {

QColor color(const std::optional<QString>& colorHex, const QPalette& palette)
{
    if (colorHex) {
        if (const auto rgb = colorFromHex(*colorHex))
            return QColor::fromRgbF(float(rgb->red), float(rgb->green), float(rgb->blue), float(rgb->opacity));
    }
    return palette.color(QPalette::Highlight);
}

} // namespace quillmark::CategoryColors
