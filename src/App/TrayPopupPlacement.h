#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

namespace quillmark {

// Where the tray popup's top-left corner goes: centred under the tray icon when the tray reports
// the icon's geometry, else under the pointer; opening upwards when the icon sits at the bottom of
// the screen, and always kept inside the screen's available area.
QPoint trayPopupPosition(const QRect& iconGeometry, const QPoint& pointer, const QSize& popupSize,
                         const QRect& availableArea);

} // namespace quillmark
