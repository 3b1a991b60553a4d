#pragma once

// The services the settings pages present, built from fakes in the test's home: a sound service
// that records what it plays and what it pushes to the preference mirror, an engine whose
// keyboard-access probe the test answers and whose re-check runs on virtual time, a login item
// and an updater that record their calls, and the URLs the pages asked to open.

#include "AI/AIService.h"
#include "AI/HttpTransport.h"
#include "Expansion/SoundService.h"
#include "Expansion/TextExpansionService.h"
#include "Platform/CheckForUpdatesViewModel.h"
#include "Platform/fake/FakeLoginItem.h"
#include "Platform/fake/FakeProcessLauncher.h"
#include "Platform/fake/FakeSoftwareUpdater.h"
#include "Platform/fake/FakeSoundPlayer.h"
#include "Settings/SettingsEnvironment.h"
#include "Store/PersistenceController.h"
#include "support/EngineFakes.h"
#include "support/TestEnvironment.h"

#include <QList>
#include <QUrl>

#include <memory>

namespace quillmark::test {

struct SettingsTestServices : EngineFakes {
    // A preferences file of its own, so that several instances in one test never share stored values.
    SettingsTestServices() : EngineFakes(testHome() + QStringLiteral("/settings-preferences-%1.json").arg(nextInstance())) {}

    FakeSoundPlayer player;
    FakeProcessLauncher launcher;
    FakeLoginItem loginItem;
    FakeSoftwareUpdater updater;
    CheckForUpdatesViewModel updaterViewModel{updater};
    QList<QUrl> openedUrls;
    NetworkThreadTransport network;
    // Where the AI client's public providers live; a port where nothing listens unless the test
    // points them at a server of its own before build().
    AIEndpoints aiEndpoints{QStringLiteral("http://127.0.0.1:9/openai/v1"), QStringLiteral("http://127.0.0.1:9/anthropic/v1"),
                            QStringLiteral("http://127.0.0.1:9/grok/v1"), QStringLiteral("127.0.0.1")};
    std::unique_ptr<SoundService> sound;
    // Before the engine, which sends its AI macros through it.
    std::unique_ptr<AIService> ai;
    std::unique_ptr<TextExpansionService> engine;
    std::unique_ptr<PersistenceController> persistence;

    static int nextInstance()
    {
        static int count = 0;
        return ++count;
    }

    QString soundsFolder() const { return testHome() + QStringLiteral("/data/Quillmark/Sounds"); }

    // Builds the services over whatever the test has stored in `defaults` so far.
    void build()
    {
        sound = std::make_unique<SoundService>(SoundService::Dependencies{preferences, player, soundsFolder()});

        persistence = std::make_unique<PersistenceController>(PersistenceController::Dependencies{
            .storePath = testHome() + QStringLiteral("/settings-store-%1.sqlite").arg(nextInstance()),
            .clock = clock,
            .defaults = defaults,
            .scheduler = scheduler,
            .launcher = launcher,
            .terminate = [] {},
            .writeLogLine = [](const QString&) {},
        });
        ai = std::make_unique<AIService>(AIService::Dependencies{
            .preferences = preferences, .secrets = secrets, .network = network, .endpoints = aiEndpoints});
        engine = std::make_unique<TextExpansionService>(engineDependencies(*ai));
    }

    // A key in the fake secret store, as if saved in an earlier run.
    void storeKey(AIProvider provider, const QString& key)
    {
        secrets.plant(AIService::keychainService(), AIService::keychainAccount(provider), key.toUtf8());
    }
    std::optional<QByteArray> storedKey(AIProvider provider)
    {
        return secrets.read(AIService::keychainService(), AIService::keychainAccount(provider));
    }

    SettingsEnvironment environment()
    {
        if (!sound)
            build();
        const BackupError none(BackupError::Code::writeFailed, QStringLiteral("No backups in this test."));
        return {*sound,
                *engine,
                *ai,
                [this](const QUrl& url) { openedUrls << url; },
                *persistence,
                defaults,
                scheduler,
                clock,
                [none](const QString&) -> BackupResult<QString> { return none; },
                [none](const QString&) -> BackupResult<RestoreResult> { return none; },
                loginItem,
                updaterViewModel};
    }

    // "System:Tink" / "Custom:/path" for everything played since the last call.
    QStringList takePlayed()
    {
        QStringList labels = player.playedLabels();
        player.played.clear();
        return labels;
    }
};

} // namespace quillmark::test
