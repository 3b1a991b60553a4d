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
// snapshot and the batches after that. A damaged file is skipped with an error of its own; the
// rest is read. Batches may arrive out of order: one after a gap is read, and the cursor waits at
// the gap until the missing batch arrives or a snapshot covers it.
class SyncImporter {
public:
    struct Result {
        std::vector<SyncBatch> batches;
        // Per damaged file ("device/name"), the reason it was skipped.
        std::vector<std::pair<QString, QString>> damagedFiles;
        // Devices whose cursor pointed into batches that are gone.
        QStringList expiredDevices;
        // The cursor each device moves to once the batches are applied.
        std::map<QString, qint64> cursors;
        // Files read beyond a gap, so that they are not read again this session.
        std::map<QString, QSet<qint64>> readAhead;
        bool isEmpty() const { return batches.empty() && damagedFiles.empty() && expiredDevices.isEmpty(); }
    };

    // Files larger than this are taken as damaged rather than read.
    static constexpr qint64 maxFileBytes = 256LL * 1024 * 1024;

    SyncImporter(const SyncFolderLayout& layout, const MirrorState& state, const std::map<QString, QSet<qint64>>& readAhead);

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

    const SyncFolderLayout& m_layout;
    const MirrorState& m_state;
    const std::map<QString, QSet<qint64>>& m_readAhead;
};

} // namespace quillmark
