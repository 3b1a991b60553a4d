#include "Expansion/KeyDownRules.h"

#include "Expansion/TypingBuffer.h"
#include "Platform/KeyCodes.h"

#include <algorithm>
#include <bitset>

namespace quillmark::KeyDownRules {

const std::array<quint16, 28>& resetKeyCodes()
{
    static const std::array<quint16, 28> codes = [] {
        std::array<quint16, 28> result{KeyCode::Return,     KeyCode::KeypadEnter, KeyCode::Tab,     KeyCode::Escape,
                                       KeyCode::LeftArrow,  KeyCode::RightArrow,  KeyCode::DownArrow, KeyCode::UpArrow};
        std::copy(std::begin(KeyCode::Function), std::end(KeyCode::Function), result.begin() + 8);
        return result;
    }();
    return codes;
}

bool isResetKey(quint16 keyCode)
{
    // Asked for every key: one bit per virtual key code (they are all below 128).
    static const std::bitset<128> reset = [] {
        std::bitset<128> bits;
        for (quint16 code : resetKeyCodes())
            bits.set(code);
        return bits;
    }();
    return keyCode < reset.size() && reset.test(keyCode);
}

bool containsControlCharacters(const QString& text)
{
    // Surrogates are never below U+0020, so code units answer for scalar values.
    return std::any_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x20; });
}

Outcome apply(const Input& input, TypingBuffer& buffer, const SnippetIndex* index)
{
    if (!input.flags.isEnabled || input.flags.isExpanding)
        return {Rule::Inactive, std::nullopt, {}};
    // The target's text no longer ends with what the buffer holds.
    if (input.event.uncountedRepeats) {
        buffer.clear();
        return {Rule::UncountedRepeats, std::nullopt, {}};
    }
    if (input.flags.isAppActive) {
        buffer.clear();
        return {Rule::AppActive, std::nullopt, {}};
    }
    if (input.frontmost && input.frontmost->identifier == input.ownIdentifier) {
        buffer.clear();
        return {Rule::OwnAppFrontmost, std::nullopt, {}};
    }
    const KeyDownEvent& event = input.event;
    if (event.flags & kModifierMask) {
        buffer.clear();
        return {Rule::Modifier, std::nullopt, {}};
    }
    if (event.keyCode == KeyCode::Delete) {
        buffer.removeLast();
        return {Rule::Delete, std::nullopt, {}};
    }
    if (isResetKey(event.keyCode)) {
        buffer.clear();
        return {Rule::ResetKey, std::nullopt, {}};
    }
    if (event.characters.isEmpty() || containsControlCharacters(event.characters))
        return {Rule::NoText, std::nullopt, {}};
    buffer.append(event.characters);
    const auto match = index ? index->firstMatch(buffer) : std::nullopt;
    if (!match)
        return {Rule::Appended, std::nullopt, {}};
    QString typed = buffer.typedSuffix(match->characterCount);
    buffer.clear();
    return {Rule::Matched, match, std::move(typed)};
}

} // namespace quillmark::KeyDownRules
