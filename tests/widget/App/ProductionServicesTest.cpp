// The composition root over fake back ends: every stored setting changed in the very turn in which
// the user quits is on disk when the event loop has ended, and the next launch reads it; quitting
// takes the tap, the network thread and the store down.

#include "AI/AIService.h"
#include "App/ProductionServices.h"
#include "Expansion/SoundService.h"
#include "Expansion/TextExpansionService.h"
#include "Foundation/UserDefaults.h"
#include "Store/KeyValueStore.h"
#include "Store/PersistenceController.h"
#include "Store/BackupService.h"
#include "Store/SettingsSyncService.h"
#include "Store/SnippetEntity.h"
#include "Store/ViewContext.h"
#include "support/FakePlatform.h"
#include "support/TestEnvironment.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSemaphore>
#include <QThreadPool>
#include <QTimer>
#include <QUrl>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>

using namespace quillmark;
using namespace quillmark::test;

namespace {

// Runs `work` in an event-loop turn that ends with the user's Quit, as the tray's "Quit
// Quillmark" does: nothing else of the loop runs after it.
void quitRightAfter(const std::function<void()>& work)
{
    QTimer::singleShot(0, [work] {
        work();
        QCoreApplication::quit();
    });
    QCoreApplication::exec();
}

struct SettingCase {
    const char* key;
    std::function<void(ProductionServices&)> change;
    std::function<bool(ProductionServices&)> changed;
    // The value the preference mirror holds after the relaunch; invalid when it is not mirrored.
    QVariant mirrored;
};

} // namespace

