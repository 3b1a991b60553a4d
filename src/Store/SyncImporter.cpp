#include "Store/SyncImporter.h"

#include "Store/MirrorState.h"
#include "Store/SyncFileCodec.h"
#include "Store/WriteOnceFile.h"

#include <map>
#include <tuple>

namespace quillmark {

namespace {

QString fileNameOf(const QString& path)
{
    return path.section(QLatin1Char('/'), -1);
}

SyncFileCodec::Kind codecKind(SyncFolderLayout::FileKind kind)
{
    return kind == SyncFolderLayout::FileKind::Snapshot ? SyncFileCodec::Kind::Snapshot : SyncFileCodec::Kind::Batch;
}

// A version read before under the name of that kind and number, or a copy of it: the same bytes
// in the same place say the same, and are not read twice. What reading them left out goes with
// them.
using KnownVersions = std::map<std::tuple<int, qint64, QByteArray>, SyncFileVersion>;

KnownVersions knownVersions(const SyncFileVersions& versions)
{
    KnownVersions known;
    for (const auto& [name, version] : versions)
        if (const auto parsed = SyncFolderLayout::parseFileName(name))
            known.emplace(std::tuple(static_cast<int>(codecKind(parsed->kind)), parsed->sequence, version.hash), version);
    return known;
}

} // namespace

SyncImporter::SyncImporter(const SyncFolderLayout& layout, const MirrorState& state, const Damaged& damaged, qint64 clockLimit,
                           qint64 maxFileBytes)
    : m_layout(layout), m_state(state), m_damaged(damaged), m_clockLimit(clockLimit), m_maxFileBytes(maxFileBytes)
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
        const SyncFileVersions& versions = m_state.readFiles(files.device);
        auto wasRead = [&](const QString& path) {
            const auto it = versions.find(fileNameOf(path));
            return it != versions.end() && it->second.signature == FileSignature::of(path);
        };
        auto toRead = [&](const QString& path) { return !wasRead(path) && !isUnchangedDamage(path); };

        const qint64 latestSnapshot = files.snapshots.empty() ? 0 : files.snapshots.rbegin()->first;
        plan.base = plan.cursor;
        if (latestSnapshot > plan.cursor) {
            bool batchesComplete = true;
            for (qint64 sequence = plan.cursor + 1; sequence <= latestSnapshot && batchesComplete; ++sequence)
                batchesComplete = files.batches.contains(sequence);
            const QString& path = files.snapshots.at(latestSnapshot);
            if (!batchesComplete && !isUnchangedDamage(path)) {
                plan.base = latestSnapshot;
                if (!wasRead(path)) {
                    plan.snapshot = latestSnapshot;
                    plan.expired = plan.cursor > 0;
                }
            }
        }
        for (const auto& [sequence, path] : files.batches) {
            if (sequence > plan.base && wasRead(path))
                plan.read.insert(sequence);
            else if (sequence > plan.base && !isUnchangedDamage(path))
                plan.batches.push_back(sequence);
            else if (sequence <= plan.base && toRead(path))
                plan.others.push_back({SyncFileCodec::Kind::Batch, sequence, path});
        }
        for (const auto& [sequence, path] : files.snapshots)
            if (sequence != plan.snapshot && toRead(path))
                plan.others.push_back({SyncFileCodec::Kind::Snapshot, sequence, path});
        for (const auto& copy : files.copies)
            if (copy.kind != SyncFolderLayout::FileKind::KeyValues && toRead(copy.path))
                plan.others.push_back({codecKind(copy.kind), copy.sequence, copy.path});

        // Versions read before may move the cursor on by themselves (the folder of a name this
        // device gave up holds its own files).
        qint64 reach = plan.base;
        while (plan.read.contains(reach + 1))
            ++reach;
        if (plan.snapshot == 0 && plan.batches.empty() && plan.others.empty() && reach == plan.cursor)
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
        QSet<qint64> done = plan.read;
        qint64 base = plan.base;

        // What was read before and is still there, and what is read now.
        SyncFileVersions versions;
        const SyncFileVersions& before = m_state.readFiles(device);
        auto keep = [&](const QString& path) {
            const auto it = before.find(fileNameOf(path));
            if (it != before.end())
                versions.insert(*it);
        };
        for (const auto* named : {&plan.files.batches, &plan.files.snapshots})
            for (const auto& [sequence, path] : *named)
                keep(path);
        for (const auto& copy : plan.files.copies)
            keep(copy.path);
        KnownVersions known = knownVersions(versions);

        auto readOne = [&](SyncFileCodec::Kind kind, qint64 sequence, const QString& path) {
            // Taken before the read, so that a write finishing during it counts as a change.
            const FileSignature signature = FileSignature::of(path);
            QByteArray bytes;
            QString error;
            std::optional<SyncBatch> batch;
            if (WriteOnceFile::read(path, m_maxFileBytes, bytes, error)) {
                SyncFileVersion version{signature, SyncFileVersion::hashOf(bytes)};
                const auto key = std::tuple(static_cast<int>(kind), sequence, version.hash);
                if (const auto same = known.find(key); same != known.end()) {
                    version.snippetsLeftOut = same->second.snippetsLeftOut;
                    version.bodiesShortened = same->second.bodiesShortened;
                    versions[fileNameOf(path)] = version;
                    result.readFiles.insert(path);
                    return true;
                }
                batch = SyncFileCodec::decode(kind, bytes, device, sequence, error);
                if (batch) {
                    version.snippetsLeftOut = batch->snippetsLeftOut;
                    version.bodiesShortened = batch->bodiesShortened;
                    versions[fileNameOf(path)] = version;
                    known.emplace(key, version);
                }
            }
            if (batch) {
                for (const SyncRecord& record : batch->records) {
                    if (record.clock.millis > m_clockLimit) {
                        error = QStringLiteral("it was written with a clock far ahead of this computer’s");
                        versions.erase(fileNameOf(path));
                        batch.reset();
                        break;
                    }
                }
            }
            const QString name = device + QLatin1Char('/') + fileNameOf(path);
            if (!batch) {
                result.damagedFiles[path] = {name, error, signature};
                return false;
            }
            result.readFiles.insert(path);
            result.batches.push_back(std::move(*batch));
            return true;
        };

        if (plan.snapshot > 0) {
            // A damaged snapshot leaves the cursor where it was; the batches after it still count.
            if (readOne(SyncFileCodec::Kind::Snapshot, plan.snapshot, plan.files.snapshots.at(plan.snapshot)))
                base = plan.snapshot;
            else
                base = plan.cursor;
        }
        for (qint64 sequence : plan.batches) {
            // What follows a damaged batch is read now; the cursor waits for the batch to heal.
            if (readOne(SyncFileCodec::Kind::Batch, sequence, plan.files.batches.at(sequence)))
                done.insert(sequence);
        }
        for (const File& other : plan.others)
            readOne(other.kind, other.sequence, other.path);
        while (done.contains(base + 1))
            ++base;
        result.cursors[device] = base;
        result.versions[device] = std::move(versions);
    }
    return result;
}

} // namespace quillmark
