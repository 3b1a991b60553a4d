#include "RichText/HtmlWriter.h"
#include "RichText/TextDocumentBridge.h"

#include "RichTextTestSupport.h"
#include "support/QStringPrinter.h"

#include <QMimeData>
#include <QRegularExpression>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>

#include <gtest/gtest.h>

using namespace quillmark;
using quillmark::test::font;
using quillmark::test::rich;

namespace {

// What a rich text widget makes of the fragment, read back into the model.
AttributedText throughQt(const QByteArray& html)
{
    QTextDocument document;
    document.setHtml(QString::fromUtf8(html));
    return TextDocumentBridge::fromDocument(document);
}

bool isBreak(QChar c)
{
    return c == u'\n' || c == u'\r' || c == QChar::ParagraphSeparator;
}

// The model as HTML can carry it: a paragraph break is a paragraph end with no formatting of its
// own and of one kind, a safe link shows underlined in its own colour or the link colour, any
// other link is gone, and the first paragraph, which joins the line at the caret, takes that
// line's alignment.
AttributedText asHtmlCarriesIt(const AttributedText& text)
{
    AttributedText expected;
    const QString& s = text.string();
    bool inFirstParagraph = true;
    for (int i = 0; i < text.length(); ++i) {
        TextAttributes a = text.attributesAt(i);
        if (inFirstParagraph)
            a.alignment = ParagraphAlignment::Natural;
        if (isBreak(s.at(i))) {
            inFirstParagraph = false;
            if (s.at(i) == u'\r' && i + 1 < text.length() && s.at(i + 1) == u'\n')
                continue;
            expected.append(QStringLiteral("\n"), TextAttributes{.alignment = a.alignment});
            continue;
        }
        if (a.link && HtmlWriter::isSafeLink(*a.link)) {
            a.underline = true;
            if (!a.foreground)
                a.foreground = RgbColor{TextDocumentBridge::linkColor().red(), TextDocumentBridge::linkColor().green(),
                                        TextDocumentBridge::linkColor().blue()};
        } else {
            a.link.reset();
        }
        expected.append(QString(s.at(i)), a);
    }
    return expected;
}

QStringList paragraphsOf(const QString& text)
{
    return QString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")).split(QRegularExpression(QStringLiteral("[\\n\\r\\x{2029}]")));
}

QString decodeReferences(const QString& text)
{
    static const QRegularExpression reference(QStringLiteral("&(#x[0-9a-fA-F]+|#[0-9]+|amp|lt|gt|quot|nbsp);"));
    QString out;
    qsizetype last = 0;
    for (const QRegularExpressionMatch& m : reference.globalMatch(text)) {
        out += text.mid(last, m.capturedStart() - last);
        const QString name = m.captured(1);
        if (name.startsWith(u'#')) {
            const char32_t codePoint = name.startsWith(u"#x") ? name.mid(2).toUInt(nullptr, 16) : name.mid(1).toUInt();
            out += QString::fromUcs4(&codePoint, 1);
        } else {
            out += name == u"amp" ? u'&' : name == u"lt" ? u'<' : name == u"gt" ? u'>' : name == u"quot" ? u'"' : QChar(0xA0);
        }
        last = m.capturedEnd();
    }
    return out + text.mid(last);
}

// The lines a browser's editable page shows once the fragment is pasted at the caret and `typed`
// is typed on: the inline text before any block element continues the caret's line; each
// top-level block element is a line of its own, and each line break in it starts another, except
// one that ends the block; a block with neither text nor a line break takes no room. The caret
// stands at the end of what was pasted, inside the last block when the fragment ends with one.
QStringList linesInABrowser(const QByteArray& html, const QString& typed)
{
    static const QRegularExpression tag(QStringLiteral("<(/?)([a-zA-Z][a-zA-Z0-9]*)[^>]*>"));
    static const QStringList blockElements{"p", "div", "h1", "h2", "h3", "h4", "h5", "h6", "ul", "ol", "li", "table",
                                           "blockquote", "pre", "address", "section", "article", "hr", "dl"};
    QString text = QString::fromUtf8(html);
    static const QRegularExpression finalBlockEnd(QStringLiteral("</(%1)>$").arg(blockElements.join(u'|')));
    const QRegularExpressionMatch end = finalBlockEnd.match(text);
    text.insert(end.hasMatch() ? end.capturedStart() : text.size(), typed.toHtmlEscaped());

    QStringList lines{QString()};
    QString block;
    int depth = 0;
    qsizetype last = 0;
    auto addText = [&](const QString& piece) { (depth ? block : lines.back()) += decodeReferences(piece); };
    for (const QRegularExpressionMatch& m : tag.globalMatch(text)) {
        addText(text.mid(last, m.capturedStart() - last));
        last = m.capturedEnd();
        const QString name = m.captured(2).toLower();
        if (name == u"br") {
            addText(QString(QChar::LineSeparator));
        } else if (blockElements.contains(name)) {
            if (m.captured(1).isEmpty()) {
                ++depth;
            } else if (--depth == 0) {
                if (!block.isEmpty()) {
                    if (block.endsWith(QChar::LineSeparator))
                        block.chop(1);
                    lines += block.split(QChar::LineSeparator);
                }
                block.clear();
            }
        }
    }
    addText(text.mid(last));
    return lines;
}

class PasteTarget final : public QTextEdit {
public:
    using QTextEdit::insertFromMimeData;
};

bool isSevenBit(const QByteArray& bytes)
{
    return std::all_of(bytes.begin(), bytes.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

} // namespace

TEST(HtmlWriter, ARichTextWidgetReadsBackEveryAttribute)
{
    const RgbColor green{10, 140, 40};
    auto samples = test::richSamples();
    samples.emplace_back("text that looks like markup", rich({
        {QStringLiteral("<b>not bold</b> &amp; &lt;x&gt; <script>alert(1)</script> <!-- c --> \"q\" 'a' &#65;"), {}},
        {QStringLiteral("<i>styled</i>"), {.font = font(QStringLiteral("Helvetica"), 12, false, true)}},
    }));
    samples.emplace_back("values that look like markup or style", rich({
        {QStringLiteral("family "), {.font = font(QStringLiteral("Bob's \"Font\"; color:red <x>&amp;"), 11)}},
        {QStringLiteral("link"), {.link = QStringLiteral("https://example.com/?a=1&b=\"><script>x</script>")}},
    }));
    samples.emplace_back("every alignment, sizes and a coloured link", rich({
        {QStringLiteral("left\n"), {.alignment = ParagraphAlignment::Left}},
        {QStringLiteral("centre\n"), {.alignment = ParagraphAlignment::Center}},
        {QStringLiteral("right\n"), {.alignment = ParagraphAlignment::Right}},
        {QStringLiteral("justified "), {.alignment = ParagraphAlignment::Justified}},
        {QStringLiteral("small "), {.font = font(QStringLiteral("Liberation Serif"), 6.5), .alignment = ParagraphAlignment::Justified}},
        {QStringLiteral("green link"), {.strikethrough = true, .foreground = green, .link = QStringLiteral("mailto:a@example.net"),
                                        .alignment = ParagraphAlignment::Justified}},
    }));
    samples.emplace_back("spaces, tabs and empty paragraphs", rich({
        {QStringLiteral("  two leading,   three inside,\ttab, trailing  \n\n\n"), {}},
        {QStringLiteral(u"\u00A0last\n"), {.background = green}},
    }));
    for (const auto& [name, sample] : samples) {
        const QByteArray html = HtmlWriter::write(sample);
        EXPECT_TRUE(isSevenBit(html)) << name;
        EXPECT_EQ(throughQt(html), asHtmlCarriesIt(sample)) << name << "\n" << html.toStdString();
    }
}

TEST(HtmlWriter, WritesAFragmentWithNothingActiveOrExternal)
{
    const AttributedText text = rich({
        {QStringLiteral("<script src=\"https://evil.example/x.js\"></script><img src=x onerror=alert(1)>"), {}},
        {QStringLiteral("styled"), {.font = font(QStringLiteral("x'); background-image: url('https://evil.example/t.png"), 12),
                                    .link = QStringLiteral("javascript:alert(document.cookie)")}},
        {QStringLiteral(" and "), {.link = QStringLiteral("https://example.com/\" onmouseover=\"alert(1)")}},
    });
    const QByteArray html = HtmlWriter::write(text);
    // Every element the writer makes is one of its own few; the text's markup is all escaped.
    for (const char* absent : {"<script", "<img", "<style", "<link", "<iframe", "javascript:", "\" onmouseover", "' ); background"})
        EXPECT_FALSE(html.contains(absent)) << absent << "\n" << html.toStdString();
    QTextDocument document;
    document.setHtml(QString::fromUtf8(html));
    EXPECT_EQ(document.toPlainText(), text.string());
    const AttributedText read = TextDocumentBridge::fromDocument(document);
    EXPECT_EQ(read.attributesAt(text.string().indexOf(u"styled")).font->family,
              QStringLiteral("x'); background-image: url('https://evil.example/t.png"))
        << "the family stays one quoted name";
    EXPECT_EQ(read.attributesAt(text.string().indexOf(u"styled")).background, std::nullopt);
    EXPECT_EQ(read.attributesAt(text.string().indexOf(u" and ")).link,
              QStringLiteral("https://example.com/\" onmouseover=\"alert(1)"));
}

TEST(HtmlWriter, LinksTravelOnlyWithSchemesThatOpenAPageOrAMessage)
{
    struct Case {
        QString link;
        bool anchored;
    };
    const std::vector<Case> cases{
        {QStringLiteral("https://example.com/a?b=1"), true},
        {QStringLiteral("HTTP://example.com"), true},
        {QStringLiteral("mailto:someone@example.com?subject=Hello there"), true},
        {QStringLiteral("tel:+49-30-1234"), true},
        {QStringLiteral("javascript:alert(1)"), false},
        {QStringLiteral("JaVaScRiPt:alert(1)"), false},
        {QStringLiteral(" javascript:alert(1)"), false},
        {QStringLiteral("java\tscript:alert(1)"), false},
        {QStringLiteral("https://example.com/\nx"), false},
        {QStringLiteral("vbscript:msgbox(1)"), false},
        {QStringLiteral("data:text/html,<script>alert(1)</script>"), false},
        {QStringLiteral("file:///etc/passwd"), false},
        {QStringLiteral("ftp://example.com/file"), false},
        {QStringLiteral("//example.com/no-scheme"), false},
        {QStringLiteral("relative/path"), false},
        {QStringLiteral(":nothing"), false},
        {QString(), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.link.toStdString());
        EXPECT_EQ(HtmlWriter::isSafeLink(c.link), c.anchored);
        const AttributedText text = rich({{QStringLiteral("before "), {}}, {QStringLiteral("linked"), {.link = c.link}}});
        QTextDocument document;
        document.setHtml(QString::fromUtf8(HtmlWriter::write(text)));
        EXPECT_EQ(document.toPlainText(), text.string()) << "the text stays either way";
        const TextAttributes read = TextDocumentBridge::fromDocument(document).attributesAt(7);
        EXPECT_EQ(read.link, c.anchored ? std::optional<QString>(c.link) : std::nullopt);
    }
}

TEST(HtmlWriter, ParagraphsBecomeBlocksOfTheirOwn)
{
    struct Case {
        const char16_t* text;
        QStringList blocks;
    };
    const std::vector<Case> cases{
        {u"", {QString()}}, // nothing at all is written
        {u"one", {"one"}},
        {u"a\r\nb\rc\u2029d\ne", {"a", "b", "c", "d", "e"}},
        {u"ends\n", {"ends", ""}},
        {u"\n\nmiddle\n\n", {"", "", "middle", "", ""}},
        {u"line\u2028break", {QStringLiteral(u"line\u2028break")}},
    };
    for (const Case& c : cases) {
        const QString text = QString::fromUtf16(c.text);
        SCOPED_TRACE(text.toStdString());
        QTextDocument document;
        document.setHtml(QString::fromUtf8(HtmlWriter::write(AttributedText(text))));
        QStringList blocks;
        for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
            blocks << block.text();
        EXPECT_EQ(blocks, c.blocks);
    }
}

TEST(HtmlWriter, TextThatIsNotValidUnicodeStillWritesValidHtml)
{
    const QString broken = QStringLiteral("a") + QChar(0xD800) + QStringLiteral("b") + QChar(0xDC00) + QChar(0) + u'c';
    const QByteArray html = HtmlWriter::write(AttributedText(broken));
    EXPECT_TRUE(isSevenBit(html));
    QTextDocument document;
    document.setHtml(QString::fromUtf8(html));
    EXPECT_EQ(document.toPlainText(), QStringLiteral(u"a\uFFFDb\uFFFD\uFFFDc"));
}

TEST(HtmlWriter, TheFirstParagraphContinuesTheLineAtTheCaretAndTheOthersBreak)
{
    const RgbColor red{200, 30, 20};
    const QString site = QStringLiteral("https://example.com/a?b=1&c=2");
    const std::vector<std::pair<const char*, AttributedText>> bodies{
        {"one paragraph", rich({
            {QStringLiteral("one "), {}},
            {QStringLiteral("bold"), {.font = font(QStringLiteral("DejaVu Sans"), 12, true)}},
            {QStringLiteral(" line"), {}},
        })},
        {"two paragraphs", rich({
            {QStringLiteral("first "), {}},
            {QStringLiteral("italic"), {.font = font(QStringLiteral("DejaVu Sans"), 12, false, true)}},
            {QStringLiteral("\nsecond "), {}},
            {QStringLiteral("red"), {.foreground = red}},
        })},
        {"a list of lines", rich({
            {QStringLiteral(u"\u2022 one\n\u2022 "), {}},
            {QStringLiteral("two"), {.font = font(QStringLiteral("DejaVu Sans"), 12, true)}},
            {QStringLiteral(u"\n\u2022 three\n"), {}},
        })},
        {"a link first", rich({
            {QStringLiteral("the site"), {.link = site}},
            {QStringLiteral(" and  more\t"), {}},
            {QStringLiteral("\nnext"), {.alignment = ParagraphAlignment::Center}},
        })},
        {"an aligned first paragraph", rich({
            {QStringLiteral("centred\n"), {.alignment = ParagraphAlignment::Center}},
            {QStringLiteral("right"), {.alignment = ParagraphAlignment::Right}},
        })},
        {"an empty first paragraph", rich({
            {QStringLiteral("\nbelow"), {.foreground = red}},
        })},
        {"empty paragraphs between and at the end", rich({
            {QStringLiteral("top\n\n"), {}},
            {QStringLiteral("bottom"), {.font = font(QStringLiteral("DejaVu Sans"), 12, true)}},
            {QStringLiteral("\n"), {}},
        })},
    };
    for (const auto& [name, body] : bodies) {
        SCOPED_TRACE(name);
        const QByteArray html = HtmlWriter::write(body);
        SCOPED_TRACE(html.toStdString());
        const QStringList paragraphs = paragraphsOf(body.string());
        QStringList typedOn = paragraphs;
        typedOn.back() += QStringLiteral("typed");
        EXPECT_EQ(linesInABrowser(html, QStringLiteral("typed")), typedOn);

        // Pasted into a rich text widget between "P " and "rest", with the flavours of a rich paste.
        PasteTarget target;
        target.setAcceptRichText(true);
        target.setPlainText(QStringLiteral("P rest"));
        QTextCursor caret = target.textCursor();
        caret.setPosition(2);
        target.setTextCursor(caret);
        QMimeData data;
        data.setData(QStringLiteral("text/html"), html);
        data.setData(QStringLiteral("text/plain"), body.string().toUtf8());
        target.insertFromMimeData(&data);
        QStringList expectedBlocks = paragraphs;
        expectedBlocks.front().prepend(QStringLiteral("P "));
        expectedBlocks.back().append(QStringLiteral("rest"));
        QStringList blocks;
        for (QTextBlock block = target.document()->begin(); block.isValid(); block = block.next())
            blocks << block.text();
        EXPECT_EQ(blocks, expectedBlocks);
        const AttributedText pasted = TextDocumentBridge::fromDocument(*target.document()).mid({2, body.length()});
        EXPECT_EQ(pasted, asHtmlCarriesIt(body));
    }
}