TEST(ProductionServices, EverySettingChangedJustBeforeQuitIsReadAfterTheRelaunch)
{
    const QString customSound = testHome() + QStringLiteral("/bell.wav");
    const std::vector<SettingCase> cases{
        {"bl_expansionEnabled", [](ProductionServices& s) { s.expansion().setEnabled(false); },
         [](ProductionServices& s) { return !s.expansion().isEnabled(); }, QVariant(false)},
        {"bl_soundEnabled", [](ProductionServices& s) { s.sound().setSoundEnabled(false); },
         [](ProductionServices& s) { return !s.sound().soundEnabled(); }, QVariant(false)},
        {"bl_soundVolume", [](ProductionServices& s) { s.sound().setVolume(0.25f); },
         [](ProductionServices& s) { return s.sound().volume() == 0.25f; }, QVariant(0.25)},
        {"bl_selectedSound", [](ProductionServices& s) { s.sound().setSelectedSoundName(QStringLiteral("Glass")); },
         [](ProductionServices& s) { return s.sound().selectedSoundName() == QStringLiteral("Glass"); },
         QVariant(QStringLiteral("Glass"))},
        {"bl_customSoundPath",
         [&](ProductionServices& s) { s.sound().setCustomSoundURL(QUrl::fromLocalFile(customSound)); },
         [&](ProductionServices& s) { return s.sound().customSoundURL() == QUrl::fromLocalFile(customSound); }, {}},
        {"bl_iCloudSyncEnabled", [](ProductionServices& s) { s.persistence().enableICloudSyncAndRelaunch(); },
         [](ProductionServices& s) { return s.persistence().isSyncEnabled(); }, {}},
        {"ai_provider", [](ProductionServices& s) { s.ai().setProvider(AIProvider::anthropic); },
         [](ProductionServices& s) { return s.ai().provider() == AIProvider::anthropic; }, {}},
        {"ai_model", [](ProductionServices& s) { s.ai().setModel(QStringLiteral("model-x")); },
         [](ProductionServices& s) { return s.ai().model() == QStringLiteral("model-x"); }, {}},
        {"ai_base_url", [](ProductionServices& s) { s.ai().setCustomBaseURL(QStringLiteral("https://llm.example/v1")); },
         [](ProductionServices& s) { return s.ai().customBaseURL() == QStringLiteral("https://llm.example/v1"); }, {}},
        {"ai_anthropic_enterprise_url",
         [](ProductionServices& s) { s.ai().setAnthropicEnterpriseBaseURL(QStringLiteral("https://gw.example")); },
         [](ProductionServices& s) { return s.ai().anthropicEnterpriseBaseURL() == QStringLiteral("https://gw.example"); }, {}},
        {"ai_anthropic_enterprise_auth",
         [](ProductionServices& s) { s.ai().setAnthropicEnterpriseAuthType(AnthropicEnterpriseAuthType::custom); },
         [](ProductionServices& s) { return s.ai().anthropicEnterpriseAuthType() == AnthropicEnterpriseAuthType::custom; }, {}},
        {"ai_anthropic_enterprise_header",
         [](ProductionServices& s) { s.ai().setAnthropicEnterpriseCustomHeader(QStringLiteral("X-Gateway-Key")); },
         [](ProductionServices& s) { return s.ai().anthropicEnterpriseCustomHeader() == QStringLiteral("X-Gateway-Key"); }, {}},
        {"ai_anthropic_enterprise_endpoint",
         [](ProductionServices& s) { s.ai().setAnthropicEnterpriseEndpointStyle(AnthropicEnterpriseEndpointStyle::bedrockInvoke); },
         [](ProductionServices& s) {
             return s.ai().anthropicEnterpriseEndpointStyle() == AnthropicEnterpriseEndpointStyle::bedrockInvoke;
         },
         {}},
        {"ai_anthropic_enterprise_custom_endpoint",
         [](ProductionServices& s) { s.ai().setAnthropicEnterpriseCustomEndpoint(QStringLiteral("/invoke")); },
         [](ProductionServices& s) { return s.ai().anthropicEnterpriseCustomEndpoint() == QStringLiteral("/invoke"); }, {}},
        {"ai_system_prompt", [](ProductionServices& s) { s.ai().setGlobalSystemPrompt(QStringLiteral("Be brief.")); },
         [](ProductionServices& s) { return s.ai().globalSystemPrompt() == QStringLiteral("Be brief."); }, {}},
        {"ai_temperature", [](ProductionServices& s) { s.ai().setTemperature(0.3); },
         [](ProductionServices& s) { return s.ai().temperature() == 0.3; }, {}},
        {"ai_max_tokens", [](ProductionServices& s) { s.ai().setMaxTokens(77); },
         [](ProductionServices& s) { return s.ai().maxTokens() == 77; }, {}},
        {"ai_enabled", [](ProductionServices& s) { s.ai().setIsEnabled(true); },
         [](ProductionServices& s) { return s.ai().isEnabled(); }, {}},
        {"ai_ollama_port", [](ProductionServices& s) { s.ai().setOllamaPort(1234); },
         [](ProductionServices& s) { return s.ai().ollamaPort() == 1234; }, {}},
    };

    for (const SettingCase& c : cases) {
        FakePlatform platform;
        auto quitting = std::make_unique<ProductionServices>(platform.services());
        ASSERT_FALSE(c.changed(*quitting)) << c.key << ": the case must change something";
        quitRightAfter([&] { c.change(*quitting); });

        // The relaunch reads only the files the first run left behind.
        FakePlatform relaunchPlatform;
        ProductionServices relaunched(relaunchPlatform.services());
        EXPECT_TRUE(c.changed(relaunched)) << c.key;
        EXPECT_TRUE(UserDefaults(UserDefaults::standardFilePath()).contains(QString::fromLatin1(c.key))) << c.key;
        EXPECT_EQ(relaunched.settingsSync().kvStore().value(QString::fromLatin1(c.key)), c.mirrored) << c.key;
        quitting.reset();
    }
}

TEST(ProductionServices, QuitStopsTheTapAndTheNetworkAndClosesTheStore)
{
    FakePlatform platform;
    QStringList tapEvents;
    platform.tap.onEvent = [&](const QString& event) { tapEvents << event; };
    ProductionServices services(platform.services());
    services.expansion().start();
    ASSERT_TRUE(services.expansion().hasEventTap());
    ASSERT_TRUE(services.persistence().viewContext().isStoreLoaded());

    quitRightAfter([] {});

    EXPECT_FALSE(services.expansion().hasEventTap());
    EXPECT_TRUE(tapEvents.contains(QStringLiteral("tap stopped")));
    EXPECT_FALSE(services.persistence().viewContext().isStoreLoaded());
    // The local provider needs no key, so the request reaches the transport, which refuses it now.
    services.ai().setProvider(AIProvider::ollama);
    const auto result = services.ai().generate(QStringLiteral("hi"));
    ASSERT_TRUE(waitUntil([&] { return result.isFinished(); }, 5000));
    EXPECT_FALSE(result.result().ok());

    // A second launch can open the store the first one let go of.
    FakePlatform relaunchPlatform;
    ProductionServices relaunched(relaunchPlatform.services());
    EXPECT_TRUE(relaunched.persistence().viewContext().isStoreLoaded());
}

