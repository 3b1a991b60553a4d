#include "RichText/RtfWriter.h"

#include <QStringList>

#include <algorithm>
#include <charconv>
#include <iterator>
#include <cmath>
#include <vector>

namespace quillmark {

namespace {

void appendNumber(QByteArray& out, int value)
{
    char buffer[16];
    const auto result = std::to_chars(std::begin(buffer), std::end(buffer), value);
    out.append(buffer, result.ptr - buffer);
}

// Appends a control word with a numeric parameter: "\\" word value.
void appendWord(QByteArray& out, const char* word, int value)
{
    out += word;
    appendNumber(out, value);
}

class Writer {
public:
    explicit Writer(const AttributedText& text)
        : m_text(text)
    {
    }

    QByteArray run()
    {
        collectTables();
        QByteArray body;
        body.reserve(m_text.length() * 2 + 256);
        writeBody(body);

        QByteArray out;
        out.reserve(body.size() + 512);
        out += "{\\rtf1\\ansi\\ansicpg1252\\uc1";
        if (!m_fonts.isEmpty())
            out += "\\deff0";
        out += '\n';
        if (!m_fonts.isEmpty()) {
            out += "{\\fonttbl";
            for (qsizetype i = 0; i < m_fonts.size(); ++i) {
                out += "{\\f" + QByteArray::number(i) + "\\fnil\\fcharset0 ";
                appendEscaped(out, m_fonts[i], true);
                out += ";}";
            }
            out += "}\n";
        }
        if (!m_colors.empty()) {
            out += "{\\colortbl;";
            for (const RgbColor& c : m_colors)
                out += "\\red" + QByteArray::number(c.red) + "\\green" + QByteArray::number(c.green)
                    + "\\blue" + QByteArray::number(c.blue) + ';';
            out += "}\n";
        }
        out += body;
        out += "}\n";
        return out;
    }

private:
    void collectTables()
    {
        for (const AttributedText::Run& run : m_text.runs()) {
            const TextAttributes& a = run.attributes;
            if (a.font && !m_fonts.contains(a.font->family))
                m_fonts << a.font->family;
            for (const std::optional<RgbColor>& color : {a.foreground, a.background}) {
                if (color && std::find(m_colors.begin(), m_colors.end(), clamped(*color)) == m_colors.end())
                    m_colors.push_back(clamped(*color));
            }
        }
    }

    static RgbColor clamped(RgbColor c)
    {
        return {std::clamp(c.red, 0, 255), std::clamp(c.green, 0, 255), std::clamp(c.blue, 0, 255)};
    }

    int colorIndex(const RgbColor& color) const
    {
        const auto found = std::find(m_colors.begin(), m_colors.end(), clamped(color));
        return int(found - m_colors.begin()) + 1; // entry 0 is "automatic"
    }

    struct Piece {
        int start;
        int length;
        const TextAttributes* attributes;
    };

    void writeBody(QByteArray& out)
    {
        ParagraphAlignment written = ParagraphAlignment::Natural;
        const std::vector<AttributedText::Run>& runs = m_text.runs();
        std::size_t runIndex = 0;
        int runStart = 0;
        int position = 0;
        const int n = m_text.length();
        while (position < n) {
            const TextRange paragraph = m_text.paragraphRange(position);
            // The runs of this paragraph, cut at its ends, so that a paragraph mark never sits in
            // a group that also holds paragraph formatting.
            std::vector<Piece> pieces;
            while (runIndex < runs.size() && runStart < paragraph.end()) {
                const int runEnd = runStart + runs[runIndex].length;
                const int from = std::max(runStart, paragraph.location);
                const int to = std::min(runEnd, paragraph.end());
                if (to > from)
                    pieces.push_back({from, to - from, &runs[runIndex].attributes});
                if (runEnd > paragraph.end())
                    break;
                runStart = runEnd;
                ++runIndex;
            }
            const ParagraphAlignment alignment = pieces.empty() ? written : pieces.front().attributes->alignment;
            if (alignment != written) {
                out += "\\pard";
                out += alignmentWord(alignment);
                out += '\n';
                written = alignment;
            }
            // Consecutive pieces with one link share one field.
            for (std::size_t i = 0; i < pieces.size();) {
                const std::optional<QString>& link = pieces[i].attributes->link;
                std::size_t j = i + 1;
                while (j < pieces.size() && pieces[j].attributes->link == link)
                    ++j;
                if (link) {
                    out += "{\\field{\\*\\fldinst{HYPERLINK \"";
                    appendEscaped(out, fieldEscaped(*link), false);
                    out += "\"}}{\\fldrslt";
                    for (std::size_t k = i; k < j; ++k)
                        writePiece(out, pieces[k]);
                    out += "}}";
                } else {
                    for (std::size_t k = i; k < j; ++k)
                        writePiece(out, pieces[k]);
                }
                i = j;
            }
            position = paragraph.end();
        }
    }

