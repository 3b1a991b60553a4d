#pragma once

#include "Store/StoreError.h"
#include "Store/SyncFolderLayout.h"
#include "Store/SyncRecord.h"

#include <QSet>
#include <QString>

#include <map>
#include <vector>

namespace quillmark {

class MirrorState;

// Reads what the other devices wrote since this device last looked: for each device the batches
// after its cursor, or — when the batches after the cursor have been compacted away — its latest
// snapshot and the batches after that. Batches may arrive out of order: one after a gap is read,
// and the cursor waits at the gap until the missing batch arrives or a snapshot covers it. A
// damaged file is such a gap too: other sync clients write files in place, so what is damaged now
// may be complete later; it is read again whenever its size or time changes (and after a restart),
// and the rest is read meanwhile. A file whose clocks run far ahead of this device's is held back
// the same way, so that no writer with a wrong clock wins every later edit.
class SyncImporter {
public:
    // What a damaged file looked like when it was read, to tell when it has changed.
    struct FileSignature {
        qint64 size = -1;
        qint64 modifiedNs = -1;
        friend bool operator==(const FileSignature&, const FileSignature&) = default;
        static FileSignature of(const QString& path);
    };
    struct DamagedFile {
        QString name; // "device/file name"
        QString reason;
        FileSignature signature;
    };

    // A file read whole whose snippets did not all fit what a snippet can carry: some were left out
    // or shortened, as a restore does.
    struct LimitedFile {
        QString name; // "device/file name"
        int snippetsLeftOut = 0;
        int bodiesShortened = 0;
    };

    struct Result {
        std::vector<SyncBatch> batches;
        // Per such file (by path), what was left out or shortened.
        std::map<QString, LimitedFile> limitedFiles;
        // Per damaged file (by path), what was wrong with it.
        std::map<QString, DamagedFile> damagedFiles;
        // Files read whole this time (some of them damaged before).
        QSet<QString> readFiles;
        // Devices whose cursor pointed into batches that are gone.
        QStringList expiredDevices;
        // The cursor each device moves to once the batches are applied.
        std::map<QString, qint64> cursors;
        // Files read beyond a gap, so that they are not read again this session.
        std::map<QString, QSet<qint64>> readAhead;
        bool isEmpty() const { return batches.empty() && damagedFiles.empty() && expiredDevices.isEmpty(); }
    };
    // Damaged files known from earlier reads, by path: not read again until they change.
    using Damaged = std::map<QString, DamagedFile>;

    // Files larger than this are taken as damaged rather than read. A library of 100,000 snippets
    // makes a file of about 45 MB, and reading one takes a few times its size in memory; the bound
    // is that of a backup, so that a library that can be backed up can be synced too.
    static constexpr qint64 maxFileBytes = 128LL * 1024 * 1024;

    // Clocks later than `clockLimit` (milliseconds since the epoch) are refused.
    SyncImporter(const SyncFolderLayout& layout, const MirrorState& state, const std::map<QString, QSet<qint64>>& readAhead,
                 const Damaged& damaged, qint64 clockLimit);

    // Whether any device has files this device has not read.
    bool hasNewFiles() const;
    Result read() const;

private:
    struct Plan {
        SyncFolderLayout::DeviceFiles files;
        qint64 cursor = 0;
        qint64 snapshot = 0; // the snapshot to start from, 0 for none
        bool expired = false;
        std::vector<qint64> batches;
    };
    std::vector<Plan> plans() const;
    bool isUnchangedDamage(const QString& path) const;

    const SyncFolderLayout& m_layout;
    const MirrorState& m_state;
    const std::map<QString, QSet<qint64>>& m_readAhead;
    const Damaged& m_damaged;
    qint64 m_clockLimit;
};

} // namespace quillmark
