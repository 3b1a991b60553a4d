#pragma once

#include "Widgets/Tint.h"

#include <QColor>
#include <QFont>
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
QColor color(Tone tone, const QPalette& palette);
QColor accent(const QPalette& palette);
// The accent as a text colour: the accent's hue, darkened or lightened until it reads at least
// 4.5:1 against the palette's window and text backgrounds. The selection colour of a palette is
// chosen for filling behind light text, not for drawing text on the window.
QColor accentText(const QPalette& palette);
// The contrast ratio of two opaque colours, from 1 (the same) to 21 (black on white).
double contrastRatio(const QColor& a, const QColor& b);
// The two warning colours (urgent, soon), a shade lighter on a dark background so they stay legible.
QColor red(const QPalette& palette);
QColor orange(const QPalette& palette);
// The colour of a granted or finished state, a shade lighter on a dark background.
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
