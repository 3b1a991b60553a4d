#include "RichText/RtfReader.h"

#include "Foundation/Logging.h"

#include <QByteArrayView>
#include <QHash>
#include <QRegularExpression>

#include <unicode/ucnv.h>

#include <algorithm>
#include <limits>
#include <array>
#include <map>
#include <memory>
#include <string_view>
#include <unordered_map>
#include <vector>

QUILLMARK_LOGGING_CATEGORY(lcRtfReader, "quillmark.richtext.reader")

namespace quillmark {

namespace {

constexpr int kAnsiCodepage = 1252;
constexpr int kDefaultHalfPoints = 24;

// Windows-1252 differs from Latin-1 only in 0x80...0x9F; the five undefined bytes map to
// themselves, as the platform converters do.
constexpr std::array<char16_t, 32> kCp1252High = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// Code page of a font's \fcharset; 0 means "the document's code page" (\fcharset1, Symbol...).
int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

int codepageOfCharset(int charset)
{
    switch (charset) {
    case 0: return kAnsiCodepage;
    case 77: return 10000;
    case 128: return 932;
    case 129: return 949;
    case 134: return 936;
    case 136: return 950;
    case 161: return 1253;
    case 162: return 1254;
    case 163: return 1258;
    case 177: return 1255;
    case 178: return 1256;
    case 186: return 1257;
    case 204: return 1251;
    case 222: return 874;
    case 238: return 1250;
    case 254: return 437;
    case 255: return 850;
    default: return 0;
    }
}

// Turns bytes of one code page into UTF-16, with ICU for everything but Windows-1252.
class ByteDecoder {
public:
    ByteDecoder() = default;
    ByteDecoder(const ByteDecoder&) = delete;
    ByteDecoder& operator=(const ByteDecoder&) = delete;
    ~ByteDecoder()
    {
        for (auto& [codepage, converter] : m_converters) {
            if (converter)
                ucnv_close(converter);
        }
    }

    void decode(const QByteArray& bytes, int codepage, QString& out)
    {
        if (bytes.isEmpty())
            return;
        if (codepage != kAnsiCodepage) {
            if (UConverter* converter = converterFor(codepage)) {
                std::vector<UChar> buffer(std::size_t(bytes.size()) * 2 + 4);
                UErrorCode error = U_ZERO_ERROR;
                ucnv_resetToUnicode(converter);
                const int32_t n = ucnv_toUChars(converter, buffer.data(), int32_t(buffer.size()),
                                                bytes.constData(), int32_t(bytes.size()), &error);
                if (U_SUCCESS(error)) {
                    out.append(reinterpret_cast<const QChar*>(buffer.data()), n);
                    return;
                }
            }
        }
        const qsizetype start = out.size();
        out.resize(start + bytes.size());
        QChar* target = out.data() + start;
        for (const char c : bytes) {
            const auto b = static_cast<unsigned char>(c);
            *target++ = QChar(b >= 0x80 && b < 0xA0 ? kCp1252High[b - 0x80] : char16_t(b));
        }
    }

private:
    UConverter* converterFor(int codepage)
    {
        auto found = m_converters.find(codepage);
        if (found != m_converters.end())
            return found->second;
        QList<QByteArray> names;
        if (codepage == 10000)
            names << "macintosh";
        else if (codepage == 437 || codepage == 850)
            names << "ibm-" + QByteArray::number(codepage);
        names << "windows-" + QByteArray::number(codepage) << "cp" + QByteArray::number(codepage);
        UConverter* converter = nullptr;
        for (const QByteArray& name : names) {
            UErrorCode error = U_ZERO_ERROR;
            converter = ucnv_open(name.constData(), &error);
            if (U_SUCCESS(error) && converter)
                break;
            converter = nullptr;
        }
        if (!converter)
            qCDebug(lcRtfReader) << "no converter for code page" << codepage;
        m_converters.emplace(codepage, converter);
        return converter;
    }

