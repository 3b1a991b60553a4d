#pragma once

#include "RichText/AttributedText.h"

#include <QColor>
#include <QFont>
#include <QTextBlockFormat>
#include <QTextCharFormat>

#include <functional>
#include <memory>

class QTextCursor;
class QTextDocument;

namespace quillmark {

// Moves rich text between the model and a QTextDocument (what the editor and the previews show),
// so that model → document → model is the identity. Links are shown underlined in the link
// colour; that styling lives only in the document: the model's own underline and colour of a
// linked character are kept beside it and come back unchanged.
class TextDocumentBridge {
public:
    // Replaces the whole content of `document` with `text` (as one undo step).
    static void fill(QTextDocument& document, const AttributedText& text);
    static std::unique_ptr<QTextDocument> toDocument(const AttributedText& text);
    static AttributedText fromDocument(const QTextDocument& document);

    // The character format that shows `attributes`, link styling included.
    static QTextCharFormat charFormat(const TextAttributes& attributes);
    // The model attributes a character format stands for. A format that sets only part of a font
    // (just the weight, say) completes it from `defaultFont`.
    static TextAttributes attributes(const QTextCharFormat& format, const QFont& defaultFont = QFont());

    static QTextBlockFormat blockFormat(ParagraphAlignment alignment);
    static ParagraphAlignment alignment(const QTextBlockFormat& format);

    // Changes the model attributes of every character of the cursor's selection, run by run, and
    // writes them back with the right display styling. With no selection it changes the cursor's
    // character format (what is typed next).
    static void modify(QTextCursor& cursor, const std::function<void(TextAttributes&)>& change);

    static QColor linkColor();
};

} // namespace quillmark
