#include "App/ProductionServices.h"

#include "AI/AIEndpoints.h"
#include "AI/AIService.h"
#include "AI/HttpTransport.h"
#include "App/AppKeys.h"
#include "App/EditorViews.h"
#include "App/FeedSoftwareUpdater.h"
#include "App/MoveToApplications.h"
#include "App/PersistentSnippetStore.h"
#include "App/ProductionLiveSettings.h"
#include "App/ShellIcons.h"
#include "App/SyncOnboardingView.h"
#include "App/TextExpansionEngine.h"
#include "App/UpdateAlerts.h"
#include "App/WelcomeOverlayWindowController.h"
#include "Expansion/MacroProcessor.h"
#include "Expansion/Panels/AIGeneratingPanel.h"
#include "Expansion/Panels/FillInPanel.h"
#include "Expansion/SoundService.h"
#include "Expansion/TextExpansionService.h"
#include "Foundation/ApplicationVersion.h"
#include "Foundation/Clock.h"
#include "Foundation/Logging.h"
#include "Foundation/NotificationCenter.h"
#include "Foundation/Preferences.h"
#include "Foundation/ProductWebsite.h"
#include "Foundation/Scheduler.h"
#include "Foundation/SharedInstance.h"
#include "Foundation/UserDefaults.h"
#include "Library/ContentView.h"
#include "Library/LibraryKeys.h"
#include "Platform/SoundPlayer.h"
#include "Platform/linux/AtspiFocusedElementFrame.h"
#include "Platform/linux/AtspiTextCaret.h"
#include "Platform/linux/ClipboardPasteboard.h"
#include "Platform/linux/DetachedProcessLauncher.h"
#include "Platform/linux/FreedMemory.h"
#include "Platform/linux/HomeApplicationsFolder.h"
#include "Platform/linux/LinuxSecretStore.h"
#include "Platform/linux/LinuxSoundPlayer.h"
#include "Platform/linux/PacedKeySender.h"
#include "Platform/linux/TimerFdScheduler.h"
#include "Platform/linux/X11CompositingProbe.h"
#include "Platform/linux/X11AccessibilityTrust.h"
#include "Platform/linux/X11KeyboardTap.h"
#include "Platform/linux/X11LeftoverKeyboards.h"
#include "Platform/linux/X11WindowActivation.h"
#include "Platform/linux/X11WindowPing.h"
#include "Platform/linux/XdgApplicationMenuEntry.h"
#include "Platform/linux/XdgAutostartLoginItem.h"
#include "Platform/linux/XTestKeyPoster.h"
#include "Settings/SettingsContentView.h"
#include "Store/BackupService.h"
#include "Store/KeyValueStore.h"
#include "Store/PersistenceController.h"
#include "Store/SettingsSyncService.h"
#include "Store/SyncDeviceIdentity.h"
#include "Store/SyncFolderKeyValueStore.h"
#include "Store/SyncFolderMirror.h"
#include "Store/SyncMirrorThread.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QSystemTrayIcon>
#include <QThreadPool>

#include <type_traits>

QUILLMARK_LOGGING_CATEGORY(lcRoot, "quillmark.app.services")

namespace quillmark {

namespace {

void openInBrowser(const QUrl& url)
{
    QDesktopServices::openUrl(url);
}

} // namespace

struct ProductionServices::LinuxBackEnds {
    LinuxBackEnds() { removeLeftoverKeyboards(); }

    // Every key of ours goes out through it: the expansion's presses and the held keys, posted again.
    PacedKeySender keySender;
    X11KeyboardTap tap{keySender};
    X11AccessibilityTrust accessibility;
    XTestKeyPoster keyPoster{keySender};
    ClipboardPasteboard pasteboard;
    ClipboardPasteboard primarySelection{ClipboardPasteboard::Selection::Primary};
    AtspiTextCaret caret;
    X11WindowActivation windows;
    X11WindowPing windowPing;
    AtspiFocusedElementFrame focusedElement;
    LinuxSoundPlayer soundPlayer;
    LinuxSecretStore secrets;
    DetachedProcessLauncher launcher;
    XdgAutostartLoginItem loginItem{XdgAutostartLoginItem::standardEntryPath(), QCoreApplication::applicationFilePath()};
    HomeApplicationsFolder applicationsFolder{HomeApplicationsFolder::standardPath()};
    XdgApplicationMenuEntry menuEntry{XdgApplicationMenuEntry::standardEntryPath(), XdgApplicationMenuEntry::standardIconPath(),
                                      ShellIcons::applicationIconFile()};
    // The expansion's steps are timed to the microsecond, not to the next whole millisecond.
    TimerFdScheduler expansionScheduler;