TEST(ProductionServices, SharedInstancesAreTheRootsOwn)
{
    FakePlatform platform;
    auto first = std::make_unique<ProductionServices>(platform.services());
    EXPECT_EQ(&TextExpansionService::shared(), &first->expansion());
    EXPECT_EQ(&SoundService::shared(), &first->sound());
    EXPECT_EQ(&PersistenceController::shared(), &first->persistence());
    EXPECT_EQ(&AIService::shared(), &first->ai());
    EXPECT_EQ(&SettingsSyncService::shared(), &first->settingsSync());
    EXPECT_EQ(&UserDefaults::standard(), &first->defaults());

    // A root that goes while a newer one lives leaves the newer one's instances in place.
    FakePlatform secondPlatform;
    quitRightAfter([] {});
    auto second = std::make_unique<ProductionServices>(secondPlatform.services());
    first.reset();
    EXPECT_EQ(&TextExpansionService::shared(), &second->expansion());
}

// Quitting while a backup or a restore runs on its worker: the work hands its store reads and
// changes to the main thread, whose event loop has ended. Quit finishes it before the store
// closes, so the backup is whole and the restore is in the library after the relaunch.
TEST(ProductionServices, QuitFinishesABackupOrRestoreThatIsRunning)
{
    const QString folder = testHome() + QStringLiteral("/Backups");
    QDir().mkpath(folder);
    const QString backupFile = testHome() + QStringLiteral("/old.json");
    {
        QFile file(backupFile);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(R"({"appVersion": "1.0", "exportedAt": "2026-01-01T00:00:00Z",
            "settings": {"expansionEnabled": true, "selectedSound": "Glass", "soundEnabled": true, "soundVolume": 0.25},
            "snippets": [
              {"id": "0A1B2C3D-0000-4000-8000-00000000000A", "abbreviation": ";a", "expandedText": "A", "isCodeSnippet": false, "isRichText": false},
              {"id": "0A1B2C3D-0000-4000-8000-00000000000B", "abbreviation": ";b", "expandedText": "B", "isCodeSnippet": false, "isRichText": false}]})");
    }

    struct Case {
        const char* name;
        std::function<bool(ProductionServices&)> work;
        std::function<void(ProductionServices&)> check;
    };
    const std::vector<Case> cases{
        {"backup",
         [&](ProductionServices& s) {
             const BackupResult<QString> result = s.backup().createBackup(folder);
             return result.isSuccess();
         },
         [&](ProductionServices&) {
             const QStringList files = QDir(folder).entryList({QStringLiteral("*.json")});
             ASSERT_EQ(files.size(), 1);
             QFile written(QDir(folder).filePath(files.first()));
             ASSERT_TRUE(written.open(QIODevice::ReadOnly));
             EXPECT_EQ(QJsonDocument::fromJson(written.readAll()).object().value(QStringLiteral("snippets")).toArray().size(), 1);
         }},
        {"restore",
         [&](ProductionServices& s) {
             const BackupResult<RestoreResult> result = s.backup().restore(backupFile);
             return result.isSuccess() && result.value().snippetsAdded == 2;
         },
         [&](ProductionServices& relaunched) {
             EXPECT_EQ(relaunched.persistence().fetchActiveSnippets().size(), 3u);
             EXPECT_EQ(relaunched.sound().volume(), 0.25f) << "the restored settings were applied before they were written";
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QDir(folder).removeRecursively();
        QDir().mkpath(folder);
        QFile::remove(PersistenceController::defaultStorePath());
        QFile::remove(UserDefaults::standardFilePath());

        // The work starts only once the application is quitting: this connection is made before
        // the root's own, so it runs first.
        QSemaphore quitting;
        QMetaObject::Connection started =
            QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, [&] { quitting.release(); });
        std::atomic<bool> succeeded = false;
        {
            FakePlatform platform;
            ProductionServices services(platform.services());
            SnippetEntity* existing = services.persistence().viewContext().insertSnippet();
            existing->setId(QUuid::createUuid());
            existing->setAbbreviation(QStringLiteral(";x"));
            existing->setCreatedAt(QDateTime::currentDateTimeUtc());
            services.persistence().save();

            quitRightAfter([&] {
                QThreadPool::globalInstance()->start([&] {
                    quitting.acquire();
                    succeeded = c.work(services);
                });
            });
            QObject::disconnect(started);
            EXPECT_TRUE(QThreadPool::globalInstance()->waitForDone(0)) << "quit returned before the work had finished";
            EXPECT_TRUE(succeeded);
            EXPECT_FALSE(services.persistence().viewContext().isStoreLoaded());
        }
        FakePlatform relaunchPlatform;
        ProductionServices relaunched(relaunchPlatform.services());
        c.check(relaunched);
    }
}
