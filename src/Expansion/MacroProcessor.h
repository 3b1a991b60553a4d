#pragma once

#include "Expansion/FillInField.h"
#include "RichText/AttributedText.h"

#include <QHash>
#include <QList>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

namespace quillmark {

class Clock;

// Reads the clipboard's current plain text; none when it holds no text.
using PasteboardTextReader = std::function<std::optional<QString>()>;

// The desktop clipboard's current plain text, through QClipboard. The clipboard belongs to the GUI
// thread: called without a QGuiApplication or from any other thread it reads nothing.
std::optional<QString> systemPasteboardText();

// The macro language of snippet bodies: {keyword} or {keyword:argument}, resolved on expansion.
// Every operation is static and keeps no state; what a macro reads from the world (the moment, the
// locale and time zone, the clipboard) comes from an Environment, so that tests can fix it.
// Positions and lengths are UTF-16 code units unless a name says characters.
class MacroProcessor {
public:
    using FillValues = QHash<QString, QString>;
    // From an abbreviation to that snippet's plain body; none when there is no such snippet.
    using SnippetLookup = std::function<std::optional<QString>(const QString& abbreviation)>;

    struct Environment {
        const Clock& clock;
        // An ICU locale ID ("de_DE", "th_TH@calendar=buddhist"); empty: the user's locale.
        QString locale;
        // An IANA zone ID ("Europe/Berlin"); empty: the system's time zone.
        QString timeZone;
        // None: the clipboard never has text.
        PasteboardTextReader pasteboardText;

        // The system clock, the user's locale and time zone, the desktop clipboard: what the
        // application resolves macros with.
        static const Environment& system();
    };

    // One match of the grammar.
    struct Macro {
        int location = 0;
        int length = 0;
        QString keyword; // lower-cased
        std::optional<QString> argument; // none without a colon; {date:} has an empty one

        int end() const { return location + length; }
        friend bool operator==(const Macro&, const Macro&) = default;
    };

    struct Range {
        int location = 0;
        int length = 0;

        int end() const { return location + length; }
        friend bool operator==(const Range&, const Range&) = default;
    };

    struct Result {
        QString text;
        // User-perceived characters between the caret's place and the end of `text`.
        int cursorOffset = 0;
        // Fill-in fields without a value; when there are any, `text` is the input unchanged.
        FillInFields missingFields;
    };

    struct RichResult {
        AttributedText text;
        // UTF-16 code units between the caret's place and the end of `text`.
        int cursorOffset = 0;
    };

    struct DateFormatPreset {
        QString label; // the current moment in the pattern
        QString format;
        friend bool operator==(const DateFormatPreset&, const DateFormatPreset&) = default;
    };
    struct TimeFormatPreset {
        QString label;
        QString format;
        friend bool operator==(const TimeFormatPreset&, const TimeFormatPreset&) = default;
    };

    static const QString& macroPattern();
    static const QString& defaultDatePattern();
    static const QString& defaultTimePattern();

    // Every match, left to right, without overlap.
    static std::vector<Macro> macros(const QString& text);

    // Resolves a plain body. When a fill-in field lacks a value nothing is resolved: the text comes
    // back as it is, with the missing fields.
    static Result process(const QString& text, const std::optional<QString>& clipboard,
                          const FillValues& fillValues, const SnippetLookup& snippetLookup,
                          const Environment& environment);

    // Resolves a rich body in place: each macro's text takes the formatting of the macro's first
    // character, and everything around it keeps its own. When a fill-in field lacks a value the
    // body comes back unchanged. Of several {cursor} macros the first one places the caret.
    static RichResult processRich(const AttributedText& text, const std::optional<QString>& clipboard,
                                  const FillValues& fillValues, const SnippetLookup& snippetLookup,
                                  const Environment& environment);

    // The distinct fill labels of the text, in order of first appearance.
    static FillInFields extractFillInFields(const QString& text);

    // The first {ai: (keyword in any case) with its nested braces balanced, through the "}" that
    // closes it. Only the first {ai: is ever examined.
    static std::optional<Range> findAIMacroRange(const QString& text);
    // What lies between "{ai:" and its balancing "}".
    static std::optional<QString> extractAIPrompt(const QString& text);

    // The snippet editor's rendering of a body: markers for what is only known on expansion.
    static QString preview(const QString& text, const Environment& environment);

    // The current moment in `pattern`, or in the default date / time pattern when there is none.
    static QString formatDate(const std::optional<QString>& pattern, const Environment& environment);
    static QString formatTime(const std::optional<QString>& pattern, const Environment& environment);

    static QList<DateFormatPreset> datePresets(const Environment& environment);
    static QList<TimeFormatPreset> timePresets(const Environment& environment);

    // The macro written back: "{", the lower-cased keyword, ":" and the argument when there is
    // one, "}".
    static QString reemitted(const Macro& macro);
};

} // namespace quillmark
