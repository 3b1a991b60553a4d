#include "App/BrightloomApp.h"

#include "App/AboutDialog.h"
#include "App/MainWindow.h"
#include "App/MenuBarContentView.h"
#include "App/ShellIcons.h"
#include "App/TrayPopupPlacement.h"
#include "App/WindowNotifications.h"
#include "App/WindowReturn.h"
#include "Foundation/Logging.h"
#include "Foundation/NotificationCenter.h"
#include "Foundation/Scheduler.h"
#include "Foundation/UserDefaults.h"
#include "Library/ContentView.h"
#include "Library/ContentViewModel.h"
#include "Platform/CheckForUpdatesViewModel.h"
#include "Widgets/ApplicationStyle.h"
#include "Widgets/OnScreen.h"

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QEvent>
#include <QMenu>
#include <QScreen>
#include <QSystemTrayIcon>

namespace quillmark {

QUILLMARK_LOGGING_CATEGORY(lcShell, "quillmark.app.shell")

void BrightloomApp::configureApplication(QApplication& application)
{
    QApplication::setOrganizationName(QStringLiteral("Quillmark"));
    QApplication::setApplicationName(QStringLiteral("Quillmark"));
    QApplication::setApplicationDisplayName(QStringLiteral("Quillmark"));
    QApplication::setDesktopFileName(QStringLiteral("quillmark"));
    QApplication::setApplicationVersion(QStringLiteral(QUILLMARK_VERSION));
    QApplication::setWindowIcon(ShellIcons::applicationIcon());
    ApplicationStyle::install();
    // Closing the main window never ends the application: the tray entry stays.
    application.setQuitOnLastWindowClosed(false);
}

BrightloomApp::BrightloomApp(Services services, QObject* parent) : QObject(parent), m_services(std::move(services))
{
    m_delegate = std::make_unique<AppDelegate>(AppDelegate::Dependencies{
        .engine = m_services.engine,
        .store = m_services.store,
        .defaults = m_services.defaults,
        .scheduler = m_services.scheduler,
        .center = m_services.center,
        .updater = m_services.updater,
        .playExpansionSound = m_services.playExpansionSound,
        .activateApplication = [this] { activate(); },
        .startSettingsSync = m_services.startSettingsSync,
        .checkMoveToApplications = m_services.checkMoveToApplications,
        .showWelcomeIfNeeded = m_services.showWelcomeIfNeeded,
    });

    m_aboutAction = new QAction(QStringLiteral("About Quillmark"), this);
    m_aboutAction->setObjectName(QStringLiteral("aboutCommand"));
    m_aboutAction->setMenuRole(QAction::AboutRole);
    connect(m_aboutAction, &QAction::triggered, this, &BrightloomApp::showAbout);

    m_settingsAction = new QAction(QStringLiteral("Settings…"), this);
    m_settingsAction->setObjectName(QStringLiteral("settingsCommand"));
    m_settingsAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Comma));
    m_settingsAction->setShortcutContext(Qt::ApplicationShortcut);
    m_settingsAction->setMenuRole(QAction::NoRole);
    connect(m_settingsAction, &QAction::triggered, this, &BrightloomApp::settingsCommand);

    m_checkForUpdatesAction = new QAction(QStringLiteral("Check for Updates…"), this);
    m_checkForUpdatesAction->setObjectName(QStringLiteral("checkForUpdatesCommand"));
    // Building the command starts the updater: its view model is made here, at launch.
    CheckForUpdatesViewModel& updates = m_delegate->checkForUpdatesViewModel();
    m_checkForUpdatesAction->setEnabled(updates.canCheckForUpdates());
    connect(&updates, &CheckForUpdatesViewModel::canCheckForUpdatesChanged, m_checkForUpdatesAction, &QAction::setEnabled);
    connect(m_checkForUpdatesAction, &QAction::triggered, this, &BrightloomApp::checkForUpdatesCommand);

    m_quitAction = new QAction(QStringLiteral("Quit Quillmark"), this);
    m_quitAction->setObjectName(QStringLiteral("quitCommand"));
    m_quitAction->setShortcut(QKeySequence::Quit);
    connect(m_quitAction, &QAction::triggered, this, &BrightloomApp::requestQuit);
}

