#pragma once

#include "App/AppDelegate.h"
#include "App/ShellServices.h"

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QUrl>

#include <functional>
#include <memory>

class QAction;
class QApplication;
class QMenu;
class QSystemTrayIcon;
class QWidget;

namespace quillmark {

class AboutDialog;
class CheckForUpdatesViewModel;
class ContentView;
class MainWindow;
class MenuBarContentView;
class NotificationCenter;
class Scheduler;
class UserDefaults;

// The application object: the tray entry with its popup and context menu, the single main window,
// the application-wide commands, and the delegate that runs the launch sequence.
class BrightloomApp final : public QObject {
    Q_OBJECT
public:
    struct Services {
        ExpansionEngine& engine;
        SnippetStore& store;
        UserDefaults& defaults;
        Scheduler& scheduler;
        NotificationCenter& center;
        SoftwareUpdater& updater;
        std::function<void()> playExpansionSound{};
        std::function<void()> startSettingsSync{};
        // The launch sequence's offer to move a copy run from a disk image or a removable disk, and
        // its first-run callout.
        std::function<void()> checkMoveToApplications{};
        std::function<void()> showWelcomeIfNeeded{};
        // The library's content of the main window, given the updater's view for its settings
        // pages; a placeholder when empty.
        std::function<QWidget*(CheckForUpdatesViewModel& updates)> makeMainContent{};
        std::function<void(const QUrl&)> openUrl{};
        // Ends the process's event loop.
        std::function<void()> terminate{};
        std::function<bool()> isSystemTrayAvailable{};
    };

    // Decides whether "Quit Quillmark" may end the application now. It calls `proceed` when (and
    // if) quitting should go ahead, for example after the user has answered about unsaved edits.
    using QuitGuard = std::function<void(std::function<void()> proceed)>;

    static constexpr std::chrono::milliseconds settingsPanelDelay{100};

    // Names, icon, and a life that does not end with the last window.
    static void configureApplication(QApplication& application);

    explicit BrightloomApp(Services services, QObject* parent = nullptr);
    ~BrightloomApp() override;

    // Runs the launch sequence and puts up the tray entry (or, without a tray, the main window).
    void launch();

    AppDelegate& delegate() { return *m_delegate; }
    // Empty until first opened.
    MainWindow* mainWindow() const;
    // Empty when no tray was available at launch.
    QSystemTrayIcon* trayIcon() const { return m_trayIcon; }
    // Empty until the tray popup is first shown.
    MenuBarContentView* trayWindow() const;
    QMenu* trayMenu() const { return m_trayMenu.get(); }

    QAction* aboutAction() const { return m_aboutAction; }
    QAction* settingsAction() const { return m_settingsAction; }
    // Enabled while the updater can check.
    QAction* checkForUpdatesAction() const { return m_checkForUpdatesAction; }
    QAction* quitAction() const { return m_quitAction; }

    // Opens the main window, creating it on first use, or brings the open one forward.
    void openMainWindow();
    // Just before a relaunch ends this instance: keeps where the open main window is and what it
    // shows, for the next launch to open it there again.
    void keepWindowForRelaunch();
    // Raises and focuses the main window when it is open.
    void activate();
    void settingsCommand();
    void checkForUpdatesCommand();
    // The About window, over the main window; one at a time, brought forward when open.
    void showAbout();
    AboutDialog* aboutDialog() const;
    void requestQuit();
    void setQuitGuard(QuitGuard guard) { m_quitGuard = std::move(guard); }

    // The tray popup, under the icon (or the pointer), kept on screen.
    void showTrayWindow();
    void toggleTrayWindow();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    MenuBarContentView* ensureTrayWindow();
    void ensureMainWindow();
    // The library's content of the main window; none before it exists or in its placeholder.
    ContentView* libraryContent() const;
    void createTrayIcon();

    Services m_services;
    std::unique_ptr<AppDelegate> m_delegate;
    QPointer<MainWindow> m_mainWindow;
    QPointer<MenuBarContentView> m_trayWindow;
    QPointer<AboutDialog> m_aboutDialog;
    QSystemTrayIcon* m_trayIcon = nullptr;
    std::unique_ptr<QMenu> m_trayMenu;
    QAction* m_aboutAction = nullptr;
    QAction* m_settingsAction = nullptr;
    QAction* m_checkForUpdatesAction = nullptr;
    QAction* m_quitAction = nullptr;
    QuitGuard m_quitGuard;
    // When the popup last closed: the click on the icon that closes an open popup must not open
    // it again right away.
    QElapsedTimer m_trayWindowHidden;
};

} // namespace quillmark