    PlatformServices services()
    {
        return {tap, accessibility, keyPoster, pasteboard, caret, windows, windowPing, focusedElement,
                soundPlayer, secrets, launcher, loginItem, applicationsFolder, menuEntry, &primarySelection};
    }
};

ProductionServices::ProductionServices(SingleInstance& instance)
    : ProductionServices(std::make_unique<LinuxBackEnds>(), nullptr, &instance)
{
}

ProductionServices::ProductionServices(PlatformServices platform, SingleInstance* instance)
    : ProductionServices(nullptr, &platform, instance)
{
}

ProductionServices::ProductionServices(std::unique_ptr<LinuxBackEnds> backEnds, PlatformServices* platform, SingleInstance* instance)
    : m_backEnds(std::move(backEnds)), m_platform(platform ? *platform : m_backEnds->services())
{
    m_defaults = std::make_unique<UserDefaults>(UserDefaults::standardFilePath());
    // One name in the sync folder for the snippet mirror and the shared settings.
    m_syncDevice = SyncDeviceIdentity::load(SyncDeviceIdentity::standardFilePath());
    m_keyValueStore = std::make_unique<SyncFolderKeyValueStore>(SyncFolderKeyValueStore::Dependencies{
        .valuesFilePath = LocalKeyValueStore::standardFilePath(),
        .clocksFilePath = SyncFolderKeyValueStore::standardClocksFilePath(),
        .defaults = *m_defaults,
        .clock = SystemClock::shared(),
        .scheduler = Scheduler::main(),
        .device = m_syncDevice,
        .folderThread = true,
        // The snippet mirror takes the new name, and this store follows it; without a mirror
        // (a library that cannot be opened) the name is renewed here.
        .anotherComputerFound =
            [this](const QString& device) {
                if (m_persistence && m_persistence->renewSyncDevice(device))
                    return;
                const QString renewed = SyncDeviceIdentity::renew(SyncDeviceIdentity::standardFilePath());
                if (!renewed.isEmpty()) {
                    m_syncDevice = renewed;
                    m_keyValueStore->setDevice(renewed);
                }
            },
    });
    m_settingsSync = std::make_unique<SettingsSyncService>(*m_keyValueStore, *m_defaults);
    m_preferences = std::make_unique<Preferences>(*m_defaults, *m_settingsSync);
    m_network = std::make_unique<NetworkThreadTransport>();
    // Before the engine, which sends its AI macros through it.
    m_ai = std::make_unique<AIService>(AIService::Dependencies{
        .preferences = *m_preferences,
        .secrets = m_platform.secrets,
        .network = *m_network,
        .endpoints = AIEndpoints::production(),
        .timeouts = {},
    });

    m_indexBuilder = std::make_unique<QThreadPool>();
    m_indexBuilder->setMaxThreadCount(1);
    m_expansion = std::make_unique<TextExpansionService>(TextExpansionService::Dependencies{
        .preferences = *m_preferences,
        .scheduler = m_backEnds ? static_cast<Scheduler&>(m_backEnds->expansionScheduler) : Scheduler::main(),
        .tap = m_platform.tap,
        .accessibility = m_platform.accessibility,
        .keyPoster = m_platform.keyPoster,
        .pasteboard = m_platform.pasteboard,
        .caret = m_platform.caret,
        .windows = m_platform.windows,
        .ping = m_platform.windowPing,
        .ai = *m_ai,
        .macros = MacroProcessor::Environment::system(),
        .ownIdentifier = QCoreApplication::applicationName(),
        .primarySelection = m_platform.primarySelection,
        .buildIndex = [pool = m_indexBuilder.get()](std::function<void()> build) { pool->start(std::move(build)); },
    });
    FillInPanel::install(*m_expansion);
    AIGeneratingPanel::install(*m_expansion, m_platform.focusedElement);

    m_sound = std::make_unique<SoundService>(SoundService::Dependencies{
        .preferences = *m_preferences,
        .player = m_platform.soundPlayer,
        .soundsFolder = SoundService::defaultSoundsFolder(),
    });

    m_persistence = std::make_unique<PersistenceController>(PersistenceController::Dependencies{
        .storePath = PersistenceController::defaultStorePath(),
        .clock = SystemClock::shared(),
        .defaults = *m_defaults,
        .scheduler = Scheduler::main(),
        .launcher = m_platform.launcher,
        .makeMirror = [this](PersistenceController& controller) -> std::unique_ptr<StoreMirror> {
            const auto model = DataModel::load(DataModel::defaultResourcePath());
            if (!model || m_syncDevice.isEmpty())
                return nullptr;
            SyncFolderKeyValueStore* keyValues = m_keyValueStore.get();
            auto folderMirror = std::make_unique<SyncFolderMirror>(SyncFolderMirror::Dependencies{
                .context = controller.viewContext(),
                .model = *model,
                .defaults = *m_defaults,
                .clock = SystemClock::shared(),
                // Its timers run on the mirror's own thread.
                .scheduler = Scheduler::main(),
                .device = m_syncDevice,
                // On the mirror's thread; the shared settings follow on the main thread.
                .renewDevice = [this, keyValues] {
                    const QString renewed = SyncDeviceIdentity::renew(SyncDeviceIdentity::standardFilePath());
                    if (!renewed.isEmpty()) {
                        QMetaObject::invokeMethod(keyValues, [this, keyValues, renewed] {
                            m_syncDevice = renewed;
                            keyValues->setDevice(renewed);
                        });
                    }
                    return renewed;
                },
            });
            auto mirror = std::make_unique<SyncMirrorThread>(std::move(folderMirror));
            m_syncMirror = mirror.get();
            // Its first events reach the controller once the controller listens to them.
            QMetaObject::invokeMethod(mirror.get(), &SyncMirrorThread::start, Qt::QueuedConnection);
            return mirror;
        },
    });

    // Started by the application delegate when the application object builds its commands.
    m_updateAlerts = std::make_unique<UpdateAlerts>(openInBrowser);
    m_updater = std::make_unique<FeedSoftwareUpdater>(FeedSoftwareUpdater::Dependencies{
        .network = *m_network,
        .scheduler = Scheduler::main(),
        .presenter = *m_updateAlerts,
        .feedUrl = ProductWebsite::updateFeed(),
        .productHost = ProductWebsite::host(),
        .currentVersion = applicationVersion(),
    });

    m_liveSettings = std::make_unique<ProductionLiveSettings>(*m_expansion, *m_sound);
    m_backup = std::make_unique<BackupService>(BackupService::Dependencies{
        .persistence = *m_persistence,
        .liveSettings = *m_liveSettings,
        .settingsSync = *m_settingsSync,
        .clock = SystemClock::shared(),
        .knownSoundNames = SoundPlayer::systemSoundNames(),
        .appVersion = QCoreApplication::applicationVersion(),
    });

    m_engine = std::make_unique<TextExpansionEngine>(*m_expansion);
    m_store = std::make_unique<PersistentSnippetStore>(*m_persistence);

    if (instance) {
        m_moveToApplications = std::make_unique<MoveToApplications>(MoveToApplications::Dependencies{
            .scheduler = Scheduler::main(),
            .applications = m_platform.applicationsFolder,
            .menuEntry = m_platform.menuEntry,
            .launcher = m_platform.launcher,
            .instance = *instance,
            .program = RunningProgram::current(),
            .openUrl = openInBrowser,
            .applicationIcon = ShellIcons::applicationIcon(),
        });
    }
    m_welcome = std::make_unique<WelcomeOverlayWindowController>(
        WelcomeOverlayWindowController::Dependencies{
            .preferences = *m_preferences,
            .scheduler = Scheduler::main(),
            .isSystemTrayAvailable = [] { return QSystemTrayIcon::isSystemTrayAvailable(); },
            .mainScreen = &WelcomeOverlayWindowController::primaryScreenArea,
            .isCompositing = &X11CompositingProbe::isActive,
        },
        AppKeys::hasShownWelcome.key);
    // Once the user has found the way into the library, the callout that points at it has done
    // its work: floating above the window, it would only cover its search field.
    NotificationCenter::defaultCenter().addObserver(LibraryKeys::mainWindowAppeared, m_welcome.get(),
                                                    [welcome = m_welcome.get()] { welcome->dismiss(); });
    installShared(true);

    connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, this, &ProductionServices::shutdown);
}

