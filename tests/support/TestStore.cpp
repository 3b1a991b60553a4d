#include "support/TestStore.h"

#include "support/TestEnvironment.h"

#include <QDir>
#include <QFileInfo>

namespace quillmark::test {

TestStore::TestStore(const QString& path, const QDateTime& start)
    : storePath(path),
      clock(start),
      defaults(std::make_unique<UserDefaults>(QFileInfo(path).absolutePath() + QStringLiteral("/preferences.json"))),
      preferences(std::make_unique<Preferences>(*defaults, preferenceMirror))
{
    QDir().mkpath(QFileInfo(storePath).absolutePath());
    persistence = std::make_unique<PersistenceController>(PersistenceController::Dependencies{
        .storePath = storePath,
        .clock = clock,
        .defaults = *defaults,
        .scheduler = scheduler,
        .launcher = launcher,
        .applicationPath = QStringLiteral("/opt/Quillmark/bin/quillmark"),
        .terminate = [] {},
        .writeLogLine = [](const QString&) {},
    });
    seed = std::make_unique<StoreSeeder>(*persistence, clock);
}

TestStore::~TestStore()
{
    seed.reset();
    persistence.reset();
}

} // namespace quillmark::test
