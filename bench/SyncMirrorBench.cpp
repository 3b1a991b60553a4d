// A heavy user's library of 10,000 snippets in 50 categories, written by one device into the sync
// folder. Measures another device reading all of it from scratch — its setup, which reads the
// folder, merges every record into its store and view context and finds nothing to send back —
// and the first export of the whole library.
#include "SyncBenchDevice.h"

#include "Foundation/Clock.h"
#include "Foundation/Scheduler.h"
#include "Store/SyncFolderLayout.h"
#include "Store/SyncFolderMirror.h"

#include <QDir>

#include <benchmark/benchmark.h>

#include <memory>

using namespace quillmark;
using namespace quillmark::bench;

namespace {

// One device: a store file of its own, its preferences, its view context and its mirror.
using Device = MainThreadSyncDevice;

void BM_FirstExportOfTheLibrary(benchmark::State& state)
{
    const FreshRoot fresh(QStringLiteral("firstExport"));
    int n = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto device = std::make_unique<Device>(QStringLiteral("export%1").arg(++n));
        fillLibrary(device->context);
        state.ResumeTiming();
        device->mirror->start();
        state.PauseTiming();
        device.reset();
        QDir(syncFolder()).removeRecursively();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_FirstExportOfTheLibrary)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ImportTheLibraryIntoAFreshDevice(benchmark::State& state)
{
    const FreshRoot fresh(QStringLiteral("import"));
    {
        Device writer(QStringLiteral("writer"));
        fillLibrary(writer.context);
        writer.mirror->start();
    }
    int n = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto reader = std::make_unique<Device>(QStringLiteral("reader%1").arg(++n));
        state.ResumeTiming();
        reader->mirror->start();
        state.PauseTiming();
        if (reader->context.count(SnippetEntity::fetchRequest()) != librarySnippetCount)
            state.SkipWithError("not everything arrived");
        reader.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ImportTheLibraryIntoAFreshDevice)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

int main(int argc, char** argv)
{
    return runSyncBench(argc, argv);
}
