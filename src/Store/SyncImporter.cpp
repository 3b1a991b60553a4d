#include "Store/SyncImporter.h"

#include "Store/MirrorState.h"
#include "Store/SyncFileCodec.h"
#include "Store/WriteOnceFile.h"

#include <QFile>

#include <sys/stat.h>

namespace quillmark {

SyncImporter::FileSignature SyncImporter::FileSignature::of(const QString& path)
{
    struct stat info {};
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        return {};
    return {static_cast<qint64>(info.st_size), static_cast<qint64>(info.st_mtim.tv_sec) * 1'000'000'000 + info.st_mtim.tv_nsec};
}

SyncImporter::SyncImporter(const SyncFolderLayout& layout, const MirrorState& state,
                           const std::map<QString, QSet<qint64>>& readAhead, const Damaged& damaged, qint64 clockLimit)
    : m_layout(layout), m_state(state), m_readAhead(readAhead), m_damaged(damaged), m_clockLimit(clockLimit)
{
}

bool SyncImporter::isUnchangedDamage(const QString& path) const
{
    const auto it = m_damaged.find(path);
    return it != m_damaged.end() && it->second.signature == FileSignature::of(path);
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
            if (!batchesComplete && !isUnchangedDamage(files.snapshots.at(latestSnapshot))) {
                plan.snapshot = latestSnapshot;
                plan.expired = plan.cursor > 0;
                base = latestSnapshot;
            }
        }
        for (auto it = files.batches.upper_bound(base); it != files.batches.end(); ++it) {
            if ((ahead != m_readAhead.end() && ahead->second.contains(it->first)) || isUnchangedDamage(it->second))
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
            // Taken before the read, so that a write finishing during it counts as a change.
            const FileSignature signature = FileSignature::of(path);
            QByteArray bytes;
            QString error;
            std::optional<SyncBatch> batch;
            if (WriteOnceFile::read(path, maxFileBytes, bytes, error))
                batch = SyncFileCodec::decode(kind, bytes, device, sequence, error);
            if (batch) {
                for (const SyncRecord& record : batch->records) {
                    if (record.clock.millis > m_clockLimit) {
                        error = QStringLiteral("it was written with a clock far ahead of this computer’s");
                        batch.reset();
                        break;
                    }
                }
            }
            const QString name = device + QLatin1Char('/') + path.section(QLatin1Char('/'), -1);
            if (!batch) {
                result.damagedFiles[path] = {name, error, signature};
                return false;
            }
            if (batch->snippetsLeftOut > 0 || batch->bodiesShortened > 0)
                result.limitedFiles[path] = {name, batch->snippetsLeftOut, batch->bodiesShortened};
            result.readFiles.insert(path);
            result.batches.push_back(std::move(*batch));
            return true;
        };

        if (plan.snapshot > 0) {
            // A damaged snapshot leaves the cursor where it was; the batches after it still count.
            if (readOne(SyncFileCodec::Kind::Snapshot, plan.snapshot, plan.files.snapshots.at(plan.snapshot)))
                base = plan.snapshot;
        }
        for (qint64 sequence : plan.batches) {
            // What follows a damaged batch is read now; the cursor waits for the batch to heal.
            if (readOne(SyncFileCodec::Kind::Batch, sequence, plan.files.batches.at(sequence)))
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