    std::map<int, UConverter*> m_converters;
};

enum class Destination { Text, FontTable, ColorTable, FieldInstruction, Skip };

struct GroupState {
    Destination destination = Destination::Text;
    int font = -1;
    int halfPoints = kDefaultHalfPoints;
    bool fontSet = false;
    bool sizeSet = false;
    bool traitsSet = false;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strikethrough = false;
    bool hidden = false;
    int foreground = -1;
    int background = -1;
    ParagraphAlignment alignment = ParagraphAlignment::Natural;
    int unicodeSkip = 1;
    int field = -1;
    std::optional<QString> link;

    void resetCharacterFormatting()
    {
        font = -1;
        halfPoints = kDefaultHalfPoints;
        fontSet = sizeSet = traitsSet = false;
        bold = italic = underline = strikethrough = hidden = false;
        foreground = background = -1;
    }
};

struct FontEntry {
    QString family;
    bool bold = false;
    bool italic = false;
    int codepage = 0;
};

enum class Word {
    Unknown, Bin, FontTable, ColorTable, Field, FieldInstruction, FieldResult, SkippedDestination,
    Unicode, UnicodeSkip, Font, FontCharset, FontCodepage, Red, Green, Blue, Ansi, AnsiCodepage, Mac,
    Pc, Pca, DefaultFont, Paragraph, Line, Tab, Character, Plain, FontSize, Bold, Italic,
    UnderlineNone, Underline, Strike, Foreground, Background, Hidden, ParagraphDefault, AlignLeft,
    AlignCenter, AlignRight, AlignJustified,
};

const std::unordered_map<std::string_view, Word>& wordTable()
{
    static const std::unordered_map<std::string_view, Word> table = [] {
        std::unordered_map<std::string_view, Word> t{
            {"bin", Word::Bin}, {"fonttbl", Word::FontTable}, {"colortbl", Word::ColorTable},
            {"field", Word::Field}, {"fldinst", Word::FieldInstruction}, {"fldrslt", Word::FieldResult},
            {"u", Word::Unicode}, {"uc", Word::UnicodeSkip}, {"f", Word::Font},
            {"fcharset", Word::FontCharset}, {"cpg", Word::FontCodepage}, {"red", Word::Red},
            {"green", Word::Green}, {"blue", Word::Blue}, {"ansi", Word::Ansi},
            {"ansicpg", Word::AnsiCodepage}, {"mac", Word::Mac}, {"pc", Word::Pc}, {"pca", Word::Pca},
            {"deff", Word::DefaultFont}, {"par", Word::Paragraph}, {"sect", Word::Paragraph},
            {"page", Word::Paragraph}, {"row", Word::Paragraph}, {"line", Word::Line},
            {"tab", Word::Tab}, {"cell", Word::Tab}, {"plain", Word::Plain}, {"fs", Word::FontSize},
            {"b", Word::Bold}, {"i", Word::Italic}, {"ulnone", Word::UnderlineNone},
            {"strike", Word::Strike}, {"striked", Word::Strike}, {"cf", Word::Foreground},
            {"cb", Word::Background}, {"highlight", Word::Background}, {"chcbpat", Word::Background},
            {"v", Word::Hidden}, {"pard", Word::ParagraphDefault}, {"ql", Word::AlignLeft},
            {"qc", Word::AlignCenter}, {"qr", Word::AlignRight}, {"qj", Word::AlignJustified},
            {"qd", Word::AlignJustified}};
        // \ul and its forms (double, dotted, word, wave...); \ulc is the underline's colour.
        for (const char* form : {"ul", "uld", "uldash", "uldashd", "uldashdd", "uldb", "ulhwave", "ulldash",
                                 "ulth", "ulthd", "ulthdash", "ulthdashd", "ulthdashdd", "ulthldash",
                                 "ululdbwave", "ulw", "ulwave"})
            t.emplace(form, Word::Underline);
        for (const char* special : {"emdash", "endash", "bullet", "lquote", "rquote", "ldblquote",
                                    "rdblquote", "emspace", "enspace", "qmspace"})
            t.emplace(special, Word::Character);
        // Destinations whose content is never text of the document, also when written without \*.
        for (const char* destination :
             {"stylesheet", "info", "pict", "object", "shp", "shppict", "nonshppict", "header", "headerl",
              "headerr", "headerf", "footer", "footerl", "footerr", "footerf", "footnote", "annotation",
              "themedata", "colorschememapping", "datastore", "latentstyles", "listtable",
              "listoverridetable", "rsidtbl", "generator", "xmlnstbl", "pgdsctbl", "revtbl", "pn", "txe",
              "xe", "tc", "atnid", "atnauthor", "comment", "filetbl", "private", "buptim", "operator",
              "title", "author", "subject", "keywords", "doccomm", "creatim", "revtim", "printim",
              "mmathPr", "ftnsep", "ftnsepc", "aftnsep", "aftnsepc", "userprops", "docvar"})
            t.emplace(destination, Word::SkippedDestination);
        return t;
    }();
    return table;
}

Word wordOf(QByteArrayView word)
{
    const auto& table = wordTable();
    const auto found = table.find(std::string_view(word.data(), std::size_t(word.size())));
    return found == table.end() ? Word::Unknown : found->second;
}

char16_t parameterOfCharacter(QByteArrayView word)
{
    static const std::unordered_map<std::string_view, char16_t> characters{
        {"emdash", 0x2014}, {"endash", 0x2013}, {"bullet", 0x2022}, {"lquote", 0x2018},
        {"rquote", 0x2019}, {"ldblquote", 0x201C}, {"rdblquote", 0x201D}, {"emspace", 0x2003},
        {"enspace", 0x2002}, {"qmspace", 0x2005}};
    const auto found = characters.find(std::string_view(word.data(), std::size_t(word.size())));
    return found == characters.end() ? u'?' : found->second;
}

// The address of a HYPERLINK field instruction: its first argument, with a \l bookmark as
// fragment. Inside quotes, \" and \\ stand for " and \.
std::optional<QString> hyperlinkOf(const QString& instruction)
{
    QString rest = instruction.trimmed();
    static const QString keyword = QStringLiteral("HYPERLINK");
    if (!rest.startsWith(keyword, Qt::CaseInsensitive))
        return std::nullopt;
    rest = rest.mid(keyword.size());
    if (!rest.isEmpty() && !rest.front().isSpace() && rest.front() != u'"')
        return std::nullopt;

    QStringList arguments;
    QStringList switches; // the switch each argument follows ("" for none)
    QString pendingSwitch;
    qsizetype i = 0;
    while (i < rest.size()) {
        const QChar c = rest.at(i);
        if (c.isSpace()) {
            ++i;
            continue;
        }
        if (c == u'\\' && i + 1 < rest.size() && rest.at(i + 1).isLetter()) {
            pendingSwitch = rest.at(i + 1).toLower();
            i += 2;
            continue;
        }
        QString argument;
        if (c == u'"') {
            ++i;
            while (i < rest.size() && rest.at(i) != u'"') {
                if (rest.at(i) == u'\\' && i + 1 < rest.size()
                    && (rest.at(i + 1) == u'"' || rest.at(i + 1) == u'\\'))
                    ++i;
                argument += rest.at(i);
                ++i;
            }
            ++i;
        } else {
            while (i < rest.size() && !rest.at(i).isSpace())
                argument += rest.at(i++);
        }
        arguments << argument;
        switches << pendingSwitch;
        pendingSwitch.clear();
    }

    QString address;
    QString bookmark;
    bool haveAddress = false;
    for (qsizetype k = 0; k < arguments.size(); ++k) {
        if (switches[k].isEmpty() && !haveAddress) {
            address = arguments[k];
            haveAddress = true;
        } else if (switches[k] == u"l") {
            bookmark = arguments[k];
        }
    }
    if (!bookmark.isEmpty())
        address += u'#' + bookmark;
    if (address.isEmpty())
        return std::nullopt;
    return address;
}

class Parser {
public:
    Parser(const QByteArray& bytes, const RtfReader::Limits& limits)
        : m_data(bytes.constData())
        , m_end(bytes.constData() + bytes.size())
        , m_limits(limits)
    {
    }

