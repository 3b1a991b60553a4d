#include "RichText/HtmlWriter.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace quillmark {

namespace {

constexpr char kHexDigits[] = "0123456789abcdef";

bool isParagraphBreak(QChar c)
{
    return c == u'\n' || c == u'\r' || c == QChar::ParagraphSeparator;
}

void appendHex(QByteArray& out, char32_t value)
{
    char digits[8];
    int count = 0;
    do {
        digits[count++] = kHexDigits[value & 0xF];
        value >>= 4;
    } while (value);
    while (count)
        out += digits[--count];
}

void appendReference(QByteArray& out, char32_t codePoint)
{
    out += "&#x";
    appendHex(out, codePoint);
    out += ';';
}

// Escapes a text for HTML content and for attribute values in double quotes alike. Everything
// outside printable ASCII becomes a character reference; a lone surrogate or NUL, which no HTML
// may hold, becomes U+FFFD.
void appendEscaped(QByteArray& out, QStringView text, bool lineBreaksAsElements)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t u = text[i].unicode();
        switch (u) {
        case u'&': out += "&amp;"; continue;
        case u'<': out += "&lt;"; continue;
        case u'>': out += "&gt;"; continue;
        case u'"': out += "&quot;"; continue;
        case u'\t': out += '\t'; continue;
        case 0x00A0: out += "&nbsp;"; continue;
        case 0x2028:
            if (lineBreaksAsElements) {
                out += "<br>";
                continue;
            }
            break;
        default: break;
        }
        if (u >= 0x20 && u < 0x7F) {
            out += char(u);
        } else if (QChar::isHighSurrogate(u) && i + 1 < text.size() && QChar::isLowSurrogate(text[i + 1].unicode())) {
            appendReference(out, QChar::surrogateToUcs4(u, text[i + 1].unicode()));
            ++i;
        } else if (QChar::isSurrogate(u) || u == 0) {
            appendReference(out, 0xFFFD);
        } else {
            appendReference(out, u);
        }
    }
}

// A font family as a CSS string in single quotes. A quote is escaped; a backslash, which Qt's
// style parser cannot take even escaped, and control characters, which no font name holds, are
// left out. The attribute escaping around it keeps the rest from ending the attribute.
void appendFamily(QByteArray& out, const QString& family)
{
    QString quoted;
    quoted.reserve(family.size() + 2);
    quoted += u'\'';
    for (const QChar c : family) {
        if (c == u'\\' || c.unicode() < 0x20 || c.unicode() == 0x7F)
            continue;
        if (c == u'\'')
            quoted += u'\\';
        quoted += c;
    }
    quoted += u'\'';
    appendEscaped(out, quoted, false);
}

void appendColor(QByteArray& out, const RgbColor& c)
{
    out += '#';
    for (const int component : {c.red, c.green, c.blue}) {
        const int value = std::clamp(component, 0, 255);
        out += kHexDigits[value >> 4];
        out += kHexDigits[value & 0xF];
    }
}

// The inline style of a run; empty when the run has no formatting.
QByteArray runStyle(const TextAttributes& a)
{
    QByteArray style;
    auto declaration = [&style](const char* property) {
        if (!style.isEmpty())
            style += ';';
        style += property;
        style += ':';
    };
    if (a.font) {
        declaration("font-family");
        appendFamily(style, a.font->family);
        const double size = std::isfinite(a.font->pointSize) ? std::clamp(a.font->pointSize, 0.5, 1638.0) : 12.0;
        declaration("font-size");
        style += QByteArray::number(size, 'g', 6) + "pt";
        declaration("font-weight");
        style += a.font->bold ? "700" : "400";
        declaration("font-style");
        style += a.font->italic ? "italic" : "normal";
    }
    if (a.underline || a.strikethrough) {
        declaration("text-decoration");
        style += a.underline && a.strikethrough ? "underline line-through" : a.underline ? "underline" : "line-through";
    }
    if (a.foreground) {
        declaration("color");
        appendColor(style, *a.foreground);
    }
    if (a.background) {
        declaration("background-color");
        appendColor(style, *a.background);
    }
    return style;
}

const char* alignmentValue(ParagraphAlignment alignment)
{
    switch (alignment) {
    case ParagraphAlignment::Natural: return nullptr;
    case ParagraphAlignment::Left: return "left";
    case ParagraphAlignment::Center: return "center";
    case ParagraphAlignment::Right: return "right";
    case ParagraphAlignment::Justified: return "justify";
    }
    return nullptr;
}

class Writer {
public:
    explicit Writer(const AttributedText& text) : m_text(text) {}

    QByteArray run()
    {
        // No charset declaration: the output is ASCII, and Qt reads a leading <meta> as a
        // paragraph of its own.
        QByteArray out;
        const QString& string = m_text.string();
        const int n = m_text.length();
        if (n == 0)
            return out;
        out.reserve(n * 2 + 256);
        int start = 0;
        while (true) {
            int end = start;
            while (end < n && !isParagraphBreak(string.at(end)))
                ++end;
            if (start == 0)
                writeFirstParagraph(out, end);
            else
                writeParagraph(out, start, end);
            if (end == n)
                break;
            start = end + (string.at(end) == u'\r' && end + 1 < n && string.at(end + 1) == u'\n' ? 2 : 1);
        }
        return out;
    }

private:
    struct Piece {
        int start;
        int length;
        const TextAttributes* attributes;
    };

