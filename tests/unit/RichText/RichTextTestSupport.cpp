#include "RichTextTestSupport.h"

#include <QFile>

namespace quillmark::test {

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

} // namespace quillmark::test
