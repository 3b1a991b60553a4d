#pragma once

#include "RichText/AttributedText.h"

#include <QDateTime>

#include <optional>

namespace quillmark {

class SnippetEntity;

// The rich body of a stored snippet as the editor reads and writes it.
namespace SnippetRichText {

// The body read from the snippet's RTF with its near-neutral text colours removed (so the text
// follows the editor's own colours in light and dark themes); none when there are no RTF bytes or
// they cannot be read.
std::optional<AttributedText> attributedText(const SnippetEntity& snippet);

// Stores `text` as the snippet's rich body: neutral colours removed, the plain string as its
// plain body, the RTF of the whole text, `updatedAt` = `now`. Neither isRichText nor the store is
// touched.
void setRichText(SnippetEntity& snippet, AttributedText text, const QDateTime& now);

} // namespace SnippetRichText

} // namespace quillmark
