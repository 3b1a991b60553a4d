// The library as a heavy user has it: 10,000 snippets in 50 categories, a tenth of them in the
// trash. Measures opening the store, the sorted fetch of the live snippets the engine rebuilds its
// records from after every save, and saving one edit.
#include "Foundation/Clock.h"
#include "Foundation/Scheduler.h"
#include "Foundation/UserDefaults.h"
#include "Platform/fake/FakeProcessLauncher.h"
#include "Store/DataModel.h"
#include "Store/PersistenceController.h"
#include "Store/ViewContext.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

using namespace quillmark;

namespace {

constexpr int snippetCount = 10'000;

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

const DataModel& model()
{
    static const DataModel m = *DataModel::load(DataModel::defaultResourcePath());
    return m;
}

void createLibrary(const QString& path)
{
    ViewContext context{SystemClock::shared()};
    if (!context.open(path, model()))
        qFatal("cannot create the benchmark store");
    std::vector<CategoryEntity*> categories;
    for (int i = 0; i < 50; ++i) {
        CategoryEntity* c = context.insertCategory();
        c->setId(QUuid::createUuid());
        c->setName(QStringLiteral("Category %1").arg(i));
        c->setColorHex(QStringLiteral("#4A90D9"));
        c->setSortOrder(i + 1);
        categories.push_back(c);
    }
    const QDateTime start(QDate(2024, 1, 1), QTime(0, 0), Qt::UTC);
    const QString body = QStringLiteral("Kind regards,\nA. Person\nSomewhere Street 12, 12345 Town\n");
    for (int i = 0; i < snippetCount; ++i) {
        SnippetEntity* s = context.insertSnippet();
        s->setId(QUuid::createUuid());
        s->setAbbreviation(QStringLiteral(";s%1").arg(i));
        s->setTitle(QStringLiteral("Snippet %1").arg(i));
        s->setExpandedText(body + QString::number(i));
        // Creation dates out of order, so that the sort has work to do.
        s->setCreatedAt(start.addSecs((i * 7919) % snippetCount * 60));
        s->setUpdatedAt(start);
        s->setCategory(categories[static_cast<size_t>(i % 50)]);
        if (i % 10 == 0)
            s->setTrashedAt(start.addDays(400));
    }
    if (context.save())
        qFatal("cannot save the benchmark store");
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
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    qputenv("XDG_CONFIG_HOME", (dir.path() + QStringLiteral("/config")).toLocal8Bit());
    storePath() = dir.path() + QStringLiteral("/Quillmark.sqlite");
    createLibrary(storePath());
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
