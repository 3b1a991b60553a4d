#pragma once

#include <QRect>

class QScreen;

namespace quillmark {

// Where on a screen a window of ours may lie. At a fractional scale (1.25, 1.5) the screen's size
// in the application's coordinates is rounded, and may end half a pixel past the screen's last
// pixel: a window placed against that edge would have its last pixel column or row off the
// screen. These areas leave that rounded-up pixel out.
namespace OnScreen {

// `area`, in the application's coordinates, less what a scale of `scale` rounds past the screen.
QRect inWholePixels(const QRect& area, qreal scale);
// The screen's area left free by panels, and its whole area.
QRect availableArea(const QScreen* screen);
QRect wholeArea(const QScreen* screen);

} // namespace OnScreen

} // namespace quillmark
