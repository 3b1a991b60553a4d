#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace quillmark {

// One expandable snippet as the expansion engine sees it.
struct SnippetRecord {
    QString abbreviation;
    QString expandedText; // the plain body
    bool isRichText = false;
    // The rich body as RTF; only for rich snippets that have RTF bytes.
    std::optional<QByteArray> rtfData;

    bool operator==(const SnippetRecord&) const = default;
};

} // namespace quillmark
