#pragma once

#include "RichText/AttributedText.h"

#include <QByteArray>

#include <optional>

namespace quillmark {

// Reads RTF documents as common editors write them into an AttributedText. Tolerant of what it does
// not know (unknown control words and destinations are skipped), strict about what could hurt: a
// document that is too large, nested too deeply, truncated, carries a \bin longer than what
// follows or a number that does not fit is refused. Bytes that are not RTF give none; an RTF
// document without text gives an empty text.
class RtfReader {
public:
    struct Limits {
        qsizetype maxBytes = 32 * 1024 * 1024;
        int maxGroupDepth = 256;
    };

    static std::optional<AttributedText> read(const QByteArray& bytes);
    static std::optional<AttributedText> read(const QByteArray& bytes, const Limits& limits);

    // True when the bytes begin like an RTF document (white space, then "{\rtf").
    static bool looksLikeRtf(const QByteArray& bytes);

    // Family and traits of a font named in a font table: "Helvetica-BoldOblique" is Helvetica, bold
    // and italic; names that begin with a dot (the system font) map to systemFontFamily().
    struct FontName {
        QString family;
        bool bold = false;
        bool italic = false;
    };
    static FontName parseFontName(const QString& name);

    // The family given to the platform's system font and to runs with a size or traits but no font.
    static QString systemFontFamily();
    static QString defaultFontFamily();
};

} // namespace quillmark
