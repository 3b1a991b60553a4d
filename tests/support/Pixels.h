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
// The contrast ratio of two colours (1 to 21), by the relative luminance of each.
double contrastRatio(const QColor& a, const QColor& b);
// How text drawn in `area` of `image` stands out: the contrast of its strongest pixel against the
// area's most common colour, which is the background behind the text.
double textContrast(const QImage& image, const QRect& area);
// That strongest pixel: the colour the text is drawn in.
QColor textInk(const QImage& image, const QRect& area);
// Where two windows of the same size and content look different: the innermost widget of `shown`
// under each differing pixel, as "class objectName", each once (empty when they look the same).
// Scroll bars are left out.
QStringList differingWidgets(QWidget* shown, QWidget* reference);

} // namespace quillmark::test
