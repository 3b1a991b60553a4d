#include "Store/SyncImporter.h"

#include "Store/MirrorState.h"
#include "Store/SyncFileCodec.h"
#include "Store/WriteOnceFile.h"

namespace quillmark {

SyncImporter::SyncImporter(const SyncFolderLayout& layout, const MirrorState& state,
                           const std::map<QString, QSet<qint64>>& readAhead)
    : m_layout(layout), m_state(state), m_readAhead(readAhead)
{
}

std::vector<SyncImporter::Plan> SyncImporter::plans() const
{
    std::vector<Plan> plans;
    for (auto& files : m_layout.otherDevices()) {
        Plan plan;
        plan.cursor = m_state.cursor(files.device);
        const auto ahead = m_readAhead.find(files.device);
        const qint64 latestSnapshot = files.snapshots.empty() ? 0 : files.snapshots.rbegin()->first;
        qint64 base = plan.cursor;
        if (latestSnapshot > plan.cursor) {
            bool batchesComplete = true;
            for (qint64 sequence = plan.cursor + 1; sequence <= latestSnapshot && batchesComplete; ++sequence)
                batchesComplete = files.batches.contains(sequence);
            if (!batchesComplete) {
                plan.snapshot = latestSnapshot;
                plan.expired = plan.cursor > 0;
                base = latestSnapshot;
            }
        }
        for (auto it = files.batches.upper_bound(base); it != files.batches.end(); ++it) {
            if (ahead != m_readAhead.end() && ahead->second.contains(it->first))
                continue;
            plan.batches.push_back(it->first);
        }
        if (plan.snapshot == 0 && plan.batches.empty())
            continue;
        plan.files = std::move(files);
        plans.push_back(std::move(plan));
    }
    return plans;
}

bool SyncImporter::hasNewFiles() const
{
    return !plans().empty();
}

SyncImporter::Result SyncImporter::read() const
{
    Result result;
    for (const Plan& plan : plans()) {
        const QString& device = plan.files.device;
        if (plan.expired)
            result.expiredDevices << device;
        QSet<qint64> done = m_readAhead.contains(device) ? m_readAhead.at(device) : QSet<qint64>();
        qint64 base = plan.cursor;

        auto readOne = [&](SyncFileCodec::Kind kind, qint64 sequence, const QString& path) {
            QByteArray bytes;
            QString error;
            std::optional<SyncBatch> batch;
            if (WriteOnceFile::read(path, maxFileBytes, bytes, error))
                batch = SyncFileCodec::decode(kind, bytes, device, sequence, error);
            if (!batch) {
                result.damagedFiles.emplace_back(device + QLatin1Char('/') + path.section(QLatin1Char('/'), -1), error);
                return false;
            }
            result.batches.push_back(std::move(*batch));
            return true;
        };

        if (plan.snapshot > 0) {
            // A damaged snapshot leaves the cursor where it was; the batches after it still count.
            if (readOne(SyncFileCodec::Kind::Snapshot, plan.snapshot, plan.files.snapshots.at(plan.snapshot)))
                base = plan.snapshot;
        }
        for (qint64 sequence : plan.batches) {
            // Damaged or not, a batch is read once: it cannot heal, and what follows must not wait for it.
            readOne(SyncFileCodec::Kind::Batch, sequence, plan.files.batches.at(sequence));
            done.insert(sequence);
        }
        while (done.contains(base + 1))
            done.remove(++base);
        QSet<qint64> ahead;
        for (qint64 sequence : std::as_const(done))
            if (sequence > base)
                ahead.insert(sequence);
        result.cursors[device] = base;
        result.readAhead[device] = ahead;
    }
    return result;
}

} // namespace quillmark
