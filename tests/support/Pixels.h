#pragma once

#include <QColor>
#include <QImage>
#include <QRect>
#include <QStringList>

class QWidget;

namespace quillmark::test {

// What a widget looks like, in numbers: for tests that check a look (a colour, a contrast)
// rather than a state.

// The widget as it is drawn, with its parent's background behind it.
QImage picture(QWidget* widget);
// The average colour of `area` of `image`.
QColor averageColor(const QImage& image, const QRect& area);
// The colour a one-colour symbol is drawn in: the average of its opaque pixels (invalid when it
// has none).
QColor inkOf(const QImage& image);
// The largest difference of the red, green and blue channels.
int colorDistance(const QColor& a, const QColor& b);
// Where two windows of the same size and content look different: the innermost widget of `shown`
// under each differing pixel, as "class objectName", each once (empty when they look the same).
// Scroll bars are left out.
QStringList differingWidgets(QWidget* shown, QWidget* reference);

} // namespace quillmark::test
