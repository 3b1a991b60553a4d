#pragma once

#include <QString>

#include <optional>

namespace quillmark {

// The address the link panel puts on text, made from what was typed in its field.
namespace LinkAddress {

// The field's text without its surrounding spaces and tabs; "https://" goes in front unless it
// already names its scheme ("://" anywhere, or a "mailto:" or "tel:" address, which are complete
// as typed). The result must be a URL as it stands: a space or any other character a URL cannot
// hold makes it none, as does an empty field. The address comes back percent-encoded.
std::optional<QString> fromTyped(const QString& typed);

} // namespace LinkAddress

} // namespace quillmark
