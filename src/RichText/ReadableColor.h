#pragma once

#include <QColor>
#include <QList>

namespace quillmark {

// How well a text colour reads on what is drawn behind it, and the tone of a colour that reads:
// for the windows' texts and for the links a rich text shows.
namespace ReadableColor {

// The least contrast a text of ours reaches against what is drawn behind it.
inline constexpr double kReadableContrast = 4.5;
// Somewhat above it, as the tones made here reach: the rounding of a colour to 8 bits and the
// antialiased edges of thin strokes at small sizes must not undo it.
inline constexpr double kWantedContrast = kReadableContrast + 0.5;

// The contrast ratio of two opaque colours, from 1 (the same) to 21 (black on white).
double contrastRatio(const QColor& a, const QColor& b);
// `tint` laid at `opacity` over `behind`.
QColor tinted(const QColor& behind, const QColor& tint, double opacity);
// `ink` toned to read on every colour of `behind`: its lightness moved (its hue and saturation
// kept) as little as it takes to reach kWantedContrast. An ink with an alpha is laid over the
// first of `behind` first; the result is opaque.
QColor readableOn(const QColor& ink, const QList<QColor>& behind);
// The same, toned to reach `contrast`: for marks that are not text (a switch's track, a ring),
// which need less.
QColor readableOn(const QColor& ink, const QList<QColor>& behind, double contrast);

} // namespace ReadableColor

} // namespace quillmark
