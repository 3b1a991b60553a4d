// A heavy user's library, backed up and restored: 10,000 snippets in 50 categories, a tenth of
// them rich text and a tenth in the trash. Measures writing the backup file, and restoring that
// file into an empty library (reading and checking it, adding every snippet, one save).
#include "BenchMain.h"

#include "BenchLibrary.h"

#include "Foundation/Clock.h"
#include "Foundation/Scheduler.h"
#include "Foundation/UserDefaults.h"
#include "Platform/fake/FakeProcessLauncher.h"
#include "RichText/RtfWriter.h"
#include "Store/BackupService.h"
#include "Store/KeyValueStore.h"
#include "Store/LiveSettings.h"
#include "Store/PersistenceController.h"
#include "Store/SettingsSyncService.h"
#include "Store/ViewContext.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

using namespace quillmark;
using namespace quillmark::bench;

namespace {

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

struct Workspace {
    QTemporaryDir dir;
    const Clock& clock = SystemClock::shared();
    PlainLiveSettings live;
    FakeProcessLauncher launcher;
    std::unique_ptr<UserDefaults> defaults;
    std::unique_ptr<LocalKeyValueStore> cloud;
    std::unique_ptr<SettingsSyncService> mirror;
    QString libraryPath;
    QString backupPath;
    int serial = 0;

    QString path(const QString& name) const { return dir.path() + QLatin1Char('/') + name; }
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

BackupService makeService(PersistenceController& controller)
{
    Workspace& w = workspace();
    return BackupService({controller, w.live, *w.mirror, w.clock, {QStringLiteral("Tink")}, QStringLiteral("1.0")});
}

void createLibrary(PersistenceController& controller)
{
    ViewContext& context = controller.viewContext();
    std::vector<CategoryEntity*> categories;
    for (int i = 0; i < libraryCategoryCount; ++i)
        categories.push_back(controller.makeCategory(QStringLiteral("Category %1").arg(i), QStringLiteral("#4A90D9")));
    AttributedText rich(QStringLiteral("Kind regards,\nA. Person"));
    rich.setFont({14, 9}, FontAttributes{QStringLiteral("Helvetica"), 13.0, true, false});
    rich.setForeground({0, 4}, RgbColor{200, 30, 30});
    insertLibrarySnippets(context, categories, {.shuffledDates = true, .tenthTrashed = true}, RtfWriter::write(rich));
    controller.save();
    if (controller.syncError())
        qFatal("cannot save the benchmark library");
}

void BM_ExportBackup(benchmark::State& state)
{
    Workspace& w = workspace();
    auto controller = openLibrary(w.libraryPath);
    BackupService service = makeService(*controller);
    for (auto _ : state) {
        const BackupResult<QString> result = service.createBackup(w.dir.path());
        if (!result.isSuccess()) {
            state.SkipWithError("export failed");
            break;
        }
        w.backupPath = result.value();
    }
}
BENCHMARK(BM_ExportBackup)->Unit(benchmark::kMillisecond);

void BM_RestoreIntoAnEmptyLibrary(benchmark::State& state)
{
    Workspace& w = workspace();
    for (auto _ : state) {
        state.PauseTiming();
        auto controller = openLibrary(w.path(QStringLiteral("restored-%1.sqlite").arg(++w.serial)));
        BackupService service = makeService(*controller);
        state.ResumeTiming();

        const BackupResult<RestoreResult> result = service.restore(w.backupPath);

        state.PauseTiming();
        if (!result.isSuccess() || result.value().snippetsAdded != librarySnippetCount)
            state.SkipWithError("restore failed");
        const QString path = controller->viewContext().storePath();
        controller.reset();
        for (const QString& file : QDir(w.dir.path()).entryList({QFileInfo(path).fileName() + QStringLiteral("*")}))
            QFile::remove(w.path(file));
        state.ResumeTiming();
    }
}
BENCHMARK(BM_RestoreIntoAnEmptyLibrary)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    Workspace& w = workspace();
    qputenv("XDG_CONFIG_HOME", w.path(QStringLiteral("config")).toLocal8Bit());
    w.defaults = std::make_unique<UserDefaults>(w.path(QStringLiteral("preferences.json")));
    w.cloud = std::make_unique<LocalKeyValueStore>(w.path(QStringLiteral("kvstore.json")));
    w.mirror = std::make_unique<SettingsSyncService>(*w.cloud, *w.defaults);
    w.libraryPath = w.path(QStringLiteral("Quillmark.sqlite"));
    {
        auto controller = openLibrary(w.libraryPath);
        createLibrary(*controller);
        w.backupPath = makeService(*controller).createBackup(w.dir.path()).value();
    }
    return quillmark::bench::runBenchmarks(argc, argv);
}
