#include "RichTextTestSupport.h"

#include <QFile>

namespace quillmark {

namespace {

const char* alignmentName(ParagraphAlignment alignment)
{
    switch (alignment) {
    case ParagraphAlignment::Natural: return "natural";
    case ParagraphAlignment::Left: return "left";
    case ParagraphAlignment::Center: return "center";
    case ParagraphAlignment::Right: return "right";
    case ParagraphAlignment::Justified: return "justified";
    }
    return "?";
}

std::ostream& operator<<(std::ostream& out, const RgbColor& c)
{
    return out << c.red << '/' << c.green << '/' << c.blue;
}

} // namespace

void PrintTo(const TextAttributes& a, std::ostream* out)
{
    if (a.font)
        *out << "font=" << a.font->family.toStdString() << ' ' << a.font->pointSize
             << (a.font->bold ? " bold" : "") << (a.font->italic ? " italic" : "") << "; ";
    if (a.underline)
        *out << "underline; ";
    if (a.strikethrough)
        *out << "strike; ";
    if (a.foreground)
        *out << "fg=" << *a.foreground << "; ";
    if (a.background)
        *out << "bg=" << *a.background << "; ";
    if (a.link)
        *out << "link=" << a.link->toStdString() << "; ";
    *out << alignmentName(a.alignment);
}

void PrintTo(const AttributedText& text, std::ostream* out)
{
    *out << "\n";
    int start = 0;
    for (const AttributedText::Run& run : text.runs()) {
        QString shown = text.string().mid(start, run.length);
        shown.replace(u'\n', QStringLiteral("\\n"));
        shown.replace(u'\t', QStringLiteral("\\t"));
        shown.replace(QChar(0x2028), QStringLiteral("\\u2028"));
        shown.replace(QChar(0x00A0), QStringLiteral("\\u00A0"));
        *out << "  [" << shown.toStdString() << "] ";
        PrintTo(run.attributes, out);
        *out << "\n";
        start += run.length;
    }
}

namespace test {

AttributedText rich(std::initializer_list<Piece> pieces)
{
    AttributedText result;
    for (const Piece& piece : pieces)
        result.append(piece.text, piece.attributes);
    return result;
}

FontAttributes font(const QString& family, double size, bool bold, bool italic)
{
    return FontAttributes{family, size, bold, italic};
}

QByteArray rtfFixture(const QString& name)
{
    QFile file(QStringLiteral(QUILLMARK_FIXTURES_DIR "/rtf/") + name);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

std::vector<std::pair<const char*, AttributedText>> richSamples()
{
    const RgbColor red{200, 30, 20};
    const RgbColor pale{250, 250, 210};
    std::vector<std::pair<const char*, AttributedText>> samples;
    samples.emplace_back("empty", AttributedText());
    samples.emplace_back("plain without attributes", AttributedText(QStringLiteral("Just text")));
    samples.emplace_back("every character attribute", rich({
        {QStringLiteral("Helvetica "), {.font = font(QStringLiteral("Helvetica"), 12)}},
        {QStringLiteral("bold "), {.font = font(QStringLiteral("Helvetica"), 12, true)}},
        {QStringLiteral("italic "), {.font = font(QStringLiteral("Times New Roman"), 13.5, false, true)}},
        {QStringLiteral("both "), {.font = font(QStringLiteral("DejaVu Sans"), 30, true, true)}},
        {QStringLiteral("under "), {.underline = true}},
        {QStringLiteral("struck "), {.strikethrough = true}},
        {QStringLiteral("red "), {.foreground = red}},
        {QStringLiteral("on pale "), {.background = pale}},
        {QStringLiteral("all"), {.font = font(QStringLiteral("Liberation Mono"), 9), .underline = true,
                                 .strikethrough = true, .foreground = red, .background = pale}},
    }));
    samples.emplace_back("links", rich({
        {QStringLiteral("see "), {}},
        {QStringLiteral("the "), {.link = QStringLiteral("https://example.com/a?b=1&c=\"d\"")}},
        {QStringLiteral("site"), {.font = font(QStringLiteral("Helvetica"), 12, true),
                                  .link = QStringLiteral("https://example.com/a?b=1&c=\"d\"")}},
        {QStringLiteral(" or "), {}},
        {QStringLiteral("write"), {.underline = true, .link = QStringLiteral("mailto:a@example.net")}},
        {QStringLiteral("plain value"), {.link = QStringLiteral("not a URL \\ {really}")}},
    }));
    samples.emplace_back("paragraphs and alignment", rich({
        {QStringLiteral("natural\n"), {}},
        {QStringLiteral("left\n"), {.alignment = ParagraphAlignment::Left}},
        {QStringLiteral("centre "), {.alignment = ParagraphAlignment::Center}},
        {QStringLiteral("bold"), {.font = font(QStringLiteral("Helvetica"), 12, true), .alignment = ParagraphAlignment::Center}},
        {QStringLiteral("\n"), {.font = font(QStringLiteral("Helvetica"), 12, true), .alignment = ParagraphAlignment::Center}},
        {QStringLiteral("right\n"), {.alignment = ParagraphAlignment::Right}},
        {QStringLiteral("\n"), {.alignment = ParagraphAlignment::Justified}},
        {QStringLiteral("justified, linked across\nlines"), {.link = QStringLiteral("https://example.com"), .alignment = ParagraphAlignment::Justified}},
    }));
    samples.emplace_back("special characters", rich({
        {QStringLiteral(u"tab\there\u00A0nbsp\u2028line {braces} \\back\\slash "), {}},
        {QStringLiteral(u"café € — 你好 😀 ж"), {.font = font(QStringLiteral(u"Noto Sans CJK 日本"), 12)}},
        {QStringLiteral(u"\u0001\u001f"), {}},
    }));
    samples.emplace_back("trailing paragraph break", rich({
        {QStringLiteral("ends with a break\n"), {.foreground = red, .alignment = ParagraphAlignment::Center}},
    }));
    return samples;
}

} // namespace test
} // namespace quillmark
