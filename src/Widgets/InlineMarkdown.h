#pragma once

#include <QString>

namespace quillmark {

// The inline styling of the interface's own literal texts: text between double asterisks in bold,
// text between backticks as code. Everything else is escaped, so the result is safe rich text for
// a label. Texts built from values (names, replies, error messages) are never passed through it:
// they are shown as plain text.
QString inlineMarkdownHtml(const QString& text);

} // namespace quillmark
