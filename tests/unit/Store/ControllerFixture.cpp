#include "ControllerFixture.h"

#include "StoreTestSupport.h"
#include "support/TestEnvironment.h"

namespace quillmark::test {

ControllerFixture::ControllerFixture(QString path)
    : storePath(path.isEmpty() ? storeFilePath() : std::move(path)),
      defaults(std::make_unique<UserDefaults>(testHome() + QStringLiteral("/config/Quillmark/preferences.json")))
{
    reopen();
}

ControllerFixture::~ControllerFixture()
{
    controller.reset();
}

PersistenceController& ControllerFixture::reopen()
{
    controller.reset();
    controller = std::make_unique<PersistenceController>(PersistenceController::Dependencies{
        .storePath = storePath,
        .clock = clock,
        .defaults = *defaults,
        .scheduler = scheduler,
        .launcher = launcher,
        .applicationPath = QStringLiteral("/opt/Quillmark/bin/quillmark"),
        .terminate = [this] { ++terminations; },
        .writeLogLine =
            [this](const QString& line) {
                std::lock_guard lock(logMutex);
                logLines << line;
            },
        .makeMirror = makeMirror,
    });
    return *controller;
}

SnippetEntity* ControllerFixture::addSnippet(const QString& abbreviation, std::optional<QDateTime> createdAt, CategoryEntity* category)
{
    SnippetEntity* snippet = context().insertSnippet();
    snippet->setId(QUuid::createUuid());
    snippet->setAbbreviation(abbreviation);
    snippet->setCreatedAt(createdAt ? createdAt : clock.now());
    snippet->setUpdatedAt(clock.now());
    snippet->setCategory(category);
    return snippet;
}

} // namespace quillmark::test