    static const char* alignmentWord(ParagraphAlignment alignment)
    {
        switch (alignment) {
        case ParagraphAlignment::Natural: return "";
        case ParagraphAlignment::Left: return "\\ql";
        case ParagraphAlignment::Center: return "\\qc";
        case ParagraphAlignment::Right: return "\\qr";
        case ParagraphAlignment::Justified: return "\\qj";
        }
        return "";
    }

    // Field arguments escape quotes and backslashes with a backslash.
    static QString fieldEscaped(const QString& value)
    {
        QString result;
        result.reserve(value.size());
        for (const QChar c : value) {
            if (c == u'"' || c == u'\\')
                result += u'\\';
            result += c;
        }
        return result;
    }

    void writePiece(QByteArray& out, const Piece& piece)
    {
        const TextAttributes& a = *piece.attributes;
        out += '{';
        if (a.font) {
            appendWord(out, "\\f", int(m_fonts.indexOf(a.font->family)));
            const double size = std::isfinite(a.font->pointSize) ? a.font->pointSize : 12.0;
            const double halfPoints = std::clamp(std::round(size * 2), 1.0, 3276.0);
            appendWord(out, "\\fs", int(halfPoints));
            if (a.font->bold)
                out += "\\b";
            if (a.font->italic)
                out += "\\i";
        }
        if (a.underline)
            out += "\\ul";
        if (a.strikethrough)
            out += "\\strike";
        if (a.foreground)
            appendWord(out, "\\cf", colorIndex(*a.foreground));
        if (a.background) {
            // \cb for readers of the Cocoa kind, \chcbpat (with its shading) for word processors.
            const int index = colorIndex(*a.background);
            appendWord(out, "\\cb", index);
            appendWord(out, "\\chshdng0\\chcbpat", index);
        }
        if (out.back() != '{')
            out += ' '; // ends the last control word
        const QString& text = m_text.string();
        for (qsizetype i = piece.start; i < piece.start + piece.length; ++i) {
            const QChar c = text.at(i);
            if (c == u'\r' && i + 1 < text.size() && text.at(i + 1) == u'\n')
                continue; // one mark for the pair, written with its "\n"
            if (c == u'\n' || c == u'\r' || c == QChar::ParagraphSeparator) {
                out += "\\par\n";
            } else if (c == u'\t') {
                out += "\\tab ";
            } else if (c == QChar::LineSeparator) {
                out += "\\line ";
            } else if (c == QChar(0x00A0)) {
                out += "\\~";
            } else {
                appendChar(out, c, false);
            }
        }
        out += '}';
    }

    // Escapes RTF's special characters; everything outside printable ASCII becomes \uN?.
    static void appendEscaped(QByteArray& out, const QString& text, bool inFontTable)
    {
        for (const QChar c : text)
            appendChar(out, c, inFontTable);
    }

    static void appendChar(QByteArray& out, QChar c, bool inFontTable)
    {
        const char16_t u = c.unicode();
        if (u == '\\' || u == '{' || u == '}') {
            out += '\\';
            out += char(u);
        } else if (u >= 0x20 && u < 0x7F && !(inFontTable && u == ';')) {
            out += char(u);
        } else {
            appendWord(out, "\\u", u > 0x7FFF ? int(u) - 0x10000 : int(u));
            out += '?';
        }
    }

    const AttributedText& m_text;
    QStringList m_fonts;
    std::vector<RgbColor> m_colors;
};

} // namespace

QByteArray RtfWriter::write(const AttributedText& text)
{
    return Writer(text).run();
}

} // namespace quillmark
