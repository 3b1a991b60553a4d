// Libraries of 1,000, 10,000 and 100,000 snippets (bodies of 50 to 2,000 characters, 50
// categories, a tenth rich text and a tenth in the trash), backed up and restored as the settings
// page does it: on a worker thread that hands the store work to the main thread. Each case reports
// its time and the process's memory: resident before it, at its highest during it and after it
// (MiB). The memory figures are the process's own, so a case is best run alone:
//   bench_BackupBench --benchmark_filter='Restore.*/100000'
// BM_ReadBackupFile times the restore's reading of the file by itself.
// BM_OpenLibrary gives the figure to compare an export's or a restore's "after" with: the same
// library opened by a fresh process.
#include "BenchMain.h"

#include "Foundation/Clock.h"
#include "Foundation/Scheduler.h"
#include "Foundation/UserDefaults.h"
#include "Platform/fake/FakeProcessLauncher.h"
#include "RichText/RtfWriter.h"
#include "Store/BackupFileCodec.h"
#include "Store/BackupService.h"
#include "Store/KeyValueStore.h"
#include "Store/LiveSettings.h"
#include "Store/PersistenceController.h"
#include "Store/SettingsSyncService.h"
#include "Store/ViewContext.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>

#include <benchmark/benchmark.h>

#include <cstring>
#include <fstream>
#include <memory>
#include <optional>
#include <string>

#include <sys/wait.h>
#include <unistd.h>

using namespace quillmark;

namespace {

constexpr int kSizes[] = {1'000, 10'000, 100'000};
constexpr int kCategories = 50;

class PlainLiveSettings final : public LiveSettings {
public:
    bool expansionEnabled() const override { return true; }
    void setExpansionEnabled(bool) override {}
    bool soundEnabled() const override { return true; }
    void setSoundEnabled(bool) override {}
    float soundVolume() const override { return 0.8f; }
    void setSoundVolume(float) override {}
    QString selectedSoundName() const override { return QStringLiteral("Tink"); }
    void setSelectedSoundName(const QString&) override {}
};

double mebibytes(qint64 bytes)
{
    return double(bytes) / (1024.0 * 1024.0);
}

qint64 statusKilobytes(const char* field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(field, 0) == 0)
            return std::stoll(line.substr(std::strlen(field)));
    return 0;
}

qint64 residentBytes()
{
    return statusKilobytes("VmRSS:") * 1024;
}

// The highest resident size since the last reset; the kernel forgets the earlier peak.
void resetPeak()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}

qint64 peakBytes()
{
    return statusKilobytes("VmHWM:") * 1024;
}

struct Workspace {
    QTemporaryDir dir;
    const Clock& clock = SystemClock::shared();
    PlainLiveSettings live;
    FakeProcessLauncher launcher;
    std::unique_ptr<UserDefaults> defaults;
    std::unique_ptr<LocalKeyValueStore> cloud;
    std::unique_ptr<SettingsSyncService> mirror;
    int serial = 0;

    QString path(const QString& name) const { return dir.path() + QLatin1Char('/') + name; }
    QString libraryPath(int snippets) const { return path(QStringLiteral("library-%1.sqlite").arg(snippets)); }
    QString backupFolder(int snippets) const { return path(QStringLiteral("backups-%1").arg(snippets)); }
    QString backupPath(int snippets) const
    {
        const QStringList files = QDir(backupFolder(snippets)).entryList({QStringLiteral("*.json")});
        return files.isEmpty() ? QString() : backupFolder(snippets) + QLatin1Char('/') + files.first();
    }
};

Workspace& workspace()
{
    static Workspace w;
    return w;
}

std::unique_ptr<PersistenceController> openLibrary(const QString& path)
{
    Workspace& w = workspace();
    return std::make_unique<PersistenceController>(PersistenceController::Dependencies{
        .storePath = path,
        .clock = w.clock,
        .defaults = *w.defaults,
        .scheduler = Scheduler::main(),
        .launcher = w.launcher,
    });
}

std::unique_ptr<BackupService> makeService(PersistenceController& controller)
{
    Workspace& w = workspace();
    return std::make_unique<BackupService>(
        BackupService::Dependencies{controller, w.live, *w.mirror, w.clock, {QStringLiteral("Tink")}, QStringLiteral("1.0")});
}

