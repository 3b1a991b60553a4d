#pragma once

#include <QString>

#include <optional>
#include <vector>

// Rich text as the store, the engine and the editor share it: a UTF-16 string with runs of
// character attributes. Every position and length is in UTF-16 code units.
namespace quillmark {

// A font as a whole: family, size and the two traits travel together, so a run either has all four
// or no font at all (then whoever shows the text uses its own default font).
struct FontAttributes {
    QString family;
    double pointSize = 12.0;
    bool bold = false;
    bool italic = false;

    friend bool operator==(const FontAttributes&, const FontAttributes&) = default;
};

struct RgbColor {
    int red = 0;   // 0...255
    int green = 0; // 0...255
    int blue = 0;  // 0...255

    // (largest − smallest) ÷ largest of the components; 0 for black.
    double saturation() const;

    friend bool operator==(const RgbColor&, const RgbColor&) = default;
};

enum class ParagraphAlignment { Natural, Left, Center, Right, Justified };

struct TextAttributes {
    std::optional<FontAttributes> font;
    bool underline = false;
    bool strikethrough = false;
    std::optional<RgbColor> foreground;
    std::optional<RgbColor> background;
    // A URL or any other text the link carries.
    std::optional<QString> link;
    // A paragraph attribute: every character of a paragraph, its separator included, carries the
    // alignment of the paragraph's first character (AttributedText keeps this so).
    ParagraphAlignment alignment = ParagraphAlignment::Natural;

    friend bool operator==(const TextAttributes&, const TextAttributes&) = default;
};

// Names one member of TextAttributes, for walking the runs of that attribute alone.
enum class TextAttribute { Font, Underline, Strikethrough, Foreground, Background, Link, Alignment };

struct TextRange {
    int location = 0;
    int length = 0;

    int end() const { return location + length; }
    friend bool operator==(const TextRange&, const TextRange&) = default;
};

class AttributedText {
public:
    struct Run {
        int length = 0;
        TextAttributes attributes;

        friend bool operator==(const Run&, const Run&) = default;
    };

    AttributedText() = default;
    explicit AttributedText(const QString& text, const TextAttributes& attributes = {});
    // Runs are taken in order; lengths that do not add up to the text's length are mended (the last
    // run is cut or the rest gets default attributes). Paragraph alignment is made consistent.
    AttributedText(const QString& text, std::vector<Run> runs);

    const QString& string() const { return m_text; }
    int length() const { return static_cast<int>(m_text.size()); }
    bool isEmpty() const { return m_text.isEmpty(); }

    // Maximal runs of equal attributes, in order; their lengths add up to length().
    const std::vector<Run>& runs() const { return m_runs; }

    // Attributes of the character at `position`; default attributes outside the text.
    // `effectiveRange`, when given, receives the run the position lies in.
    TextAttributes attributesAt(int position, TextRange* effectiveRange = nullptr) const;

    // Maximal ranges inside `range` over which `attribute` keeps one value, in order.
    std::vector<TextRange> runsOf(TextAttribute attribute, TextRange range) const;
    std::vector<TextRange> runsOf(TextAttribute attribute) const { return runsOf(attribute, {0, length()}); }

    // Setters over a range; ranges are clamped to the text, so nothing is ever set past its end.
    void setAttributes(TextRange range, const TextAttributes& attributes);
    void setFont(TextRange range, const std::optional<FontAttributes>& font);
    void setUnderline(TextRange range, bool on);
    void setStrikethrough(TextRange range, bool on);
    void setForeground(TextRange range, const std::optional<RgbColor>& color);
    void setBackground(TextRange range, const std::optional<RgbColor>& color);
    void setLink(TextRange range, const std::optional<QString>& link);
    // Aligns every paragraph the range touches (a caret touches its own paragraph), as a whole.
    void setAlignment(TextRange range, ParagraphAlignment alignment);
    // Returns `attribute` to its default value over the range.
    void removeAttribute(TextAttribute attribute, TextRange range);

    // Replaces a range (clamped) with `text` carrying `attributes`; an empty text deletes.
    void replace(TextRange range, const QString& text, const TextAttributes& attributes);
    void replace(TextRange range, const AttributedText& text);
    void insert(int position, const AttributedText& text) { replace({position, 0}, text); }
    void remove(TextRange range) { replace(range, QString(), TextAttributes()); }
    void append(const AttributedText& text);
    void append(const QString& text, const TextAttributes& attributes = {});

    AttributedText mid(TextRange range) const;

    // The paragraph around `position`, with its separator ("\n", "\r", "\r\n" or U+2029).
    TextRange paragraphRange(int position) const;

    friend bool operator==(const AttributedText&, const AttributedText&) = default;

private:
    TextRange clamped(TextRange range) const;
    // Makes a run boundary at `position` and returns the index of the run that starts there.
    std::size_t splitAt(int position);
    template <typename Change>
    void modify(TextRange range, Change change);
    // Merges equal neighbours, drops empty runs and gives each paragraph its first character's
    // alignment.
    void normalize();

    QString m_text;
    std::vector<Run> m_runs;
};

// Removes the foreground colour of every run whose colour has a saturation below 0.12 (black,
// white, greys, faint tints). Nothing else changes.
void stripNeutralColors(AttributedText& text);

} // namespace quillmark
