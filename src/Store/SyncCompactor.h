#pragma once

#include "Store/SyncFolderLayout.h"

namespace quillmark {

// Keeps a device's own folder small: once it holds many batches, a snapshot of everything the
// device knows replaces them. Devices whose cursor still points into the removed batches notice the
// gap and read the snapshot instead.
class SyncCompactor {
public:
    // Batches a device folder may gather before a snapshot replaces them.
    static constexpr int batchLimit = 64;

    static bool isDue(const SyncFolderLayout::DeviceFiles& own) { return own.batches.size() > batchLimit; }
    // Removes the own batches and older snapshots that the snapshot `sequence` covers.
    static void removeCovered(const SyncFolderLayout::DeviceFiles& own, qint64 sequence);
};

} // namespace quillmark
