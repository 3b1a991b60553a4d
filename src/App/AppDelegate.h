#pragma once

#include "App/ShellServices.h"
#include "App/SidebarToolbarFilter.h"
#include "Foundation/Scheduler.h"

#include <QObject>
#include <QPointer>

#include <functional>

namespace quillmark {

class NotificationCenter;
class UserDefaults;

// Menu-bar-only (accessory) or regular. Linux has no such switch; the delegate keeps the value so
// that the rest of the shell (and its tests) can follow it.
enum class ActivationPolicy { Accessory, Regular };

// Runs the launch sequence, keeps the engine's records in step with the store and follows the
// main window's appearances. One instance lives for the whole process.
class AppDelegate final : public QObject {
    Q_OBJECT
public:
    struct Dependencies {
        ExpansionEngine& engine;
        SnippetStore& store;
        UserDefaults& defaults;
        Scheduler& scheduler;
        NotificationCenter& center;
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
    QPointer<SidebarToolbarFilter> m_toolbarFilter;
};

} // namespace quillmark