    std::optional<AttributedText> run()
    {
        if (!parse())
            return std::nullopt;
        return build();
    }

private:
    bool fail(const char* why)
    {
        qCDebug(lcRtfReader) << "refused:" << why << "at byte" << (m_p - m_data);
        return false;
    }

    GroupState& state() { return m_stack.back(); }

    bool parse()
    {
        m_p = m_data;
        while (m_p < m_end && (*m_p == ' ' || *m_p == '\t' || *m_p == '\r' || *m_p == '\n'))
            ++m_p;
        if (!QByteArrayView(m_p, m_end - m_p).startsWith("{\\rtf"))
            return fail("not RTF");

        while (m_p < m_end) {
            const char c = *m_p;
            if (c == '{') {
                flush();
                m_skipCount = 0;
                if (int(m_stack.size()) >= m_limits.maxGroupDepth)
                    return fail("groups nested too deeply");
                m_stack.push_back(m_stack.empty() ? GroupState() : m_stack.back());
                m_attributesValid = false;
                m_starPending = false;
                ++m_p;
            } else if (c == '}') {
                flush();
                m_skipCount = 0;
                m_starPending = false;
                closeGroup();
                m_attributesValid = false;
                ++m_p;
                if (m_stack.empty())
                    return true; // whatever follows the document is ignored
            } else if (c == '\\') {
                if (!control())
                    return false;
            } else if (c == '\r' || c == '\n') {
                ++m_p;
            } else {
                textBytes();
            }
        }
        return fail("truncated");
    }

