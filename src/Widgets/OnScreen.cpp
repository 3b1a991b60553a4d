#include "Widgets/OnScreen.h"

#include <QScreen>

#include <cmath>

namespace quillmark::OnScreen {

QRect inWholePixels(const QRect& area, qreal scale)
{
    // At a whole-number scale every point is whole pixels. Otherwise the edge of the rounded area
    // lies at most half a point past the screen, and a window's edges are rounded on their own:
    // one point less keeps the last pixel of a window at the edge on the screen.
    if (area.isEmpty() || std::abs(scale - std::round(scale)) < 1e-6)
        return area;
    return area.adjusted(0, 0, -1, -1);
}

QRect availableArea(const QScreen* screen)
{
    return screen ? inWholePixels(screen->availableGeometry(), screen->devicePixelRatio()) : QRect();
}

QRect wholeArea(const QScreen* screen)
{
    return screen ? inWholePixels(screen->geometry(), screen->devicePixelRatio()) : QRect();
}

} // namespace quillmark::OnScreen
