#pragma once

#include <QColor>
#include <QPalette>
#include <QPixmap>
#include <QString>

#include <optional>

namespace quillmark {

// A category's colour as drawn: its colour text read as six hexadecimal digits, or the accent
// colour when it has none or it does not parse.
namespace CategoryColors {

QColor color(const std::optional<QString>& colorHex, const QPalette& palette);

// A filled circle of that colour, `diameter` points across, for labels and menu entries.
QPixmap dot(const QColor& color, int diameter, qreal devicePixelRatio);

} // namespace CategoryColors

} // namespace quillmark
