#pragma once

#include "Store/BackupError.h"
#include "Store/BackupRecords.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <optional>

namespace quillmark {

// The backup file format: one pretty-printed JSON document in UTF-8 with the keys of every object
// in ascending order, optional values left out (never null), dates as UTC internet date-time text
// with whole seconds ("2025-01-31T09:15:00Z"), rich bodies as Base64 RTF and the volume in its
// shortest decimal form (0.8, not 0.800000011920929).
class BackupFileCodec {
public:
    static QByteArray encode(const BackupFile& file);

    // Everything a file says is checked before it is believed: required keys, the type of every
    // value, the date form (a numeric offset in place of "Z" is accepted, fractions of seconds
    // are not), and that every rich body which is valid Base64 reads as RTF. Unknown keys are
    // ignored and null counts as a missing value. The volume comes back kept within 0...1.
    // The bytes are let go of once parsed, so a caller that moves them in holds them no longer.
    static BackupResult<BackupFile> decode(QByteArray bytes);

    static QString dateText(const QDateTime& moment);
    static std::optional<QDateTime> parseDate(const QString& text);
    // The rich body's bytes, or none when the text is not Base64 (standard alphabet, padded).
    static std::optional<QByteArray> decodeBase64(const QString& text);
};

} // namespace quillmark
