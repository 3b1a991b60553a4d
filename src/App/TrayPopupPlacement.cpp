#include "App/TrayPopupPlacement.h"

#include <algorithm>

namespace quillmark {

QPoint trayPopupPosition(const QRect& iconGeometry, const QPoint& pointer, const QSize& popupSize,
                         const QRect& availableArea)
{
    const QRect anchor = iconGeometry.isValid() && !iconGeometry.isEmpty() ? iconGeometry : QRect(pointer, QSize(1, 1));
    int x = anchor.x() + (anchor.width() - popupSize.width()) / 2;
    int y = anchor.bottom() + 1;
    // An icon in the lower half of the screen is on a bottom panel: open upwards.
    if (availableArea.isValid() && anchor.center().y() > availableArea.center().y())
        y = anchor.top() - popupSize.height();
    if (availableArea.isValid()) {
        x = std::clamp(x, availableArea.left(), std::max(availableArea.left(), availableArea.right() + 1 - popupSize.width()));
        y = std::clamp(y, availableArea.top(), std::max(availableArea.top(), availableArea.bottom() + 1 - popupSize.height()));
    }
    return {x, y};
}

} // namespace quillmark
