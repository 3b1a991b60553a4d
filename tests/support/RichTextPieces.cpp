#include "support/RichTextPieces.h"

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

} // namespace test
} // namespace quillmark
