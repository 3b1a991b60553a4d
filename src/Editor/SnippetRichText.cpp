#include "Editor/SnippetRichText.h"

#include "RichText/RtfReader.h"
#include "RichText/RtfWriter.h"
#include "Store/SnippetEntity.h"

namespace quillmark::SnippetRichText {

std::optional<AttributedText> attributedText(const SnippetEntity& snippet)
{
    const std::optional<QByteArray>& bytes = snippet.expandedTextRTF();
    if (!bytes)
        return std::nullopt;
    std::optional<AttributedText> text = RtfReader::read(*bytes);
    if (text)
        stripNeutralColors(*text);
    return text;
}

void setRichText(SnippetEntity& snippet, AttributedText text, const QDateTime& now)
{
    stripNeutralColors(text);
    snippet.setExpandedText(text.string());
    const QByteArray rtf = RtfWriter::write(text);
    snippet.setExpandedTextRTF(rtf.isEmpty() ? std::nullopt : std::optional<QByteArray>(rtf));
    snippet.setUpdatedAt(now);
}

} // namespace quillmark::SnippetRichText