    // A browser pastes a block element as a line of its own below the caret, so the first
    // paragraph has none: it continues the line at the caret, as it does in Qt, which merges a
    // fragment's first block into the caret's. That line's alignment holds for it. An empty first
    // paragraph still needs a block for Qt to break the line; with nothing in it, a browser shows
    // no line for it.
    void writeFirstParagraph(QByteArray& out, int end)
    {
        if (end == 0) {
            out += "<p style=\"margin:0;-qt-paragraph-type:empty\"></p>";
            return;
        }
        out += "<span style=\"white-space:pre-wrap\">";
        writeContent(out, piecesOf(0, end));
        out += "</span>";
    }

    void writeParagraph(QByteArray& out, int start, int end)
    {
        const std::vector<Piece> pieces = piecesOf(start, end);
        // The break after the text belongs to the paragraph, so an empty one still has its own.
        ParagraphAlignment alignment = ParagraphAlignment::Natural;
        if (!pieces.empty())
            alignment = pieces.front().attributes->alignment;
        else if (start < m_text.length())
            alignment = m_text.runs()[m_runIndex].attributes.alignment; // the run of the break
        // The alignment twice: Qt reads "justify" only from the attribute, browsers prefer the style.
        const char* align = alignmentValue(alignment);
        out += "<p";
        if (align) {
            out += " align=\"";
            out += align;
            out += '"';
        }
        out += " style=\"margin:0;white-space:pre-wrap";
        if (align) {
            out += ";text-align:";
            out += align;
        }
        if (start == end) {
            // How Qt marks a paragraph with no text. A browser needs the line break to give it a
            // line at all, but not in the last paragraph, where the caret stands after the paste:
            // there the break would stay before whatever is typed next, an extra line.
            out += end == m_text.length() ? ";-qt-paragraph-type:empty\"></p>" : ";-qt-paragraph-type:empty\"><br></p>";
            return;
        }
        out += "\">";
        writeContent(out, pieces);
        out += "</p>";
    }

    void writeContent(QByteArray& out, const std::vector<Piece>& pieces) const
    {
        // Consecutive pieces with one link share one anchor.
        for (std::size_t i = 0; i < pieces.size();) {
            const std::optional<QString>& link = pieces[i].attributes->link;
            std::size_t j = i + 1;
            while (j < pieces.size() && pieces[j].attributes->link == link)
                ++j;
            const bool anchored = link && HtmlWriter::isSafeLink(*link);
            if (anchored) {
                out += "<a href=\"";
                appendEscaped(out, *link, false);
                out += "\">";
            }
            for (std::size_t k = i; k < j; ++k)
                writePiece(out, pieces[k]);
            if (anchored)
                out += "</a>";
            i = j;
        }
    }

    // The runs between start and end, cut at both. Paragraphs come in order, so the walk over the
    // runs goes on from the run where the last paragraph began.
    std::vector<Piece> piecesOf(int start, int end)
    {
        const std::vector<AttributedText::Run>& runs = m_text.runs();
        while (m_runIndex < runs.size() && m_runStart + runs[m_runIndex].length <= start) {
            m_runStart += runs[m_runIndex].length;
            ++m_runIndex;
        }
        std::vector<Piece> pieces;
        int runStart = m_runStart;
        for (std::size_t i = m_runIndex; i < runs.size() && runStart < end; ++i) {
            const int runEnd = runStart + runs[i].length;
            const int from = std::max(runStart, start);
            const int to = std::min(runEnd, end);
            if (to > from)
                pieces.push_back({from, to - from, &runs[i].attributes});
            runStart = runEnd;
        }
        return pieces;
    }

    void writePiece(QByteArray& out, const Piece& piece) const
    {
        const QByteArray style = runStyle(*piece.attributes);
        if (!style.isEmpty())
            out += "<span style=\"" + style + "\">";
        appendEscaped(out, QStringView(m_text.string()).mid(piece.start, piece.length), true);
        if (!style.isEmpty())
            out += "</span>";
    }

    const AttributedText& m_text;
    std::size_t m_runIndex = 0;
    int m_runStart = 0;
};

} // namespace

bool HtmlWriter::isSafeLink(const QString& link)
{
    // Browsers drop tabs and line breaks from a URL and trim what surrounds it, so "java\tscript:"
    // would still run; a link holding any control character is not taken at all, and the scheme
    // must start the text.
    if (std::any_of(link.begin(), link.end(), [](QChar c) { return c.unicode() < 0x20 || c.unicode() == 0x7F; }))
        return false;
    const qsizetype colon = link.indexOf(u':');
    if (colon <= 0)
        return false;
    const QString scheme = link.left(colon).toLower();
    for (const QChar c : scheme) {
        if (!((c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') || c == u'+' || c == u'-' || c == u'.'))
            return false;
    }
    return scheme == u"http" || scheme == u"https" || scheme == u"mailto" || scheme == u"tel";
}

QByteArray HtmlWriter::write(const AttributedText& text)
{
    return Writer(text).run();
}

} // namespace quillmark