BrightloomApp::~BrightloomApp()
{
    delete m_aboutDialog.data();
    delete m_trayWindow.data();
    delete m_mainWindow.data();
}

MainWindow* BrightloomApp::mainWindow() const
{
    return m_mainWindow.data();
}

MenuBarContentView* BrightloomApp::trayWindow() const
{
    return m_trayWindow.data();
}

void BrightloomApp::launch()
{
    m_delegate->applicationDidFinishLaunching();
    // A relaunch (switching sync on) ended the previous instance with its window open: this one
    // opens it again where it was, on the page it showed.
    if (const std::optional<WindowReturn> window = WindowReturn::take(m_services.defaults)) {
        ensureMainWindow();
        m_mainWindow->restoreGeometry(window->geometry);
        if (ContentView* content = libraryContent())
            content->viewModel().showPage(window->page);
        openMainWindow();
        activate();
    }
    const bool trayAvailable = m_services.isSystemTrayAvailable ? m_services.isSystemTrayAvailable()
                                                                : QSystemTrayIcon::isSystemTrayAvailable();
    if (trayAvailable) {
        createTrayIcon();
    } else {
        // Without a tray nothing would show that the application runs.
        qCDebug(lcShell) << "no system tray: opening the main window";
        openMainWindow();
    }
}

void BrightloomApp::createTrayIcon()
{
    m_trayMenu = std::make_unique<QMenu>();
    m_trayMenu->setObjectName(QStringLiteral("trayMenu"));
    QAction* open = m_trayMenu->addAction(QStringLiteral("Open Snippets"));
    connect(open, &QAction::triggered, this, [this] { ensureTrayWindow()->openSnippets(); });
    QAction* settings = m_trayMenu->addAction(QStringLiteral("Settings"));
    connect(settings, &QAction::triggered, this, [this] { ensureTrayWindow()->openSettings(); });
    m_trayMenu->addSeparator();
    QAction* quit = m_trayMenu->addAction(QStringLiteral("Quit Quillmark"));
    connect(quit, &QAction::triggered, this, &BrightloomApp::requestQuit);

    m_trayIcon = new QSystemTrayIcon(ShellIcons::applicationIcon(), this);
    m_trayIcon->setToolTip(QStringLiteral("Quillmark"));
    m_trayIcon->setContextMenu(m_trayMenu.get());
    connect(m_trayIcon, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::DoubleClick)
            toggleTrayWindow();
    });
    m_trayIcon->show();
}

MenuBarContentView* BrightloomApp::ensureTrayWindow()
{
    if (m_trayWindow)
        return m_trayWindow;
    m_trayWindow = new MenuBarContentView(MenuBarContentView::Dependencies{
        .engine = m_services.engine,
        .store = m_services.store,
        .scheduler = m_services.scheduler,
        .center = m_services.center,
        .openMainWindow =
            [this] {
                openMainWindow();
                activate();
            },
        .quit = [this] { requestQuit(); },
        .openUrl = m_services.openUrl,
    });
    m_trayWindow->setWindowFlags(Qt::Popup | Qt::FramelessWindowHint);
    m_trayWindow->setWindowTitle(QStringLiteral("Quillmark"));
    m_trayWindow->setAttribute(Qt::WA_DeleteOnClose, false);
    connect(m_trayWindow, &MenuBarContentView::dismissRequested, m_trayWindow, &QWidget::hide);
    m_trayWindow->installEventFilter(this);
    return m_trayWindow;
}

