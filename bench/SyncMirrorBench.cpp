// A heavy user's library of 10,000 snippets in 50 categories, written by one device into the sync
// folder. Measures another device reading all of it from scratch — its setup, which reads the
// folder, merges every record into its store and view context and finds nothing to send back —
// and the first export of the whole library.
#include "Foundation/Clock.h"
#include "Foundation/Scheduler.h"
#include "Foundation/UserDefaults.h"
#include "Store/StoreKeys.h"
#include "Store/DataModel.h"
#include "Store/PersistenceController.h"
#include "Store/SyncFolderLayout.h"
#include "Store/SyncFolderMirror.h"
#include "Store/SyncFolderSetting.h"
#include "Store/ViewContext.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

using namespace quillmark;

namespace {

constexpr int snippetCount = 10'000;

const DataModel& model()
{
    static const DataModel m = *DataModel::load(DataModel::defaultResourcePath());
    return m;
}

QString& root()
{
    static QString path;
    return path;
}

void fill(ViewContext& context)
{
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
        s->setCreatedAt(start.addSecs(i * 60));
        s->setUpdatedAt(start);
        s->setCategory(categories[static_cast<size_t>(i % 50)]);
    }
    if (context.save())
        qFatal("cannot save the benchmark store");
}

// One device: a store file of its own, its preferences, its view context and its mirror.
struct Device {
    explicit Device(const QString& name)
        : defaults(root() + QStringLiteral("/%1/preferences.json").arg(name))
    {
        defaults.setBool(StoreKeys::iCloudSyncEnabled.key, true);
        defaults.setString(StoreKeys::syncFolderPath.key, root() + QStringLiteral("/QuillmarkSync"));
        QDir().mkpath(root() + QLatin1Char('/') + name);
        if (!context.open(root() + QStringLiteral("/%1/Quillmark.sqlite").arg(name), model()))
            qFatal("cannot open the benchmark store");
        mirror = std::make_unique<SyncFolderMirror>(
            SyncFolderMirror::Dependencies{context, model(), defaults, clock, scheduler, SyncFolderLayout::newDeviceName()});
    }

    SystemClock& clock = SystemClock::shared();
    VirtualScheduler scheduler;
    UserDefaults defaults;
    ViewContext context{SystemClock::shared()};
    std::unique_ptr<SyncFolderMirror> mirror;
};

void BM_FirstExportOfTheLibrary(benchmark::State& state)
{
    int n = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto device = std::make_unique<Device>(QStringLiteral("export%1").arg(++n));
        fill(device->context);
        state.ResumeTiming();
        device->mirror->start();
        state.PauseTiming();
        device.reset();
        QDir(root() + QStringLiteral("/QuillmarkSync")).removeRecursively();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_FirstExportOfTheLibrary)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ImportTheLibraryIntoAFreshDevice(benchmark::State& state)
{
    {
        Device writer(QStringLiteral("writer"));
        fill(writer.context);
        writer.mirror->start();
    }
    int n = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto reader = std::make_unique<Device>(QStringLiteral("reader%1").arg(++n));
        state.ResumeTiming();
        reader->mirror->start();
        state.PauseTiming();
        if (reader->context.count(SnippetEntity::fetchRequest()) != snippetCount)
            state.SkipWithError("not everything arrived");
        reader.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ImportTheLibraryIntoAFreshDevice)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    qputenv("XDG_CONFIG_HOME", (dir.path() + QStringLiteral("/config")).toLocal8Bit());
    root() = dir.path();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
