#pragma once

#include "Foundation/SnippetLimits.h"

#include <QString>

#include <deque>

namespace quillmark {

// The last characters typed, kept as user-perceived characters (extended grapheme clusters), each
// also in its canonical composition (NFC) for matching. Appending re-segments only the last
// character with the new text, so a combining mark or an emoji modifier typed on its own joins the
// character before it exactly as in a segmentation of the whole text. Owned by one thread.
class TypingBuffer {
public:
    // The store refuses abbreviations longer than this from files, since they could never match.
    static constexpr qsizetype kCapacity = SnippetLimits::kAbbreviationCharacters;

    struct Character {
        QString raw;
        QString composed; // NFC
    };

    void append(const QString& text);
    void removeLast();
    void clear() { m_characters.clear(); }

    bool isEmpty() const { return m_characters.empty(); }
    qsizetype count() const { return static_cast<qsizetype>(m_characters.size()); }
    QString text() const;
    // The last `count` characters exactly as they were typed (not composed).
    QString typedSuffix(qsizetype count) const;
    // From the oldest to the newest.
    const std::deque<Character>& characters() const { return m_characters; }

private:
    std::deque<Character> m_characters;
};

} // namespace quillmark
