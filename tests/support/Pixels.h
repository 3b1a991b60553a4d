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
// Where in `image` (the picture of a button) the button's label lies when drawn centred: its
// advance wide and its ascent high, in the picture's pixels. The outline and the rounded corners,
// which also stand out from the face, stay outside.
QRect centredLabelArea(const QImage& image, const QWidget* button, const QString& label);
// How a button's label drawn in `label` stands out from the face behind it, which may be a
// gradient: the label's strongest pixel against the face just beside the label on either side, on
// each of its rows; the least of those contrasts.
double labelContrast(const QImage& image, const QRect& label);
// That strongest pixel: the colour the label is drawn in.
QColor labelInk(const QImage& image, const QRect& label);
// Where two windows of the same size and content look different: the innermost widget of `shown`
// under each differing pixel, as "class objectName", each once (empty when they look the same).
// Scroll bars are left out.
QStringList differingWidgets(QWidget* shown, QWidget* reference);

} // namespace quillmark::test