void BrightloomApp::showTrayWindow()
{
    MenuBarContentView* window = ensureTrayWindow();
    window->adjustSize();
    const QRect iconGeometry = m_trayIcon ? m_trayIcon->geometry() : QRect();
    const QPoint pointer = QCursor::pos();
    QScreen* screen = QGuiApplication::screenAt(iconGeometry.isValid() ? iconGeometry.center() : pointer);
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    const QRect area = OnScreen::availableArea(screen);
    window->move(trayPopupPosition(iconGeometry, pointer, window->sizeHint().expandedTo(window->size()), area));
    window->show();
    window->raise();
    window->activateWindow();
}

void BrightloomApp::toggleTrayWindow()
{
    if (m_trayWindow && m_trayWindow->isVisible()) {
        m_trayWindow->hide();
        return;
    }
    // A popup closes on any press outside it, so the press on the icon that was meant to close
    // it has already done so by the time the icon reports the click.
    if (m_trayWindowHidden.isValid() && m_trayWindowHidden.elapsed() < 250)
        return;
    showTrayWindow();
}

bool BrightloomApp::eventFilter(QObject* watched, QEvent* event)
{
    // Only the tray popup is watched. No cast here: the hide may come from its destructor.
    if (event->type() == QEvent::Hide)
        m_trayWindowHidden.start();
    return QObject::eventFilter(watched, event);
}

void BrightloomApp::ensureMainWindow()
{
    if (m_mainWindow)
        return;
    QWidget* content = m_services.makeMainContent ? m_services.makeMainContent(m_delegate->checkForUpdatesViewModel()) : nullptr;
    if (!content)
        content = new MainWindowPlaceholder(m_services.center);
    m_mainWindow = new MainWindow(content, {m_aboutAction, m_checkForUpdatesAction, m_settingsAction, m_quitAction});
}

ContentView* BrightloomApp::libraryContent() const
{
    return m_mainWindow ? qobject_cast<ContentView*>(m_mainWindow->centralWidget()) : nullptr;
}

void BrightloomApp::keepWindowForRelaunch()
{
    // A window the user had closed stays closed: the next instance starts in the tray.
    if (!m_mainWindow || !m_mainWindow->isVisible())
        return;
    const ContentView* content = libraryContent();
    WindowReturn::keep(m_services.defaults, {m_mainWindow->saveGeometry(), content ? content->viewModel().page() : LibraryPage{}});
}

void BrightloomApp::openMainWindow()
{
    ensureMainWindow();
    if (m_mainWindow->isMinimized())
        m_mainWindow->showNormal();
    else
        m_mainWindow->show();
    m_mainWindow->raise();
}

void BrightloomApp::activate()
{
    if (!m_mainWindow || !m_mainWindow->isVisible())
        return;
    m_mainWindow->raise();
    m_mainWindow->activateWindow();
}

void BrightloomApp::settingsCommand()
{
    openMainWindow();
    NotificationCenter* center = &m_services.center;
    m_services.scheduler.after(settingsPanelDelay, this, [center] { postOpenSettingsPanel(*center); });
}

void BrightloomApp::checkForUpdatesCommand()
{
    m_delegate->updaterController().checkForUpdates();
}

void BrightloomApp::showAbout()
{
    if (!m_aboutDialog) {
        m_aboutDialog = new AboutDialog(m_mainWindow);
        m_aboutDialog->setAttribute(Qt::WA_DeleteOnClose);
    }
    m_aboutDialog->show();
    m_aboutDialog->raise();
    m_aboutDialog->activateWindow();
}

AboutDialog* BrightloomApp::aboutDialog() const
{
    return m_aboutDialog.data();
}

void BrightloomApp::requestQuit()
{
    auto proceed = [self = QPointer<BrightloomApp>(this)] {
        if (!self)
            return;
        if (self->m_services.terminate)
            self->m_services.terminate();
        else
            QCoreApplication::quit();
    };
    if (m_quitGuard)
        m_quitGuard(proceed);
    else
        proceed();
}

} // namespace quillmark