    void textBytes()
    {
        m_starPending = false;
        const char* start = m_p;
        while (m_p < m_end && *m_p != '{' && *m_p != '}' && *m_p != '\\' && *m_p != '\r'
               && *m_p != '\n') {
            if (m_skipCount > 0) {
                --m_skipCount;
                ++m_p;
                start = m_p;
                continue;
            }
            const Destination destination = state().destination;
            if (*m_p == ';' && (destination == Destination::FontTable || destination == Destination::ColorTable)) {
                appendPending(start, m_p);
                flush();
                ++m_p;
                start = m_p;
                if (destination == Destination::FontTable)
                    commitFont();
                else
                    commitColor();
                continue;
            }
            ++m_p;
        }
        appendPending(start, m_p);
    }

    void appendPending(const char* from, const char* to)
    {
        if (to <= from)
            return;
        const Destination destination = state().destination;
        if (destination == Destination::Skip || destination == Destination::ColorTable)
            return;
        if (destination == Destination::Text && state().hidden)
            return;
        // Control characters other than the tab are not text in RTF.
        const char* kept = from;
        for (const char* q = from; q < to; ++q) {
            if (static_cast<unsigned char>(*q) < 0x20 && *q != '\t') {
                m_pending.append(kept, q - kept);
                kept = q + 1;
            }
        }
        m_pending.append(kept, to - kept);
    }

    // Decodes the pending bytes into the sink of the current destination.
    void flush()
    {
        if (m_pending.isEmpty())
            return;
        m_decoded.resize(0);
        m_decoder.decode(m_pending, currentCodepage(), m_decoded);
        m_pending.resize(0);
        emitText(m_decoded);
    }

    void emitCharacter(char16_t c)
    {
        emitText(QStringView(&c, 1));
    }

    void emitText(QStringView text)
    {
        if (text.isEmpty())
            return;
        GroupState& s = state();
        switch (s.destination) {
        case Destination::Text:
            if (!s.hidden)
                appendDocumentText(text);
            break;
        case Destination::FontTable: m_fontName += text; break;
        case Destination::FieldInstruction:
            if (s.field >= 0)
                m_fields[std::size_t(s.field)] += text;
            break;
        case Destination::ColorTable:
        case Destination::Skip: break;
        }
    }

    int currentCodepage()
    {
        const GroupState& s = state();
        if (s.destination == Destination::FontTable)
            return m_fontCodepage > 0 ? m_fontCodepage : m_codepage;
        const int fontNumber = s.fontSet ? s.font : m_defaultFont;
        auto found = m_fonts.find(fontNumber);
        if (found != m_fonts.end() && found->second.codepage > 0)
            return found->second.codepage;
        return m_codepage;
    }

