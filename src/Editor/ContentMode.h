#pragma once

#include <QString>

#include <optional>

namespace quillmark {

// The snippet body's two modes, in the order the mode picker shows them.
enum class ContentMode { plain, rich };

// "Plain Text" and "Rich Text", the labels of the mode picker's segments.
QString contentModeRawValue(ContentMode mode);
// Exactly those two texts name a mode.
std::optional<ContentMode> contentModeFromRawValue(const QString& raw);

} // namespace quillmark
