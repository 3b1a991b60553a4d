#pragma once

#include <QColor>
#include <QPalette>
#include <QString>

#include <optional>

namespace quillmark {

// A category's colour as drawn: its colour text read as six hexadecimal digits, or the accent
// colour when it has none or it does not parse.
namespace CategoryColors {

QColor color(const std::optional<QString>& colorHex, const QPalette& palette);

} // namespace CategoryColors

} // namespace quillmark