    TextAttributes currentAttributes() const
    {
        const GroupState& s = m_stack.back();
        TextAttributes a;
        if (s.fontSet || s.sizeSet || s.traitsSet) {
            FontAttributes font;
            auto found = m_fonts.find(s.fontSet ? s.font : m_defaultFont);
            if (found == m_fonts.end() && s.fontSet)
                found = m_fonts.find(m_defaultFont);
            font.family = found != m_fonts.end() ? found->second.family : RtfReader::defaultFontFamily();
            font.pointSize = s.halfPoints / 2.0;
            font.bold = s.bold || (found != m_fonts.end() && found->second.bold);
            font.italic = s.italic || (found != m_fonts.end() && found->second.italic);
            a.font = font;
        }
        a.underline = s.underline;
        a.strikethrough = s.strikethrough;
        a.foreground = colorAt(s.foreground);
        a.background = colorAt(s.background);
        a.link = s.link;
        return a;
    }

    std::optional<RgbColor> colorAt(int index) const
    {
        if (index < 0 || index >= int(m_colors.size()))
            return std::nullopt;
        return m_colors[std::size_t(index)];
    }

    void appendDocumentText(QStringView text)
    {
        if (!m_attributesValid) {
            m_attributes = currentAttributes();
            m_attributesValid = true;
            m_attributesMatchLastRun = !m_runs.empty() && m_runs.back().attributes == m_attributes;
        }
        m_text += text;
        if (m_attributesMatchLastRun) {
            m_runs.back().length += int(text.size());
        } else {
            m_runs.push_back({int(text.size()), m_attributes});
            m_attributesMatchLastRun = true;
        }
        m_lastTextAlignment = state().alignment;
    }

    void paragraphBreak()
    {
        if (state().destination != Destination::Text) {
            emitCharacter(u'\n');
            return;
        }
        if (state().hidden)
            return;
        appendDocumentText(QStringView(u"\n"));
        m_paragraphs.push_back({int(m_text.size()), state().alignment});
    }

    void closeGroup()
    {
        const GroupState closing = m_stack.back();
        m_stack.pop_back();
        if (closing.destination == Destination::FontTable
            && (m_stack.empty() || m_stack.back().destination != Destination::FontTable
                || !m_fontName.trimmed().isEmpty()))
            commitFont();
    }

    void commitFont()
    {
        const QString name = m_fontName.trimmed();
        if (m_fontNumber >= 0 && !name.isEmpty()) {
            const RtfReader::FontName parsed = RtfReader::parseFontName(name);
            m_fonts[m_fontNumber] = FontEntry{parsed.family, parsed.bold, parsed.italic, m_fontCodepage};
        }
        m_fontName.clear();
    }

    void commitColor()
    {
        if (m_colorHasComponents)
            m_colors.push_back(m_color);
        else
            m_colors.push_back(std::nullopt); // "automatic": no colour of its own
        m_color = RgbColor();
        m_colorHasComponents = false;
    }

    bool control()
    {
        ++m_p; // the backslash
        if (m_p >= m_end)
            return fail("truncated");
        const char c = *m_p;
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))
            return controlWord();

        ++m_p;
        if (c == '\'') {
            if (m_end - m_p < 2)
                return fail("truncated");
            const int high = hexValue(m_p[0]);
            const int low = hexValue(m_p[1]);
            m_p += 2;
            if (m_skipCount > 0) {
                --m_skipCount;
                return true;
            }
            m_starPending = false;
            if (high >= 0 && low >= 0)
                appendPendingByte(char(high * 16 + low));
            return true;
        }

        // Every other control symbol ends a run of \'hh bytes.
        flush();
        if (m_skipCount > 0) {
            --m_skipCount;
            return true;
        }
        if (c == '*') {
            m_starPending = true;
            return true;
        }
        m_starPending = false;
        switch (c) {
        case '\\':
        case '{':
        case '}': appendPendingByte(c); break;
        case '\n':
        case '\r': paragraphBreak(); break;
        case '~': emitCharacter(0x00A0); break;
        case '_': emitCharacter(0x2011); break;
        default: break; // \- optional hyphen, \: index entries, \| formula: nothing to show
        }
        return true;
    }

    void appendPendingByte(char byte)
    {
        const Destination destination = state().destination;
        if (destination == Destination::Skip || destination == Destination::ColorTable)
            return;
        m_pending.append(byte);
    }

