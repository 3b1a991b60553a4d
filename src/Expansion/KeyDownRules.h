#pragma once

#include "Expansion/SnippetIndex.h"
#include "Platform/KeyboardTap.h"

#include <QString>

#include <array>
#include <optional>

namespace quillmark {

class TypingBuffer;

// The rules of the key-down handler, in one place that runs without any platform: given the
// engine's flags, the key and the frontmost application, what happens to the typing buffer and
// whether an abbreviation has just been typed. The event itself is never changed.
namespace KeyDownRules {

// Control, Option and Command.
inline constexpr quint64 kModifierMask = 0x1C0000;

// Return, keypad Enter, Tab, Escape, the four arrows and F1 to F20.
const std::array<quint16, 28>& resetKeyCodes();
bool isResetKey(quint16 keyCode);

struct EngineFlags {
    bool isEnabled = true;
    bool isExpanding = false;
    bool isAppActive = false;
};

// The frontmost application's identifier; two absent identifiers count as equal.
struct Frontmost {
    std::optional<QString> identifier;
};

struct Input {
    EngineFlags flags;
    // None when no frontmost application is known.
    std::optional<Frontmost> frontmost;
    std::optional<QString> ownIdentifier;
    KeyDownEvent event;
};

// Which rule ended the handling.
enum class Rule {
    Inactive,        // expansion off or an expansion running: nothing changes
    UncountedRepeats, // a held key repeated an unknown number of times: buffer emptied
    AppActive,       // this application is active: buffer emptied
    OwnAppFrontmost, // buffer emptied
    Modifier,        // Control, Option or Command held: buffer emptied
    Delete,          // last character removed
    ResetKey,        // buffer emptied
    NoText,          // no characters, or control characters: nothing changes
    Appended,        // appended, no match
    Matched,         // appended, matched, buffer emptied
};

struct Outcome {
    Rule rule = Rule::Inactive;
    std::optional<SnippetIndex::Match> match;
    // On a match: the abbreviation's characters as they were typed, which is what the target
    // holds and what the erase removes (typed decomposed, an "e\u0301" stays so).
    QString typed;
};

// True when any Unicode scalar value of the text is below U+0020.
bool containsControlCharacters(const QString& text);

// Applies the rules, first applicable one wins. `index` may be null (no records).
Outcome apply(const Input& input, TypingBuffer& buffer, const SnippetIndex* index);

} // namespace KeyDownRules

} // namespace quillmark
