#pragma once

#include "Store/SyncRecord.h"

#include <QByteArray>
#include <QString>
#include <QVariant>

#include <map>
#include <optional>
#include <span>
#include <vector>

namespace quillmark {

// The contents of a device's write-once files as JSON: batches of changed fields and tombstones,
// snapshots, and the key-value file. Decoding treats the bytes as hostile: anything that is not
// exactly of the expected shape and types makes the whole file unreadable, with a reason.
class SyncFileCodec {
public:
    enum class Kind { Batch, Snapshot };

    // One value of the shared key-value store, or its removal, with the time it was written.
    struct KeyValueEntry {
        HlcTimestamp clock;
        QVariant value; // bool, double or QString; invalid for a removal
    };
    struct KeyValues {
        QString device;
        qint64 sequence = 0;
        std::map<QString, KeyValueEntry> entries;
    };

    static QByteArray encode(Kind kind, const SyncBatch& batch);
    static QByteArray encode(Kind kind, const QString& device, qint64 sequence, std::span<const SyncRecord> records);
    // How `records` go into files of at most `maxBytes` each, under any sequence number, in order:
    // the number of records of each file. None when a record alone makes a file larger than that.
    static std::optional<std::vector<size_t>> split(Kind kind, const QString& device, std::span<const SyncRecord> records,
                                                    qint64 maxBytes);
    // None, with `error` set, when the bytes are not a well-formed file of that kind written by
    // `device` under `sequence` (the name it was found under).
    static std::optional<SyncBatch> decode(Kind kind, const QByteArray& bytes, const QString& device, qint64 sequence,
                                           QString& error);

    static QByteArray encodeKeyValues(const KeyValues& values);
    static std::optional<KeyValues> decodeKeyValues(const QByteArray& bytes, const QString& device, qint64 sequence,
                                                    QString& error);
};

} // namespace quillmark
