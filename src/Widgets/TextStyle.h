#pragma once

#include "RichText/ReadableColor.h"
#include "Widgets/Tint.h"

#include <QColor>
#include <QFont>
#include <QList>
#include <QPalette>

#include <initializer_list>

class QWidget;

namespace quillmark {

// The text styles and colours the windows share, derived from the application font and palette
// so that they follow the desktop's settings.
namespace TextStyle {

enum class Style { body, title2, title3, subheadline, caption, caption2, headline };
enum class Tone { primary, secondary, tertiary };

QFont font(Style style, const QFont& base = QFont());
// The text colour of a tone: the window's text colour, fainter for the secondary and tertiary tones,
// but never so faint that it reads under 4.5:1 on the window or the text background.
QColor color(Tone tone, const QPalette& palette);
QColor accent(const QPalette& palette);

// The least contrast a text of ours reaches against what is drawn behind it.
inline constexpr double kReadableContrast = ReadableColor::kReadableContrast;
// `ink` toned to read on every colour of `behind`: its lightness moved (its hue and saturation
// kept) as little as it takes to reach kReadableContrast, with a little to spare for the rounding
// of colours to 8 bits. An ink with an alpha is laid over the first of `behind` first; the result
// is opaque. Contrast goes both ways, so a fill toned to carry a given text colour is made here too.
QColor readableOn(const QColor& ink, const QList<QColor>& behind);
// `tint` laid at `opacity` over `behind`: the colour of a tinted block.
QColor tinted(const QColor& behind, const QColor& tint, double opacity);

// The accent as a text colour on the window and the text background. The selection colour of a
// palette is chosen for filling behind light text, not for drawing text on the window.
QColor accentText(const QPalette& palette);
// The accent as a fill behind text in the highlighted-text colour (a prominent button, the
// selection): toned until that text reads on it.
QColor accentFill(const QPalette& palette);
// The contrast ratio of two opaque colours, from 1 (the same) to 21 (black on white).
double contrastRatio(const QColor& a, const QColor& b);
// The two warning colours (urgent, soon), the colour of a granted or finished state, and blue:
// each of one hue, toned to read on the palette's window and text background.
QColor red(const QPalette& palette);
QColor orange(const QPalette& palette);
QColor green(const QPalette& palette);
QColor blue(const QPalette& palette);

// Applies a style and tone to a label-like widget; the tone follows later changes of the palette.
void apply(QWidget* widget, Style style, Tone tone = Tone::primary);
// Gives the widget's text the colour `colour` makes of the palette around it, now and after every
// change of that palette. A later call replaces the colour.
void setTextColor(QWidget* widget, Tint colour,
                  std::initializer_list<QPalette::ColorRole> roles = {QPalette::WindowText, QPalette::Text});

} // namespace TextStyle

} // namespace quillmark
