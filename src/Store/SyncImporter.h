#pragma once

#include "Store/StoreError.h"
#include "Store/SyncFileCodec.h"
#include "Store/SyncFileVersion.h"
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
// may be complete later; it is read again whenever it changes (and after a restart), and the rest
// is read meanwhile. A file whose clocks run far ahead of this device's is held back the same way,
// so that no writer with a wrong clock wins every later edit.
//
// A file may have more than one version: two computers writing under one device name (a home
// folder copied over) each write their own batch of a number, and the file-sync engine keeps one
// under the name and the other as a conflict copy beside it, or brings the other version in place
// of one already read. Neither is a second truth: every version of every file is read once (the
// mirror's state keeps what was read of each, by its signature and the hash of its bytes), so the
// clocks of all their records decide, and every computer ends with the same library.
class SyncImporter {
public:
    using FileSignature = SyncFileVersion::Signature;
    struct DamagedFile {
        QString name; // "device/file name"
        QString reason;
        FileSignature signature;
    };

    struct Result {
        std::vector<SyncBatch> batches;
        // Per damaged file (by path), what was wrong with it.
        std::map<QString, DamagedFile> damagedFiles;
        // Files read whole this time (some of them damaged before).
        QSet<QString> readFiles;
        // Devices whose cursor pointed into batches that are gone.
        QStringList expiredDevices;
        // The cursor each device moves to once the batches are applied.
        std::map<QString, qint64> cursors;
        // Every version read of each device's files that is still there, once the batches are
        // applied, with what reading it left out or shortened to fit what a snippet can carry.
        std::map<QString, SyncFileVersions> versions;
        bool isEmpty() const { return batches.empty() && damagedFiles.empty() && expiredDevices.isEmpty(); }
    };
    // Damaged files known from earlier reads, by path: not read again until they change.
    using Damaged = std::map<QString, DamagedFile>;

    // Files larger than this are taken as damaged rather than read, and no device writes one. A
    // library of 100,000 snippets makes a file of about 45 MB, and reading one takes a few times
    // its size in memory; the bound is that of a backup, so that a library that can be backed up
    // can be synced too.
    static constexpr qint64 maxFileBytes = 128LL * 1024 * 1024;

    // Clocks later than `clockLimit` (milliseconds since the epoch) are refused, and files larger
    // than `maxFileBytes`.
    SyncImporter(const SyncFolderLayout& layout, const MirrorState& state, const Damaged& damaged, qint64 clockLimit,
                 qint64 maxFileBytes = SyncImporter::maxFileBytes);

    // Whether any device has files (or versions of them) this device has not read.
    bool hasNewFiles() const;
    Result read() const;

private:
    struct File {
        SyncFileCodec::Kind kind;
        qint64 sequence;
        QString path;
    };
    struct Plan {
        SyncFolderLayout::DeviceFiles files;
        qint64 cursor = 0;
        qint64 base = 0;     // where the batches to read start: the cursor, or a snapshot read before
        qint64 snapshot = 0; // the snapshot to read and start from, 0 for none
        bool expired = false;
        std::vector<qint64> batches;
        // Batches after the base whose version was read before.
        QSet<qint64> read;
        // Every other file whose version has not been read: copies, snapshots, batches the cursor
        // has passed that were replaced since.
        std::vector<File> others;
    };
    std::vector<Plan> plans() const;
    bool isUnchangedDamage(const QString& path) const;

    const SyncFolderLayout& m_layout;
    const MirrorState& m_state;
    const Damaged& m_damaged;
    qint64 m_clockLimit;
    qint64 m_maxFileBytes;
};

} // namespace quillmark
