#include "App/AppDelegate.h"

#include "App/SidebarToolbarFilter.h"
#include "App/SnippetRecords.h"
#include "Foundation/Logging.h"
#include "Foundation/NotificationCenter.h"
#include "Foundation/UserDefaults.h"
#include "Library/LibraryKeys.h"
#include "Platform/CheckForUpdatesViewModel.h"
#include "Settings/SettingsKeys.h"
#include "Store/StoreKeys.h"

#include <QCoreApplication>
#include <QPointer>

namespace quillmark {

QUILLMARK_LOGGING_CATEGORY(lcDelegate, "quillmark.app.delegate")

AppDelegate::AppDelegate(Dependencies dependencies, QObject* parent)
    : QObject(parent), m_deps(std::move(dependencies))
{
}

AppDelegate::~AppDelegate()
{
    m_checkForUpdatesViewModel.reset();
    if (m_toolbarFilter) {
        if (QObject* target = m_toolbarFilter->parent())
            target->removeEventFilter(m_toolbarFilter);
        delete m_toolbarFilter;
    }
}

void AppDelegate::applicationDidFinishLaunching()
{
    // Tray icon only until the main window shows.
    setActivationPolicy(ActivationPolicy::Accessory);
    // The purge saves before any save observer exists, so it queues no reload of its own.
    m_deps.store.purgeExpiredTrash();
    reloadSnippets();
    registerObservers();
    configureExpansion();
    startSettingsSyncIfEnabled();
    checkMoveToApplications();
    showWelcomeIfNeeded();
}

void AppDelegate::reloadSnippets()
{
    auto records = makeSnippetRecords(m_deps.store.fetchActiveSnippets());
    qCDebug(lcDelegate) << "reloaded" << records.size() << "snippet records";
    m_deps.engine.updateSnippets(std::move(records));
}

void AppDelegate::registerObservers()
{
    // The store may save on another thread: the queued connection brings every save to the main
    // thread, and each save queues its own reload.
    connect(&m_deps.store, &SnippetStore::viewContextDidSave, this, [this] {
        m_deps.scheduler.after(std::chrono::milliseconds(0), this, [this] { reloadSnippets(); });
    }, Qt::QueuedConnection);
    // What the sync folder brought is in the library at once, and so it expands at once; a burst
    // of merges makes one reload.
    connect(&m_deps.store, &SnippetStore::snippetsChangedUnderneath, this, [this] {
        if (!m_pendingUnderneathReload.isPending())
            m_pendingUnderneathReload = m_deps.scheduler.after(std::chrono::milliseconds(0), this, [this] { reloadSnippets(); });
    }, Qt::QueuedConnection);
    // A library opened in place of one that could not be: its snippets are the records now.
    connect(&m_deps.store, &SnippetStore::libraryOpened, this, &AppDelegate::reloadSnippets);
    m_deps.center.addObserver(LibraryKeys::mainWindowAppeared, this, [this] { mainWindowAppeared(); });
    m_deps.center.addObserver(LibraryKeys::mainWindowDisappeared, this, [this] { mainWindowDisappeared(); });

    QObject* target = m_deps.toolbarFilterTarget ? m_deps.toolbarFilterTarget : QCoreApplication::instance();
    if (target && !m_toolbarFilter) {
        m_toolbarFilter = new SidebarToolbarFilter(target);
        target->installEventFilter(m_toolbarFilter);
    }
}

void AppDelegate::configureExpansion()
{
    if (m_expansionConfigured)
        return;
    m_expansionConfigured = true;
    QPointer<AppDelegate> self(this);
    m_deps.engine.setOnExpansion([self] {
        if (self)
            self->playExpansionSound();
    });
    m_deps.engine.start();
}

void AppDelegate::playExpansionSound()
{
    if (m_deps.playExpansionSound)
        m_deps.playExpansionSound();
}

void AppDelegate::startSettingsSyncIfEnabled()
{
    if (!m_deps.defaults.boolForKey(StoreKeys::iCloudSyncEnabled.key))
        return;
    if (m_deps.startSettingsSync)
        m_deps.startSettingsSync();
}

void AppDelegate::checkMoveToApplications()
{
    if (m_deps.checkMoveToApplications)
        m_deps.checkMoveToApplications();
}

void AppDelegate::showWelcomeIfNeeded()
{
    if (m_deps.showWelcomeIfNeeded)
        m_deps.showWelcomeIfNeeded();
}

SoftwareUpdater& AppDelegate::updaterController()
{
    if (!m_updaterStarted) {
        m_updaterStarted = true;
        m_deps.updater.start(*this);
    }
    return m_deps.updater;
}

CheckForUpdatesViewModel& AppDelegate::checkForUpdatesViewModel()
{
    if (!m_checkForUpdatesViewModel)
        m_checkForUpdatesViewModel = std::make_unique<CheckForUpdatesViewModel>(updaterController());
    return *m_checkForUpdatesViewModel;
}

QSet<QString> AppDelegate::allowedUpdateChannels() const
{
    if (m_deps.defaults.boolForKey(SettingsKeys::betaUpdatesEnabled.key))
        return {QStringLiteral("beta")};
    return {};
}

void AppDelegate::mainWindowAppeared()
{
    // A window that comes back within the delay must not lose its regular policy afterwards.
    m_pendingAccessorySwitch.cancel();
    setActivationPolicy(ActivationPolicy::Regular);
    if (m_deps.activateApplication)
        m_deps.activateApplication();
}

void AppDelegate::mainWindowDisappeared()
{
    m_pendingAccessorySwitch.cancel();
    m_pendingAccessorySwitch = m_deps.scheduler.after(accessoryPolicyDelay, this, [this] {
        setActivationPolicy(ActivationPolicy::Accessory);
    });
}

void AppDelegate::setActivationPolicy(ActivationPolicy policy)
{
    qCDebug(lcDelegate) << "activation policy" << (policy == ActivationPolicy::Regular ? "regular" : "accessory");
    const bool changed = policy != m_policy;
    m_policy = policy;
    if (changed)
        emit activationPolicyChanged(policy);
}

} // namespace quillmark
