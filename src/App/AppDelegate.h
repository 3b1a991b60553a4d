#pragma once

#include "App/ShellServices.h"
#include "App/SidebarToolbarFilter.h"
#include "Foundation/Scheduler.h"
#include "Platform/SoftwareUpdater.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>

namespace quillmark {

class CheckForUpdatesViewModel;
class NotificationCenter;
class UserDefaults;

// Menu-bar-only (accessory) or regular. Linux has no such switch; the delegate keeps the value so
// that the rest of the shell (and its tests) can follow it.
enum class ActivationPolicy { Accessory, Regular };

// Runs the launch sequence, keeps the engine's records in step with the store and follows the
// main window's appearances; hosts the software updater and answers its questions. One instance
// lives for the whole process.
class AppDelegate final : public QObject, public UpdaterDelegate {
    Q_OBJECT
public:
    struct Dependencies {
        ExpansionEngine& engine;
        SnippetStore& store;
        UserDefaults& defaults;
        Scheduler& scheduler;
        NotificationCenter& center;
        // Not started until the delegate is first asked for it.
        SoftwareUpdater& updater;
        // The expansion sound (SoundService::playExpansionSound in production).
        std::function<void()> playExpansionSound{};
        // Raises and focuses the main window: what activating the application means here.
        std::function<void()> activateApplication{};
        // Steps that later parts of the shell fill; empty ones are skipped.
        std::function<void()> startSettingsSync{};
        std::function<void()> checkMoveToApplications{};
        std::function<void()> showWelcomeIfNeeded{};
        // Where the toolbar filter goes; the application object when null.
        QObject* toolbarFilterTarget = nullptr;
    };

    explicit AppDelegate(Dependencies dependencies, QObject* parent = nullptr);
    ~AppDelegate() override;

    // The launch sequence; run once when the application has started.
    void applicationDidFinishLaunching();
    void reloadSnippets();
    // Installs the sound callback and starts the engine, at most once per process.
    void configureExpansion();
    void playExpansionSound();

    void mainWindowAppeared();
    void mainWindowDisappeared();

    // The updater, started on first use with this delegate as its delegate.
    SoftwareUpdater& updaterController();
    // The user interface's view of the updater (starting it), made on first use.
    CheckForUpdatesViewModel& checkForUpdatesViewModel();
    // {"beta"} while the beta choice is on at the moment of asking, none otherwise. Any thread.
    QSet<QString> allowedUpdateChannels() const override;

    ActivationPolicy activationPolicy() const { return m_policy; }
    bool expansionConfigured() const { return m_expansionConfigured; }

    static constexpr std::chrono::milliseconds accessoryPolicyDelay{50};

signals:
    void activationPolicyChanged(quillmark::ActivationPolicy policy);

private:
    void setActivationPolicy(ActivationPolicy policy);
    void registerObservers();
    void startSettingsSyncIfEnabled();
    void checkMoveToApplications();
    void showWelcomeIfNeeded();

    Dependencies m_deps;
    ActivationPolicy m_policy = ActivationPolicy::Regular;
    bool m_expansionConfigured = false;
    ScheduledWork m_pendingAccessorySwitch;
    ScheduledWork m_pendingUnderneathReload;
    QPointer<SidebarToolbarFilter> m_toolbarFilter;
    bool m_updaterStarted = false;
    std::unique_ptr<CheckForUpdatesViewModel> m_checkForUpdatesViewModel;
};

} // namespace quillmark
