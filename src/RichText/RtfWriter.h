#pragma once

#include "RichText/AttributedText.h"

#include <QByteArray>

namespace quillmark {

// Writes an AttributedText as an RTF document that RtfReader reads back identical and common
// editors open with the same formatting: a font table, a colour table, per-paragraph alignment,
// each run in its own group, links as HYPERLINK fields, non-ASCII text as \uN with "?" for
// readers that do not know it. Every paragraph break ("\n", "\r", "\r\n", U+2029) becomes \par.
class RtfWriter {
public:
    static QByteArray write(const AttributedText& text);
};

} // namespace quillmark