    bool controlWord()
    {
        const char* wordStart = m_p;
        while (m_p < m_end && ((*m_p >= 'a' && *m_p <= 'z') || (*m_p >= 'A' && *m_p <= 'Z')))
            ++m_p;
        const QByteArrayView word(wordStart, m_p - wordStart);
        bool hasParameter = false;
        bool negative = false;
        qint64 value = 0;
        if (m_p < m_end && *m_p == '-') {
            negative = true;
            ++m_p;
        }
        int digits = 0;
        while (m_p < m_end && *m_p >= '0' && *m_p <= '9') {
            if (++digits > 10)
                return fail("number too long");
            value = value * 10 + (*m_p - '0');
            ++m_p;
        }
        if (digits > 0) {
            hasParameter = true;
            if (negative)
                value = -value;
            if (value > std::numeric_limits<int>::max() || value < std::numeric_limits<int>::min())
                return fail("number out of range");
        } else if (negative) {
            --m_p; // a lone '-' is text, not a parameter
        }
        if (m_p >= m_end)
            return fail("truncated");
        if (*m_p == ' ')
            ++m_p;
        // \'hh bytes that belong together are decoded together; any word ends them.
        flush();
        return handleWord(word, hasParameter, int(value));
    }

    bool handleWord(QByteArrayView word, bool hasParameter, int parameter)
    {
        const bool star = m_starPending;
        m_starPending = false;
        GroupState& s = state();
        const Word known = wordOf(word);

        if (known == Word::Bin) {
            if (!hasParameter || parameter < 0 || parameter > m_end - m_p)
                return fail("\\bin length beyond the document");
            m_p += parameter;
            if (m_skipCount > 0)
                --m_skipCount;
            return true;
        }
        if (m_skipCount > 0) {
            --m_skipCount;
            return true;
        }
        if (s.destination == Destination::Skip)
            return true;

        const bool on = !hasParameter || parameter != 0;
        switch (known) {
        case Word::FontTable:
            s.destination = Destination::FontTable;
            m_fontNumber = -1;
            m_fontName.clear();
            return true;
        case Word::ColorTable:
            s.destination = Destination::ColorTable;
            return true;
        case Word::Field:
            m_fields.emplace_back();
            s.field = int(m_fields.size()) - 1;
            return true;
        case Word::FieldInstruction:
            s.destination = s.field >= 0 ? Destination::FieldInstruction : Destination::Skip;
            return true;
        case Word::FieldResult:
            s.destination = Destination::Text;
            if (s.field >= 0) {
                if (std::optional<QString> link = hyperlinkOf(m_fields[std::size_t(s.field)]))
                    s.link = link;
            }
            m_attributesValid = false;
            return true;
        default: break;
        }
        if (star || known == Word::SkippedDestination) {
            s.destination = Destination::Skip;
            return true;
        }

        // Unicode escapes count in every destination that holds text (font names, field instructions).
        if (known == Word::Unicode) {
            if (hasParameter) {
                const auto unit = char16_t(parameter < 0 ? parameter + 65536 : parameter);
                emitCharacter(unit);
                m_skipCount = s.unicodeSkip;
            }
            return true;
        }
        if (known == Word::UnicodeSkip) {
            if (hasParameter && parameter >= 0)
                s.unicodeSkip = std::min(parameter, 16);
            return true;
        }

        if (s.destination == Destination::FontTable) {
            if (known == Word::Font) {
                commitFont();
                m_fontNumber = parameter;
                m_fontCodepage = 0;
            } else if (known == Word::FontCharset) {
                m_fontCodepage = codepageOfCharset(parameter);
            } else if (known == Word::FontCodepage && parameter > 0) {
                m_fontCodepage = parameter;
            }
            return true;
        }
        if (s.destination == Destination::ColorTable) {
            const int component = std::clamp(parameter, 0, 255);
            if (known == Word::Red || known == Word::Green || known == Word::Blue) {
                (known == Word::Red ? m_color.red : known == Word::Green ? m_color.green : m_color.blue) = component;
                m_colorHasComponents = true;
            }
            return true;
        }

        m_attributesValid = false;
        switch (known) {
        // Document properties.
        case Word::Ansi: m_codepage = kAnsiCodepage; break;
        case Word::AnsiCodepage:
            if (parameter > 0)
                m_codepage = parameter;
            break;
        case Word::Mac: m_codepage = 10000; break;
        case Word::Pc: m_codepage = 437; break;
        case Word::Pca: m_codepage = 850; break;
        case Word::DefaultFont: m_defaultFont = parameter; break;
        // Special characters.
        case Word::Paragraph: paragraphBreak(); break;
        case Word::Line: emitCharacter(QChar::LineSeparator); break;
        case Word::Tab: emitCharacter(u'\t'); break;
        case Word::Character: emitCharacter(parameterOfCharacter(word)); break;
        // Character formatting.
        case Word::Plain: s.resetCharacterFormatting(); break;
        case Word::Font:
            s.font = parameter;
            s.fontSet = true;
            break;
        case Word::FontSize:
            s.halfPoints = hasParameter && parameter > 0 ? std::min(parameter, 3276) : kDefaultHalfPoints;
            s.sizeSet = true;
            break;
        case Word::Bold:
            s.bold = on;
            s.traitsSet = true;
            break;
        case Word::Italic:
            s.italic = on;
            s.traitsSet = true;
            break;
        case Word::UnderlineNone: s.underline = false; break;
        case Word::Underline: s.underline = on; break;
        case Word::Strike: s.strikethrough = on; break;
        case Word::Foreground: s.foreground = parameter; break;
        case Word::Background: s.background = parameter; break;
        case Word::Hidden: s.hidden = on; break;
        // Paragraph formatting.
        case Word::ParagraphDefault: s.alignment = ParagraphAlignment::Natural; break;
        case Word::AlignLeft: s.alignment = ParagraphAlignment::Left; break;
        case Word::AlignCenter: s.alignment = ParagraphAlignment::Center; break;
        case Word::AlignRight: s.alignment = ParagraphAlignment::Right; break;
        case Word::AlignJustified: s.alignment = ParagraphAlignment::Justified; break;
        default: break;
        }
        return true;
    }

