#pragma once

// The tests spell attributes with designated initializers and rely on the defaults of the rest.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

#include "RichText/AttributedText.h"

#include <QString>

#include <initializer_list>
#include <ostream>

namespace quillmark {

// Readable failure messages: one line per run with its text and attributes.
void PrintTo(const AttributedText& text, std::ostream* out);
void PrintTo(const TextAttributes& attributes, std::ostream* out);

namespace test {

struct Piece {
    QString text;
    TextAttributes attributes;
};

// Concatenates pieces into one attributed text.
AttributedText rich(std::initializer_list<Piece> pieces);

FontAttributes font(const QString& family, double size, bool bold = false, bool italic = false);

} // namespace test
} // namespace quillmark
