#pragma once

#include <QColor>
#include <QPalette>

#include <functional>

namespace quillmark {

// A colour made of a palette (the secondary text colour, the accent, a warning colour a shade
// lighter on a dark background), so that it can be made again when the palette changes.
using Tint = std::function<QColor(const QPalette&)>;

} // namespace quillmark
