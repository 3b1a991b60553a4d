#pragma once

#include "App/BrightloomApp.h"
#include "Settings/SettingsSection.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>

class QThreadPool;
class QWidget;

namespace quillmark {

class AIService;
class AccessibilityTrust;
class ApplicationMenuEntry;
class ApplicationsFolder;
class BackupService;
class ContentView;
class FocusedElementFrame;
class FocusedTextCaret;
class CheckForUpdatesViewModel;
class FeedSoftwareUpdater;
class KeyPoster;
class KeyboardTap;
class LoginItem;
class MoveToApplications;
class NetworkThreadTransport;
class Pasteboard;
class PersistenceController;
class PersistentSnippetStore;
class Preferences;
class ProcessLauncher;
class ProductionLiveSettings;
class SecretStore;
class SettingsSyncService;
class SingleInstance;
class SoundPlayer;
class SoundService;
class SyncFolderKeyValueStore;
class SyncMirrorThread;
class TextExpansionEngine;
class TextExpansionService;
class UpdateAlerts;
class UserDefaults;
class WelcomeOverlayWindowController;
class WindowActivation;
class WindowPing;

// The operating-system parts the services run on.
struct PlatformServices {
    KeyboardTap& tap;
    AccessibilityTrust& accessibility;
    KeyPoster& keyPoster;
    Pasteboard& pasteboard;
    FocusedTextCaret& caret;
    WindowActivation& windows;
    WindowPing& windowPing;
    FocusedElementFrame& focusedElement;
    SoundPlayer& soundPlayer;
    SecretStore& secrets;
    ProcessLauncher& launcher;
    LoginItem& loginItem;
    ApplicationsFolder& applicationsFolder;
    ApplicationMenuEntry& menuEntry;
    // The primary selection that some terminals paste from; none leaves it alone.
    Pasteboard* primarySelection = nullptr;
};

// The composition root: the one place that builds the application's long-lived services and the
// Linux back ends they run on, wires them together, makes them the shared instances, and takes
// them down again at quit.
//
// Built in the order the application delegate takes them, each after what it needs: the user
// defaults, the preference mirror, the network thread and the AI client; then the expansion engine
// (which sends its AI macros through the client), the sound and the store; then what works across
// them (the backup). Taken down in reverse when the application is about to quit: the
// key tap (its thread joined), the network thread, the preferences written out, the store closed.
class ProductionServices final : public QObject {
    Q_OBJECT
public:
    // The application: the Linux back ends, and the running instance that a moved copy takes
    // over from.
    explicit ProductionServices(SingleInstance& instance);
    // The same wiring over the given back ends, which must outlive this object; without an
    // instance there is nothing a moved copy could take over, and no move is offered.
    explicit ProductionServices(PlatformServices platform, SingleInstance* instance = nullptr);
    ~ProductionServices() override;

    BrightloomApp::Services services();
    // Lets the library window ask about unsaved edits before the application quits.
    void installQuitGuard(BrightloomApp& app);
    // A relaunch (switching sync on) first keeps where the main window is, for the next instance.
    void bringWindowBackAfterRelaunch(BrightloomApp& app);
    // Lets the first-run callout point at the application's tray icon where the tray says it is.
    void pointWelcomeAtTrayIcon(BrightloomApp& app);

    // Runs once, on QCoreApplication::aboutToQuit (or from the destructor when the event loop
    // never ran). Afterwards the services still answer, but watch, send and store nothing.
    void shutdown();

    UserDefaults& defaults() { return *m_defaults; }
    SettingsSyncService& settingsSync() { return *m_settingsSync; }
    TextExpansionService& expansion() { return *m_expansion; }
    SoundService& sound() { return *m_sound; }
    PersistenceController& persistence() { return *m_persistence; }
    AIService& ai() { return *m_ai; }
    BackupService& backup() { return *m_backup; }

private:
    struct LinuxBackEnds;

    ProductionServices(std::unique_ptr<LinuxBackEnds> backEnds, PlatformServices* platform, SingleInstance* instance);
    void installShared(bool install);
    // The library window's settings pages over the services.
    std::function<QWidget*(SettingsSection, QWidget*)> makeSettingsPage(CheckForUpdatesViewModel& updates);

    std::unique_ptr<LinuxBackEnds> m_backEnds;
    PlatformServices m_platform;

    std::unique_ptr<UserDefaults> m_defaults;
    QString m_syncDevice;
    std::unique_ptr<SyncFolderKeyValueStore> m_keyValueStore;
    std::unique_ptr<SettingsSyncService> m_settingsSync;
    std::unique_ptr<Preferences> m_preferences;
    std::unique_ptr<NetworkThreadTransport> m_network;
    // Where the engine builds the index of a library whose abbreviations changed: one thread, off
    // the main one, so that a save does not wait for it.
    std::unique_ptr<QThreadPool> m_indexBuilder;
    std::unique_ptr<TextExpansionService> m_expansion;
    std::unique_ptr<SoundService> m_sound;
    std::unique_ptr<PersistenceController> m_persistence;
    std::unique_ptr<AIService> m_ai;
    std::unique_ptr<UpdateAlerts> m_updateAlerts;
    std::unique_ptr<FeedSoftwareUpdater> m_updater;
    std::unique_ptr<ProductionLiveSettings> m_liveSettings;
    // Made by the store while sync is on, owned by it.
    QPointer<SyncMirrorThread> m_syncMirror;
    std::unique_ptr<BackupService> m_backup;

    std::unique_ptr<TextExpansionEngine> m_engine;
    std::unique_ptr<PersistentSnippetStore> m_store;
    std::unique_ptr<MoveToApplications> m_moveToApplications;
    std::unique_ptr<WelcomeOverlayWindowController> m_welcome;
    QPointer<ContentView> m_content;
    bool m_shutDown = false;
};

} // namespace quillmark