ProductionServices::~ProductionServices()
{
    shutdown();
    installShared(false);
    // Users before what they use, in reverse order of construction.
    m_welcome.reset();
    m_moveToApplications.reset();
    m_store.reset();
    m_engine.reset();
    m_backup.reset();
    m_liveSettings.reset();
    m_updater.reset();
    m_updateAlerts.reset();
    m_persistence.reset();
    m_sound.reset();
    m_expansion.reset();
    m_ai.reset();
    m_network.reset();
    m_preferences.reset();
    m_settingsSync.reset();
    m_keyValueStore.reset();
    m_defaults.reset();
}

void ProductionServices::installShared(bool install)
{
    const auto apply = [install](auto& instance) {
        using Service = std::remove_reference_t<decltype(instance)>;
        if (install)
            SharedInstance<Service>::install(instance);
        else
            SharedInstance<Service>::withdraw(instance);
    };
    apply(*m_defaults);
    apply(*m_settingsSync);
    apply(*m_expansion);
    apply(*m_sound);
    apply(*m_persistence);
    apply(*m_ai);
}

void ProductionServices::shutdown()
{
    if (m_shutDown)
        return;
    m_shutDown = true;
    qCDebug(lcRoot) << "shutting down";
    // No key may reach the engine while the rest goes.
    m_expansion->stop();
    m_network->stop();
    // The backup page runs its work on the global pool; a restore finished now is in the store
    // and the preferences written below.
    m_backup->finishRunningWork(*QThreadPool::globalInstance());
    if (!m_defaults->synchronize())
        qCWarning(lcRoot) << "the preferences could not be written:" << m_defaults->lastError();
    m_keyValueStore->flushAndStop();
    // What was saved just now leaves with this last export rather than at the next launch.
    if (m_syncMirror)
        m_syncMirror->finish();
    m_persistence->close();
}

