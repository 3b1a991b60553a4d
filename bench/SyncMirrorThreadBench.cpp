// The sync mirror on its own thread, as in the application, with a heavy user's library of
// 10,000 snippets: the first export of all of it and a fresh device's import of all of it. Beside
// the time each takes, the longest the main thread went without running its event loop while it
// ran ("main_longest_stall_ms"): what a user at the library window would feel.
#include "Foundation/Clock.h"
#include "Foundation/Scheduler.h"
#include "Foundation/UserDefaults.h"
#include "Store/CloudEvent.h"
#include "Store/DataModel.h"
#include "Store/PersistenceController.h"
#include "Store/StoreKeys.h"
#include "Store/SyncFolderLayout.h"
#include "Store/SyncFolderMirror.h"
#include "Store/SyncMirrorThread.h"
#include "Store/ViewContext.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <functional>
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

// One device: its store file, preferences, view context and its mirror on a thread of its own.
struct Device {
    explicit Device(const QString& name, const std::function<void(ViewContext&)>& before = {})
        : defaults(root() + QStringLiteral("/%1/preferences.json").arg(name))
    {
        defaults.setBool(StoreKeys::iCloudSyncEnabled.key, true);
        defaults.setString(StoreKeys::syncFolderPath.key, root() + QStringLiteral("/QuillmarkSync"));
        QDir().mkpath(root() + QLatin1Char('/') + name);
        if (!context.open(root() + QStringLiteral("/%1/Quillmark.sqlite").arg(name), model()))
            qFatal("cannot open the benchmark store");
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

    UserDefaults defaults;
    ViewContext context{SystemClock::shared()};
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
        QDir(root() + QStringLiteral("/QuillmarkSync")).removeRecursively();
        state.ResumeTiming();
    }
    state.counters["main_longest_stall_ms"] = stall;
}
BENCHMARK(BM_ExportTheLibraryOffTheMainThread)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void BM_ImportTheLibraryOffTheMainThread(benchmark::State& state)
{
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
        if (reader->context.count(SnippetEntity::fetchRequest()) != snippetCount)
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
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    qputenv("XDG_CONFIG_HOME", (dir.path() + QStringLiteral("/config")).toLocal8Bit());
    root() = dir.path();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
