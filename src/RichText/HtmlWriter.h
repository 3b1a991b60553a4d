#pragma once

#include "RichText/AttributedText.h"

#include <QByteArray>
#include <QString>

namespace quillmark {

// Writes an AttributedText as an HTML fragment for the clipboard, the form in which browsers and
// Qt's rich text widgets take formatted text: the first paragraph as inline content, so that it
// continues the line at the caret, then one paragraph element per paragraph with its alignment;
// each run as a span with inline styles (font, size, weight, slant, underline, strike, colours),
// links as anchors. The fragment holds no script, no style sheet and nothing that loads
// from elsewhere; every text and attribute value is escaped, and the output is 7-bit ASCII with
// character references, so no reader can misjudge its encoding. A link is kept only with a scheme
// that opens a page or writes a message (http, https, mailto, tel); any other link is written as
// its text alone. Paragraph breaks carry no formatting of their own in HTML, and every kind of
// break ("\n", "\r", "\r\n", U+2029) becomes a paragraph end.
class HtmlWriter {
public:
    // The fragment; empty for an empty text, which has nothing to offer as HTML.
    static QByteArray write(const AttributedText& text);

    // Whether a link may travel as an anchor.
    static bool isSafeLink(const QString& link);
};

} // namespace quillmark
