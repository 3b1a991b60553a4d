#include "Expansion/TypingBuffer.h"

#include "Foundation/TextHelpers.h"

#include <algorithm>

namespace quillmark {

namespace {

bool isPrintableAscii(QChar c)
{
    return c.unicode() >= 0x20 && c.unicode() < 0x7F;
}

TypingBuffer::Character makeCharacter(QString raw)
{
    bool ascii = true;
    for (QChar c : raw)
        ascii = ascii && c.unicode() < 0x80;
    QString composed = ascii ? raw : TextHelpers::nfc(raw);
    return {std::move(raw), std::move(composed)};
}

} // namespace

void TypingBuffer::append(const QString& text)
{
    if (text.isEmpty())
        return;
    // A printable ASCII character never joins its neighbours when the one before is ASCII too.
    // Read through const references: the characters share their text with the key source, and a
    // non-const access would copy it for every key.
    const std::deque<Character>& characters = m_characters;
    const bool simple = text.size() == 1 && isPrintableAscii(text.front())
        && (characters.empty()
            || (characters.back().raw.size() == 1 && isPrintableAscii(characters.back().raw.front())));
    if (simple) {
        m_characters.push_back({text, text});
    } else {
        QString tail = text;
        if (!m_characters.empty()) {
            tail.prepend(m_characters.back().raw);
            m_characters.pop_back();
        }
        for (QString& piece : TextHelpers::graphemes(tail))
            m_characters.push_back(makeCharacter(std::move(piece)));
    }
    while (count() > kCapacity)
        m_characters.pop_front();
}

void TypingBuffer::removeLast()
{
    if (!m_characters.empty())
        m_characters.pop_back();
}

QString TypingBuffer::typedSuffix(qsizetype count) const
{
    QString result;
    const qsizetype first = std::max<qsizetype>(0, this->count() - count);
    for (auto it = m_characters.begin() + first; it != m_characters.end(); ++it)
        result += it->raw;
    return result;
}

QString TypingBuffer::text() const
{
    QString result;
    for (const Character& c : m_characters)
        result += c.raw;
    return result;
}

} // namespace quillmark