// Bodies of 50 to 2,000 characters, the same in every run.
void createLibrary(PersistenceController& controller, int snippets)
{
    ViewContext& context = controller.viewContext();
    std::vector<CategoryEntity*> categories;
    for (int i = 0; i < kCategories; ++i)
        categories.push_back(controller.makeCategory(QStringLiteral("Category %1").arg(i), QStringLiteral("#4A90D9")));
    AttributedText rich(QStringLiteral("Kind regards,\nA. Person"));
    rich.setFont({14, 9}, FontAttributes{QStringLiteral("Helvetica"), 13.0, true, false});
    rich.setForeground({0, 4}, RgbColor{200, 30, 30});
    const QByteArray rtf = RtfWriter::write(rich);
    const QString words = QStringLiteral("Thank you for your message. We will get back to you within two working days. ").repeated(30);
    const QDateTime start(QDate(2024, 1, 1), QTime(0, 0), Qt::UTC);
    quint32 seed = 12345;
    for (int i = 0; i < snippets; ++i) {
        seed = seed * 1664525u + 1013904223u;
        SnippetEntity* s = context.insertSnippet();
        s->setId(QUuid::createUuid());
        s->setAbbreviation(QStringLiteral(";s%1").arg(i));
        s->setTitle(QStringLiteral("Snippet %1").arg(i));
        s->setExpandedText(QString::number(i) + QLatin1Char(' ') + words.left(50 + int(seed % 1951)));
        if (i % 10 == 5) {
            s->setIsRichText(true);
            s->setExpandedTextRTF(rtf);
        }
        s->setCreatedAt(start.addSecs(((i * 7919) % snippets) * 60));
        s->setUpdatedAt(start);
        s->setCategory(categories[size_t(i % kCategories)]);
        if (i % 10 == 0)
            s->setTrashedAt(start.addDays(400));
    }
    controller.save();
    if (controller.syncError())
        qFatal("cannot save the benchmark library");
}

// Runs `work` on a thread of its own while this one serves the store, as the settings page runs
// a backup or a restore.
template <class Work>
void onWorker(Work work)
{
    QThread* worker = QThread::create(work);
    QEventLoop loop;
    QObject::connect(worker, &QThread::finished, &loop, &QEventLoop::quit);
    worker->start();
    loop.exec();
    worker->wait();
    delete worker;
    QCoreApplication::processEvents();
}

struct Memory {
    qint64 before = 0;
    qint64 peak = 0;
    qint64 after = 0;

    void report(benchmark::State& state) const
    {
        state.counters["before_MiB"] = mebibytes(before);
        state.counters["peak_MiB"] = mebibytes(peak);
        state.counters["after_MiB"] = mebibytes(after);
    }
};