    AttributedText build()
    {
        // A surrogate without its partner cannot be shown or written: make it visible instead.
        for (qsizetype i = 0; i < m_text.size(); ++i) {
            const QChar c = m_text.at(i);
            if (c.isHighSurrogate() && i + 1 < m_text.size() && m_text.at(i + 1).isLowSurrogate()) {
                ++i;
            } else if (c.isSurrogate()) {
                m_text[i] = QChar(QChar::ReplacementCharacter);
            }
        }

        // Each paragraph takes the alignment in force at its paragraph mark; the last one (without
        // a mark) the one in force at its last character.
        if (m_paragraphs.empty() || m_paragraphs.back().end < int(m_text.size()))
            m_paragraphs.push_back({int(m_text.size()), m_lastTextAlignment});
        std::vector<AttributedText::Run> runs;
        runs.reserve(m_runs.size() + m_paragraphs.size());
        std::size_t paragraph = 0;
        int position = 0;
        for (const AttributedText::Run& run : m_runs) {
            int remaining = run.length;
            while (remaining > 0) {
                while (paragraph + 1 < m_paragraphs.size() && m_paragraphs[paragraph].end <= position)
                    ++paragraph;
                // The last paragraph ends at the end of the text, so every piece has a length.
                const int piece = std::max(1, std::min(remaining, m_paragraphs[paragraph].end - position));
                AttributedText::Run part{piece, run.attributes};
                part.attributes.alignment = m_paragraphs[paragraph].alignment;
                runs.push_back(part);
                position += part.length;
                remaining -= part.length;
            }
        }
        return AttributedText(m_text, std::move(runs));
    }

    struct ParagraphEnd {
        int end;
        ParagraphAlignment alignment;
    };

    const char* m_data;
    const char* m_end;
    const char* m_p = nullptr;
    RtfReader::Limits m_limits;
    ByteDecoder m_decoder;

    std::vector<GroupState> m_stack;
    bool m_starPending = false;
    int m_skipCount = 0;
    QByteArray m_pending;
    QString m_decoded;

