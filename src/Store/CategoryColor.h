#pragma once

#include <QString>

#include <optional>

namespace quillmark {

// The colour of a category that was given none.
inline const QString kDefaultCategoryColorHex = QStringLiteral("#4A90D9");

// An opaque sRGB colour with components in 0...1.
struct SRGBColor {
    double red = 0;
    double green = 0;
    double blue = 0;
    double opacity = 1;

    friend bool operator==(const SRGBColor&, const SRGBColor&) = default;
};

// The colour of a category's colour text: surrounding white space and line breaks trimmed, one
// leading "#" dropped, then exactly six hexadecimal digits, red, green and blue from high to low.
// None for any other text; the caller then draws the accent colour.
std::optional<SRGBColor> colorFromHex(const QString& hex);

} // namespace quillmark