BrightloomApp::Services ProductionServices::services()
{
    return BrightloomApp::Services{
        .engine = *m_engine,
        .store = *m_store,
        .defaults = *m_defaults,
        .scheduler = Scheduler::main(),
        .center = NotificationCenter::defaultCenter(),
        .updater = *m_updater,
        .playExpansionSound = [this] { m_sound->playExpansionSound(); },
        .startSettingsSync = [this] { m_settingsSync->start(*m_liveSettings); },
        .checkMoveToApplications =
            [this] {
                if (m_moveToApplications)
                    m_moveToApplications->checkMoveToApplications();
            },
        .showWelcomeIfNeeded = [this] { m_welcome->showIfNeeded(); },
        .makeMainContent =
            [this](CheckForUpdatesViewModel& updates) -> QWidget* {
                auto* content = new ContentView(nullptr, ContentView::Dependencies{
                                                             .persistence = *m_persistence,
                                                             .notifications = NotificationCenter::defaultCenter(),
                                                             .clock = SystemClock::shared(),
                                                             .preferences = *m_preferences,
                                                             .scheduler = Scheduler::main(),
                                                             .editorViews = makeEditorViews(*m_persistence, SystemClock::shared(), *m_ai, openInBrowser),
                                                             .makeSettingsPage = makeSettingsPage(updates),
                                                             .makeSyncOnboardingSheet = SyncOnboardingView::factory(
                                                                 {.scheduler = Scheduler::main(), .persistence = *m_persistence}),
                                                             .openUrl = openInBrowser,
                                                             .preferencesSetAsidePath = m_defaults->corruptFileBackupPath(),
                                                         });
                m_content = content;
                return content;
            },
        .openUrl = openInBrowser,
        .terminate = {},
        .isSystemTrayAvailable = [] { return QSystemTrayIcon::isSystemTrayAvailable(); },
    };
}

std::function<QWidget*(SettingsSection, QWidget*)> ProductionServices::makeSettingsPage(CheckForUpdatesViewModel& updates)
{
    BackupService* backup = m_backup.get();
    const SettingsEnvironment environment{
        .soundService = *m_sound,
        .expansionService = *m_expansion,
        .aiService = *m_ai,
        .openUrl = openInBrowser,
        .persistence = *m_persistence,
        .defaults = *m_defaults,
        .scheduler = Scheduler::main(),
        .clock = SystemClock::shared(),
        // A backup of the whole library frees what it built for the file on a thread of its own;
        // the C library would keep it (about 25 MB at 100,000 snippets).
        .createBackup =
            [backup](const QString& folder) {
                BackupResult<QString> written = backup->createBackup(folder);
                releaseFreedMemory();
                return written;
            },
        .restore = [backup](const QString& file) { return backup->restore(file); },
        .loginItem = m_platform.loginItem,
        .updaterViewModel = updates,
    };
    return [environment](SettingsSection section, QWidget* parent) -> QWidget* {
        return new SettingsContentView(section, environment, parent);
    };
}

void ProductionServices::installQuitGuard(BrightloomApp& app)
{
    app.setQuitGuard([this](std::function<void()> proceed) {
        // Before the window's first opening there are no edits to lose.
        if (m_content)
            m_content->requestQuit(std::move(proceed));
        else
            proceed();
    });
}

void ProductionServices::bringWindowBackAfterRelaunch(BrightloomApp& app)
{
    QObject::connect(m_persistence.get(), &PersistenceController::aboutToRelaunch, &app, &BrightloomApp::keepWindowForRelaunch);
}

void ProductionServices::pointWelcomeAtTrayIcon(BrightloomApp& app)
{
    m_welcome->setTrayIconGeometry([&app] {
        const QSystemTrayIcon* icon = app.trayIcon();
        return icon ? icon->geometry() : QRect();
    });
}

} // namespace quillmark
