#include "RichText/ReadableColor.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace quillmark::ReadableColor {

namespace {

double relativeLuminance(const QColor& color)
{
    const auto channel = [](float value) {
        return value <= 0.03928 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
    };
    const QColor rgb = color.toRgb();
    return 0.2126 * channel(rgb.redF()) + 0.7152 * channel(rgb.greenF()) + 0.0722 * channel(rgb.blueF());
}

double worstContrast(const QColor& ink, const QList<QColor>& behind)
{
    double worst = 21;
    for (const QColor& background : behind)
        worst = std::min(worst, contrastRatio(ink, background));
    return worst;
}

} // namespace

double contrastRatio(const QColor& a, const QColor& b)
{
    const double la = relativeLuminance(a);
    const double lb = relativeLuminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor tinted(const QColor& behind, const QColor& tint, double opacity)
{
    const double amount = opacity * tint.alphaF();
    const QColor from = behind.toRgb();
    const QColor to = tint.toRgb();
    return QColor::fromRgbF(float(from.redF() + (to.redF() - from.redF()) * amount),
                            float(from.greenF() + (to.greenF() - from.greenF()) * amount),
                            float(from.blueF() + (to.blueF() - from.blueF()) * amount));
}

QColor readableOn(const QColor& ink, const QList<QColor>& behind)
{
    return readableOn(ink, behind, kWantedContrast);
}

QColor readableOn(const QColor& ink, const QList<QColor>& behind, double contrast)
{
    if (behind.isEmpty())
        return ink;
    const QColor start = tinted(behind.front(), ink, 1);
    if (worstContrast(start, behind) >= contrast)
        return start;
    float hue = 0, saturation = 0, lightness = 0;
    start.getHslF(&hue, &saturation, &lightness);
    const auto at = [&](float l) { return QColor::fromHslF(std::max(hue, 0.0f), saturation, l); };
    // The nearer of the two ways that reads: lighter (towards white) or darker (towards black).
    std::optional<float> best;
    for (const float end : {1.0f, 0.0f}) {
        if (worstContrast(at(end), behind) < contrast)
            continue;
        float fails = lightness;
        float reads = end;
        for (int step = 0; step < 24; ++step) {
            const float middle = (fails + reads) / 2;
            (worstContrast(at(middle), behind) >= contrast ? reads : fails) = middle;
        }
        if (!best || std::abs(reads - lightness) < std::abs(*best - lightness))
            best = reads;
    }
    if (best)
        return at(*best).toRgb();
    // Nothing of this hue reads on all of them: the end that comes nearest.
    return worstContrast(Qt::white, behind) >= worstContrast(Qt::black, behind) ? QColor(Qt::white) : QColor(Qt::black);
}

} // namespace quillmark::ReadableColor