void BM_ExportBackup(benchmark::State& state)
{
    Workspace& w = workspace();
    const int snippets = int(state.range(0));
    auto controller = openLibrary(w.libraryPath(snippets));
    auto service = makeService(*controller);
    const QString folder = w.path(QStringLiteral("exports"));
    QDir().mkpath(folder);
    Memory memory;
    memory.before = residentBytes();
    for (auto _ : state) {
        resetPeak();
        bool ok = false;
        onWorker([&] { ok = service->createBackup(folder).isSuccess(); });
        memory.peak = std::max(memory.peak, peakBytes());
        if (!ok) {
            state.SkipWithError("export failed");
            break;
        }
    }
    memory.after = residentBytes();
    memory.report(state);
}
BENCHMARK(BM_ExportBackup)->Arg(1'000)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_RestoreIntoAnEmptyLibrary(benchmark::State& state)
{
    Workspace& w = workspace();
    const int snippets = int(state.range(0));
    const QString backup = w.backupPath(snippets);
    Memory memory;
    // The restored library is kept until the next restore, as the program keeps it.
    std::unique_ptr<PersistenceController> controller;
    std::unique_ptr<BackupService> service;
    for (auto _ : state) {
        state.PauseTiming();
        service.reset();
        controller.reset();
        controller = openLibrary(w.path(QStringLiteral("restored-%1.sqlite").arg(++w.serial)));
        service = makeService(*controller);
        if (memory.before == 0)
            memory.before = residentBytes();
        resetPeak();
        state.ResumeTiming();

        std::optional<BackupResult<RestoreResult>> result;
        onWorker([&] { result = service->restore(backup); });

        state.PauseTiming();
        memory.peak = std::max(memory.peak, peakBytes());
        if (!result || !result->isSuccess() || result->value().snippetsAdded != snippets) {
            state.SkipWithError(result && !result->isSuccess() ? qPrintable(result->error().localizedDescription())
                                                               : "restore added too few");
            break;
        }
        state.ResumeTiming();
    }
    memory.after = residentBytes();
    memory.report(state);
    state.counters["file_MiB"] = mebibytes(QFileInfo(backup).size());
}
BENCHMARK(BM_RestoreIntoAnEmptyLibrary)->Arg(1'000)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond)->UseRealTime();

// The restore's reading of the file alone, without the store's work: what the reader costs.
void BM_ReadBackupFile(benchmark::State& state)
{
    Workspace& w = workspace();
    const int snippets = int(state.range(0));
    const QString backup = w.backupPath(snippets);
    Memory memory;
    memory.before = residentBytes();
    for (auto _ : state) {
        state.PauseTiming();
        resetPeak();
        QFile in(backup);
        if (!in.open(QIODevice::ReadOnly)) {
            state.SkipWithError("cannot open the backup");
            break;
        }
        state.ResumeTiming();
        const BackupResult<BackupFile> decoded = BackupFileCodec::decode(in);
        state.PauseTiming();
        memory.peak = std::max(memory.peak, peakBytes());
        if (!decoded.isSuccess() || qsizetype(decoded.value().snippets.size()) != snippets) {
            state.SkipWithError("the backup did not read");
            break;
        }
        state.ResumeTiming();
    }
    memory.after = residentBytes();
    memory.report(state);
    state.SetBytesProcessed(state.iterations() * QFileInfo(backup).size());
}
BENCHMARK(BM_ReadBackupFile)->Arg(1'000)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond)->UseRealTime();

// A library opened as a fresh start opens it: what an export or a restore should come back near.
void BM_OpenLibrary(benchmark::State& state)
{
    Workspace& w = workspace();
    const int snippets = int(state.range(0));
    Memory memory;
    memory.before = residentBytes();
    std::unique_ptr<PersistenceController> controller;
    for (auto _ : state) {
        state.PauseTiming();
        controller.reset();
        resetPeak();
        state.ResumeTiming();
        controller = openLibrary(w.libraryPath(snippets));
        state.PauseTiming();
        memory.peak = std::max(memory.peak, peakBytes());
        state.ResumeTiming();
    }
    memory.after = residentBytes();
    memory.report(state);
}
BENCHMARK(BM_OpenLibrary)->Arg(1'000)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond)->UseRealTime();

void setUpServices()
{
    Workspace& w = workspace();
    qputenv("XDG_CONFIG_HOME", w.path(QStringLiteral("config")).toLocal8Bit());
    w.defaults = std::make_unique<UserDefaults>(w.path(QStringLiteral("preferences.json")));
    w.cloud = std::make_unique<LocalKeyValueStore>(w.path(QStringLiteral("kvstore.json")));
    w.mirror = std::make_unique<SettingsSyncService>(*w.cloud, *w.defaults);
}

} // namespace

int main(int argc, char** argv)
{
    // The libraries and their backups are made by a child process, so that what making them
    // leaves in this one's heap does not count in its figures.
    workspace();
    if (const pid_t child = fork(); child == 0) {
        QCoreApplication app(argc, argv);
        setUpServices();
        for (const int snippets : kSizes) {
            auto controller = openLibrary(workspace().libraryPath(snippets));
            createLibrary(*controller, snippets);
            QDir().mkpath(workspace().backupFolder(snippets));
            if (!makeService(*controller)->createBackup(workspace().backupFolder(snippets)).isSuccess())
                qFatal("cannot back up the benchmark library");
        }
        _exit(0);
    } else {
        int status = 0;
        if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
            qFatal("cannot make the benchmark libraries");
    }
    QCoreApplication app(argc, argv);
    setUpServices();
    return quillmark::bench::runBenchmarks(argc, argv);
}
