// One large batch of another device, read by a fresh device: the time its setup takes to read,
// bound and merge the file into its store and view context, and the memory the process held at
// its peak ("peak_rss_MB", the whole process, so run one benchmark per process to read it) beside
// the file's size. Two shapes: a heavy user's library of 100,000 snippets, every field set, and
// the file of smallest records (one short field each) at the largest size a device reads, the most
// records per byte a file can hold. Beside the peak, what the heap still holds once the device has
// settled ("library_MB": the library itself, in the store's view and the mirror's state), so that
// what the import needed on top of the library can be told apart from what the library costs.
#include "SyncBenchDevice.h"

#include "Foundation/Clock.h"
#include "Foundation/Scheduler.h"
#include "Store/SyncFolderLayout.h"
#include "Store/SyncFolderMirror.h"
#include "Store/SyncImporter.h"

#include <QDir>
#include <QFile>
#include <QUuid>

#include <benchmark/benchmark.h>

#include <malloc.h>
#include <sys/resource.h>

#include <functional>
#include <memory>

using namespace quillmark;
using namespace quillmark::bench;

namespace {

using Device = MainThreadSyncDevice;

double peakResidentMegabytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

// Writes the writer's first batch a record at a time, so that making the file costs no more memory
// than the reader will need; returns the file's size.
qint64 writeBatch(const std::function<bool(qint64 index, qint64 written, QByteArray& record)>& next)
{
    const QString writer = QString(32, QLatin1Char('e'));
    const QString folder = syncFolder() + QLatin1Char('/') + writer;
    QDir().mkpath(folder);
    QFile file(folder + QLatin1Char('/') + SyncFolderLayout::fileName(SyncFolderLayout::FileKind::Batch, 1));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        qFatal("cannot write the benchmark batch");
    file.write(QStringLiteral("{\"format\":\"quillmark-sync\",\"kind\":\"batch\",\"version\":1,\"device\":\"%1\",\"sequence\":1,\"records\":[")
                   .arg(writer)
                   .toUtf8());
    QByteArray record;
    for (qint64 i = 0;; ++i) {
        record.clear();
        if (!next(i, file.pos(), record))
            break;
        if (i > 0)
            file.write(",");
        file.write(record);
    }
    file.write("]}");
    return file.pos();
}

QByteArray clockOf(qint64 index)
{
    return "[" + QByteArray::number(1768478400000 + index) + ",0,\"" + QByteArray(32, 'e') + "\"]";
}

QByteArray idText()
{
    return QUuid::createUuid().toByteArray(QUuid::WithoutBraces);
}

double heapInUseMegabytes()
{
    const struct mallinfo2 info = mallinfo2();
    return static_cast<double>(info.uordblks + info.hblkhd) / (1024.0 * 1024.0);
}

void importInto(benchmark::State& state, qint64 bytes, qint64 expected)
{
    const double before = peakResidentMegabytes();
    double library = 0;
    for (auto _ : state) {
        auto reader = std::make_unique<Device>(QStringLiteral("reader"));
        reader->mirror->start();
        const qint64 arrived = reader->context.count(SnippetEntity::fetchRequest());
        if (arrived != expected)
            state.SkipWithError(QStringLiteral("%1 of %2 snippets arrived").arg(arrived).arg(expected).toUtf8().constData());
        library = heapInUseMegabytes();
    }
    state.counters["file_MB"] = static_cast<double>(bytes) / (1024.0 * 1024.0);
    state.counters["rss_before_MB"] = before;
    state.counters["peak_rss_MB"] = peakResidentMegabytes();
    state.counters["library_MB"] = library;
}

void BM_ImportALibraryOf100000Snippets(benchmark::State& state)
{
    const FreshRoot fresh(QStringLiteral("library"));
    constexpr qint64 snippets = 100'000;
    const QByteArray category = idText();
    const qint64 bytes = writeBatch([&](qint64 i, qint64, QByteArray& record) {
        if (i > snippets)
            return false;
        if (i == 0) {
            record = "{\"entity\":\"category\",\"id\":\"" + category + "\",\"clock\":" + clockOf(0)
                + ",\"fields\":{\"colorHex\":\"#4A90D9\",\"createdAt\":1704067200000,\"name\":\"Work\",\"sortOrder\":1,"
                  "\"trashedAt\":null,\"updatedAt\":1704067200000}}";
            return true;
        }
        const QByteArray n = QByteArray::number(i);
        record = "{\"entity\":\"snippet\",\"id\":\"" + idText() + "\",\"clock\":" + clockOf(i) + ",\"fields\":{\"abbreviation\":\";s" + n
            + "\",\"category\":\"" + category + "\",\"codeLanguage\":null,\"createdAt\":1704067200000,"
            + "\"expandedText\":\"Kind regards,\\nA. Person\\nSomewhere Street 12, 12345 Town\\n" + n
            + "\",\"expandedTextRTF\":null,\"isCodeSnippet\":false,\"isRichText\":false,\"title\":\"Snippet " + n
            + "\",\"trashedAt\":null,\"updatedAt\":1704067200000}}";
        return true;
    });
    importInto(state, bytes, snippets);
}
BENCHMARK(BM_ImportALibraryOf100000Snippets)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_ImportTheLargestFileOfSmallestRecords(benchmark::State& state)
{
    const FreshRoot fresh(QStringLiteral("largest"));
    // Room for the envelope and the closing brackets under the limit.
    const qint64 limit = SyncImporter::maxFileBytes - 4096;
    qint64 records = 0;
    const qint64 bytes = writeBatch([&](qint64 i, qint64 written, QByteArray& record) {
        record = "{\"entity\":\"snippet\",\"id\":\"" + idText() + "\",\"clock\":" + clockOf(i) + ",\"fields\":{\"abbreviation\":\"x\"}}";
        if (written + record.size() + 1 > limit)
            return false;
        ++records;
        return true;
    });
    state.counters["records"] = static_cast<double>(records);
    importInto(state, bytes, records);
}
BENCHMARK(BM_ImportTheLargestFileOfSmallestRecords)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char** argv)
{
    return runSyncBench(argc, argv);
}