    int m_codepage = kAnsiCodepage;
    int m_defaultFont = -1;
    std::map<int, FontEntry> m_fonts;
    int m_fontNumber = -1;
    int m_fontCodepage = 0;
    QString m_fontName;
    std::vector<std::optional<RgbColor>> m_colors;
    RgbColor m_color;
    bool m_colorHasComponents = false;
    std::vector<QString> m_fields;

    QString m_text;
    std::vector<AttributedText::Run> m_runs;
    // The attributes of text emitted now, valid until the state changes.
    TextAttributes m_attributes;
    bool m_attributesValid = false;
    bool m_attributesMatchLastRun = false;
    std::vector<ParagraphEnd> m_paragraphs;
    ParagraphAlignment m_lastTextAlignment = ParagraphAlignment::Natural;
};

} // namespace

std::optional<AttributedText> RtfReader::read(const QByteArray& bytes)
{
    return read(bytes, Limits());
}

std::optional<AttributedText> RtfReader::read(const QByteArray& bytes, const Limits& limits)
{
    if (bytes.size() > limits.maxBytes) {
        qCDebug(lcRtfReader) << "refused: document of" << bytes.size() << "bytes";
        return std::nullopt;
    }
    Parser parser(bytes, limits);
    return parser.run();
}

bool RtfReader::looksLikeRtf(const QByteArray& bytes)
{
    qsizetype i = 0;
    while (i < bytes.size() && (bytes[i] == ' ' || bytes[i] == '\t' || bytes[i] == '\r' || bytes[i] == '\n'))
        ++i;
    return QByteArrayView(bytes).sliced(i).startsWith("{\\rtf");
}

QString RtfReader::systemFontFamily()
{
    return QStringLiteral("sans-serif");
}

QString RtfReader::defaultFontFamily()
{
    return QStringLiteral("Helvetica");
}

RtfReader::FontName RtfReader::parseFontName(const QString& name)
{
    FontName result;
    result.family = name;
    const bool system = name.startsWith(u'.');
    const qsizetype dash = name.lastIndexOf(u'-');
    // PostScript names carry the style after the last dash and have no spaces.
    QString style;
    if (dash > 0 && !name.contains(u' ')) {
        style = name.mid(dash + 1);
        static const QRegularExpression words(QStringLiteral("[A-Z]+(?![a-z])|[A-Z][a-z]*|[a-z]+"));
        static const QStringList known = {
            QStringLiteral("regular"), QStringLiteral("roman"), QStringLiteral("book"),
            QStringLiteral("plain"), QStringLiteral("normal"), QStringLiteral("medium"),
            QStringLiteral("light"), QStringLiteral("thin"), QStringLiteral("ultra"),
            QStringLiteral("extra"), QStringLiteral("semi"), QStringLiteral("demi"),
            QStringLiteral("bold"), QStringLiteral("black"), QStringLiteral("heavy"),
            QStringLiteral("italic"), QStringLiteral("oblique"), QStringLiteral("mt"),
            QStringLiteral("ps"), QStringLiteral("psmt")};
        bool allKnown = !style.isEmpty();
        auto it = words.globalMatch(style);
        qsizetype covered = 0;
        while (it.hasNext()) {
            const auto match = it.next();
            covered += match.capturedLength();
            const QString word = match.captured().toLower();
            if (!known.contains(word))
                allKnown = false;
            if (word == u"bold" || word == u"black" || word == u"heavy")
                result.bold = true;
            if (word == u"italic" || word == u"oblique")
                result.italic = true;
        }
        if (allKnown && covered == style.size()) {
            result.family = name.left(dash);
        } else {
            result.bold = result.italic = false;
            style.clear();
        }
    }
    if (system) {
        // Some system font names carry the trait without a dash (".SystemFontBold").
        const QString lower = name.toLower();
        if (style.isEmpty()) {
            result.bold = lower.endsWith(u"bold") || lower.contains(u"bolditalic");
            result.italic = lower.endsWith(u"italic");
        }
        result.family = systemFontFamily();
    }
    return result;
}

} // namespace quillmark
