// The sync mirror on its own thread, as in the application, with a heavy user's library of
// 10,000 snippets: the first export of all of it and a fresh device's import of all of it. Beside
// the time each takes, the longest the main thread went without running its event loop while it
// ran ("main_longest_stall_ms"): what a user at the library window would feel.
#include "SyncBenchDevice.h"

#include "Foundation/Clock.h"
#include "Foundation/Scheduler.h"
#include "Store/CloudEvent.h"
#include "Store/SyncFolderLayout.h"
#include "Store/SyncFolderMirror.h"
#include "Store/SyncMirrorThread.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <memory>

using namespace quillmark;
using namespace quillmark::bench;

namespace {

void fill(ViewContext& context)
{
    fillLibrary(context);
}

// One device: its store file, preferences, view context and its mirror on a thread of its own.
struct Device : SyncDeviceStore {
    explicit Device(const QString& name, const std::function<void(ViewContext&)>& before = {})
        : SyncDeviceStore(name)
    {
        if (before)
            before(context);
        mirror = std::make_unique<SyncMirrorThread>(std::make_unique<SyncFolderMirror>(
            SyncFolderMirror::Dependencies{context, model(), defaults, SystemClock::shared(), Scheduler::main(), SyncFolderLayout::newDeviceName()}));
        QObject::connect(mirror.get(), &StoreMirror::eventChanged, mirror.get(), [this](const QVariantMap& info) {
            const auto event = info.value(CloudEvent::userInfoKey).value<CloudEvent>();
            if (event.type == CloudEvent::exportType && event.endDate)
                exported = true;
        }, Qt::DirectConnection);
        // Emitted on the main thread once the view context holds what was imported.
        QObject::connect(mirror.get(), &StoreMirror::remoteChange, mirror.get(), [this] { merged = true; }, Qt::DirectConnection);
    }

    std::unique_ptr<SyncMirrorThread> mirror;
    std::atomic<bool> exported{false};
    std::atomic<bool> merged{false};
};

// Runs the main event loop until `done`, and returns the longest time between two turns of it.
double runMainLoopUntil(const std::function<bool()>& done)
{
    QElapsedTimer clock;
    clock.start();
    qint64 last = clock.nsecsElapsed();
    qint64 longest = 0;
    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    ticker.setInterval(1);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        longest = std::max(longest, now - last);
        last = now;
    });
    ticker.start();
    while (!done() && clock.elapsed() < 600'000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        const qint64 now = clock.nsecsElapsed();
        longest = std::max(longest, now - last);
        last = now;
    }
    return static_cast<double>(longest) / 1e6;
}

void BM_ExportTheLibraryOffTheMainThread(benchmark::State& state)
{
    const FreshRoot fresh(QStringLiteral("export"));
    int n = 0;
    double stall = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto device = std::make_unique<Device>(QStringLiteral("export%1").arg(++n), fill);
        state.ResumeTiming();
        device->mirror->start();
        stall = std::max(stall, runMainLoopUntil([&] { return device->exported.load(); }));
        state.PauseTiming();
        device.reset();
        QDir(syncFolder()).removeRecursively();
        state.ResumeTiming();
    }
    state.counters["main_longest_stall_ms"] = stall;
}
BENCHMARK(BM_ExportTheLibraryOffTheMainThread)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void BM_ImportTheLibraryOffTheMainThread(benchmark::State& state)
{
    const FreshRoot fresh(QStringLiteral("import"));
    {
        Device writer(QStringLiteral("writer"), fill);
        writer.mirror->start();
        runMainLoopUntil([&] { return writer.exported.load(); });
    }
    int n = 0;
    double stall = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto reader = std::make_unique<Device>(QStringLiteral("reader%1").arg(++n));
        state.ResumeTiming();
        reader->mirror->start();
        stall = std::max(stall, runMainLoopUntil([&] { return reader->merged.load(); }));
        state.PauseTiming();
        if (reader->context.count(SnippetEntity::fetchRequest()) != librarySnippetCount)
            state.SkipWithError("not everything arrived");
        reader.reset();
        state.ResumeTiming();
    }
    state.counters["main_longest_stall_ms"] = stall;
}
BENCHMARK(BM_ImportTheLibraryOffTheMainThread)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    return runSyncBench(argc, argv);
}
