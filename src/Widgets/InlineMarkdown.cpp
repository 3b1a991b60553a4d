#include "Widgets/InlineMarkdown.h"

namespace quillmark {

QString inlineMarkdownHtml(const QString& text)
{
    QString html;
    html.reserve(text.size() + 32);
    qsizetype i = 0;
    while (i < text.size()) {
        // A span is styled only when it is closed; a lone marker stays as typed.
        if (text.at(i) == QLatin1Char('`')) {
            const qsizetype close = text.indexOf(QLatin1Char('`'), i + 1);
            if (close > i + 1) {
                html += QStringLiteral("<code>") + text.mid(i + 1, close - i - 1).toHtmlEscaped() + QStringLiteral("</code>");
                i = close + 1;
                continue;
            }
        } else if (text.mid(i, 2) == QLatin1String("**")) {
            const qsizetype close = text.indexOf(QLatin1String("**"), i + 2);
            if (close > i + 2) {
                html += QStringLiteral("<b>") + inlineMarkdownHtml(text.mid(i + 2, close - i - 2)) + QStringLiteral("</b>");
                i = close + 2;
                continue;
            }
        }
        html += QString(text.at(i)).toHtmlEscaped();
        ++i;
    }
    return html;
}

} // namespace quillmark
