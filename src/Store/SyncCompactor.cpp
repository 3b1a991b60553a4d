#include "Store/SyncCompactor.h"

#include <QFile>

namespace quillmark {

void SyncCompactor::removeCovered(const SyncFolderLayout::DeviceFiles& own, qint64 sequence)
{
    for (const auto& [number, path] : own.batches)
        if (number <= sequence)
            QFile::remove(path);
    for (const auto& [number, path] : own.snapshots)
        if (number < sequence)
            QFile::remove(path);
}

} // namespace quillmark
