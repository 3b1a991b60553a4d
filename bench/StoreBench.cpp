// The library as a heavy user has it: 10,000 snippets in 50 categories, a tenth of them in the
// trash. Measures opening the store, the sorted fetch of the live snippets the engine rebuilds its
// records from after every save, and saving one edit.
#include "BenchLibrary.h"

#include "Foundation/Clock.h"
#include "Foundation/Scheduler.h"
#include "Foundation/UserDefaults.h"
#include "Platform/fake/FakeProcessLauncher.h"
#include "Store/DataModel.h"
#include "Store/PersistenceController.h"
#include "Store/ViewContext.h"

#include <benchmark/benchmark.h>

#include <memory>

using namespace quillmark;
using namespace quillmark::bench;

namespace {

QString& storePath()
{
    static QString path;
    return path;
}

// A controller over the benchmark's store, with preferences of its own beside it.
std::unique_ptr<PersistenceController> openController()
{
    static UserDefaults defaults(storePath() + QStringLiteral(".preferences.json"));
    static FakeProcessLauncher launcher;
    return std::make_unique<PersistenceController>(PersistenceController::Dependencies{
        .storePath = storePath(),
        .clock = SystemClock::shared(),
        .defaults = defaults,
        .scheduler = Scheduler::main(),
        .launcher = launcher,
    });
}

void createLibrary(const QString& path)
{
    ViewContext context{SystemClock::shared()};
    if (!context.open(path, model()))
        qFatal("cannot create the benchmark store");
    fillLibrary(context, {.shuffledDates = true, .tenthTrashed = true});
}

void BM_OpenStore(benchmark::State& state)
{
    for (auto _ : state) {
        ViewContext context{SystemClock::shared()};
        if (!context.open(storePath(), model()))
            state.SkipWithError("open failed");
        benchmark::DoNotOptimize(context.count(SnippetEntity::fetchRequest()));
    }
}
BENCHMARK(BM_OpenStore)->Unit(benchmark::kMillisecond);

void BM_FetchActiveSnippetsSorted(benchmark::State& state)
{
    const auto controller = openController();
    for (auto _ : state) {
        auto snippets = controller->fetchActiveSnippets();
        benchmark::DoNotOptimize(snippets.data());
    }
}
BENCHMARK(BM_FetchActiveSnippetsSorted)->Unit(benchmark::kMillisecond);

void BM_SaveOneEdit(benchmark::State& state)
{
    const auto controller = openController();
    SnippetEntity* snippet = controller->fetchActiveSnippets().front();
    int n = 0;
    for (auto _ : state) {
        snippet->setTitle(QStringLiteral("Edited %1").arg(++n));
        snippet->setUpdatedAt(QDateTime::currentDateTimeUtc());
        controller->save();
    }
    if (controller->syncError())
        state.SkipWithError("save failed");
}
BENCHMARK(BM_SaveOneEdit)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return runInTemporaryFolder(argc, argv, [](const QString& folder) {
        storePath() = folder + QStringLiteral("/Quillmark.sqlite");
        createLibrary(storePath());
    });
}
