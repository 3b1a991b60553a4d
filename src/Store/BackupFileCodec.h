#pragma once

#include "Store/BackupError.h"
#include "Store/BackupRecords.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QDateTime>
#include <QString>

#include <functional>
#include <optional>

class QIODevice;

namespace quillmark {

// What a file may hold before it is taken for something other than a backup. Memory is bounded
// by one record's bytes beside what the records keep.
struct BackupFileLimits {
    // The most bytes of the file one record may take: a snippet, a trashed category, the
    // settings or any other member of the root. A whole file of this size was once the bound,
    // so every file read before reads still.
    qint64 maxRecordBytes = 128LL * 1024 * 1024;
    // The most snippets, and the most trashed categories, a file may list: ten times the
    // largest libraries in use.
    qsizetype maxRecords = 1'000'000;
};

// The backup file format: one pretty-printed JSON document in UTF-8 with the keys of every object
// in ascending order, optional values left out (never null), dates as UTC internet date-time text
// with whole seconds ("2025-01-31T09:15:00Z"), rich bodies as Base64 RTF and the volume in its
// shortest decimal form (0.8, not 0.800000011920929).
//
// Neither direction holds a whole file in memory: it is written a record at a time and read as a
// stream, so a file may be as large as the library it was made of.
class BackupFileCodec {
public:
    using Limits = BackupFileLimits;
    // Deeper than any backup nests; unknown members may nest, up to this.
    static constexpr int kMaximumDepth = 64;

    static QByteArray encode(const BackupFile& file);
    // The same bytes handed to `write` a record at a time; false as soon as `write` says false.
    static bool encode(const BackupFile& file, const std::function<bool(QByteArrayView)>& write);

    // Everything a file says is checked before it is believed: required keys, the type of every
    // value, the date form (a numeric offset in place of "Z" is accepted, fractions of seconds
    // are not), and that every rich body which is valid Base64 reads as RTF. Unknown keys are
    // ignored and null counts as a missing value; of a key given twice the last value counts.
    // The volume comes back kept within 0...1. A body longer than a snippet can carry, and a rich
    // body larger than a snippet can carry, are kept only as far as the restore can tell that
    // they are (a little over the limit), and such a rich body is not checked. The escape of a
    // lone surrogate in text, which earlier versions wrote, reads as U+FFFD.
    // A device that fails to read gives a readFailed error with its reason.
    static BackupResult<BackupFile> decode(QIODevice& in, const Limits& limits = {});
    static BackupResult<BackupFile> decode(const QByteArray& bytes, const Limits& limits = {});

    static QString dateText(const QDateTime& moment);
    static std::optional<QDateTime> parseDate(const QString& text);
    // The rich body's bytes, or none when the text is not Base64 (standard alphabet, padded).
    static std::optional<QByteArray> decodeBase64(const QString& text);
};

} // namespace quillmark
