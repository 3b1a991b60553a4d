#include "Widgets/InlineMarkdown.h"

#include <gtest/gtest.h>

#include <vector>

using namespace quillmark;

TEST(InlineMarkdown, StylesClosedSpansAndEscapesEverythingElse)
{
    struct Case {
        QString text;
        QString html;
    };
    const std::vector<Case> cases = {
        {QStringLiteral("snippets containing `{ai: your prompt}` will"),
         QStringLiteral("snippets containing <code>{ai: your prompt}</code> will")},
        {QStringLiteral("**Note:** it"), QStringLiteral("<b>Note:</b> it")},
        {QStringLiteral("a `lone backtick"), QStringLiteral("a `lone backtick")},
        {QStringLiteral("``"), QStringLiteral("``")},
        {QStringLiteral("**unclosed"), QStringLiteral("**unclosed")},
        {QStringLiteral("<b>not bold</b> & `<i>`"), QStringLiteral("&lt;b&gt;not bold&lt;/b&gt; &amp; <code>&lt;i&gt;</code>")},
        {QStringLiteral("{ai:…} sent — \"quoted\""), QStringLiteral("{ai:…} sent — &quot;quoted&quot;")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(inlineMarkdownHtml(c.text), c.html);
    }
}
