#include "Store/PersistenceController.h"

#include "Foundation/Clock.h"
#include "Foundation/Logging.h"
#include "Foundation/Scheduler.h"
#include "Foundation/SharedInstance.h"
#include "Foundation/UserDefaults.h"
#include "Platform/ProcessLauncher.h"
#include "Store/DataModel.h"
#include "Store/SqliteStore.h"
#include "Store/StoreKeys.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QStandardPaths>

#include <cstdio>
#include <limits>
#include <mutex>

QUILLMARK_LOGGING_CATEGORY(lcPersistence, "quillmark.store.persistence")

namespace quillmark {

namespace {

void writeToStandardOutput(const QString& line)
{
    static std::mutex mutex;
    const QByteArray utf8 = line.toUtf8() + '\n';
    std::lock_guard lock(mutex);
    std::fwrite(utf8.constData(), 1, static_cast<size_t>(utf8.size()), stdout);
    std::fflush(stdout);
}

bool isReportedItemCode(int code)
{
    switch (static_cast<CloudErrorCode>(code)) {
    case CloudErrorCode::notAuthenticated:
    case CloudErrorCode::changeTokenExpired:
    case CloudErrorCode::quotaExceeded:
    case CloudErrorCode::zoneNotFound:
        return true;
    default:
        return false;
    }
}

} // namespace

QString PersistenceController::defaultStorePath()
{
    const QString dataHome = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (dataHome.isEmpty())
        return QString();
    return dataHome + QStringLiteral("/Quillmark/Quillmark.sqlite");
}

QString PersistenceController::relaunchScript()
{
    return QStringLiteral("sleep 1; i=0; while kill -0 \"$2\" 2>/dev/null && [ \"$i\" -lt 90 ]; do sleep 0.1; i=$((i+1)); done; "
                          "exec \"$1\"");
}

bool PersistenceController::startRelaunch(ProcessLauncher& launcher, const QString& applicationPath)
{
    // The path and our process id travel as the shell's own arguments "$1" and "$2"; neither is
    // ever part of the command text. The new instance starts only once this one has gone (or after
    // ten seconds at most), so that the single-instance lock does not turn it away.
    return launcher.startDetached(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), relaunchScript(), QStringLiteral("sh"), applicationPath,
                                                              QString::number(QCoreApplication::applicationPid())});
}

PersistenceController& PersistenceController::shared()
{
    return SharedInstance<PersistenceController>::get();
}

PersistenceController::PersistenceController(Dependencies dependencies, QObject* parent)
    : QObject(parent), m_deps(std::move(dependencies)), m_viewContext(new ViewContext(m_deps.clock, this))
{
    qRegisterMetaType<quillmark::StoreError>();
    qRegisterMetaType<quillmark::CloudEvent>();
    qRegisterMetaType<quillmark::ObjectChanges>();
    if (m_deps.applicationPath.isEmpty())
        m_deps.applicationPath = QCoreApplication::applicationFilePath();
    if (!m_deps.terminate)
        m_deps.terminate = [] { QCoreApplication::quit(); };
    if (!m_deps.writeLogLine)
        m_deps.writeLogLine = writeToStandardOutput;
    if (m_deps.modelResourcePath.isEmpty())
        m_deps.modelResourcePath = DataModel::defaultResourcePath();

    QString modelError;
    m_model = DataModel::load(m_deps.modelResourcePath, &modelError);
    if (!m_model) {
        qCCritical(lcPersistence) << modelError;
        qFatal("Could not load Quillmark.momd from the program's resources. Make sure the data model is compiled (not just copied) into the build.");
    }
    if (m_deps.storePath.isEmpty())
        qFatal("The store container produced no store descriptions.");

    m_syncEnabled = m_deps.defaults.boolForKey(StoreKeys::iCloudSyncEnabled.key);

    if (!m_viewContext->open(m_deps.storePath, *m_model)) {
        // Reported like the platform reports a failed store load: later, on the main queue.
        const StoreError error = m_viewContext->loadError().value_or(StoreError());
        m_unsavedError = error;
        // Not when a fresh start has opened a store in the meantime.
        QMetaObject::invokeMethod(
            this, [this, error] {
                if (m_unsavedError == error)
                    setSyncError(error);
            },
            Qt::QueuedConnection);
    }

    attachMirror();
}

void PersistenceController::attachMirror()
{
    if (!m_syncEnabled || !m_deps.makeMirror || !m_viewContext->isStoreLoaded() || m_mirror)
        return;
    m_mirror = m_deps.makeMirror(*this);
    if (!m_mirror)
        return;
    // Direct: the handlers themselves hop to the main queue where they must.
    connect(m_mirror.get(), &StoreMirror::eventChanged, this, &PersistenceController::cloudKitEventChanged, Qt::DirectConnection);
    connect(m_mirror.get(), &StoreMirror::remoteChange, this, &PersistenceController::remoteStoreChanged, Qt::DirectConnection);
    connect(m_mirror.get(), &StoreMirror::deviceRenewed, this, [this] {
        m_syncDeviceRenewed = true;
        m_syncDeviceRenewalComplete = false;
        emit syncDeviceRenewedChanged();
    });
    connect(m_mirror.get(), &StoreMirror::deviceRenewalCompleted, this, [this] {
        m_syncDeviceRenewalComplete = m_syncDeviceRenewed;
        emit syncDeviceRenewedChanged();
    });
}

bool PersistenceController::renewSyncDevice(const QString& device)
{
    if (!m_mirror)
        return false;
    m_mirror->renewDeviceName(device);
    return true;
}

PersistenceController::~PersistenceController()
{
    m_mirror.reset();
}

void PersistenceController::setSyncError(std::optional<StoreError> error)
{
    m_syncError = std::move(error);
    emit syncErrorChanged();
}

void PersistenceController::setIsSyncing(bool value)
{
    m_isSyncing = value;
    emit isSyncingChanged();
}

void PersistenceController::setLastSyncDate(std::optional<QDateTime> value)
{
    m_lastSyncDate = std::move(value);
    emit lastSyncDateChanged();
}

void PersistenceController::purgeExpiredTrash()
{
    const QDateTime cutoff = m_deps.clock.now().addSecs(-trashRetentionSeconds);
    auto expired = [cutoff](const auto& object) { return object.trashedAt() && *object.trashedAt() < cutoff; };
    for (SnippetEntity* snippet : m_viewContext->fetch(FetchRequest<SnippetEntity>{expired, {}, 0}))
        m_viewContext->deleteObject(snippet);
    for (CategoryEntity* category : m_viewContext->fetch(FetchRequest<CategoryEntity>{expired, {}, 0}))
        m_viewContext->deleteObject(category);
    save();
}

std::vector<SnippetEntity*> PersistenceController::fetchActiveSnippets()
{
    FetchRequest<SnippetEntity> request;
    request.predicate = [](const SnippetEntity& s) { return !s.trashedAt(); };
    request.sortDescriptors = {SortDescriptor<SnippetEntity>::by(&SnippetEntity::createdAt, false)};
    return m_viewContext->fetch(request);
}

std::vector<SnippetEntity*> PersistenceController::fetchAllSnippets()
{
    FetchRequest<SnippetEntity> request;
    request.sortDescriptors = {SortDescriptor<SnippetEntity>::by(&SnippetEntity::createdAt, false)};
    return m_viewContext->fetch(request);
}

std::vector<CategoryEntity*> PersistenceController::fetchTrashedCategories()
{
    FetchRequest<CategoryEntity> request;
    request.predicate = [](const CategoryEntity& c) { return c.trashedAt().has_value(); };
    request.sortDescriptors = {SortDescriptor<CategoryEntity>::by(&CategoryEntity::trashedAt, false)};
    return m_viewContext->fetch(request);
}

CategoryEntity* PersistenceController::createCategory(const QString& name, const QString& colorHex)
{
    CategoryEntity* category = makeCategory(name, colorHex);
    save();
    return category;
}

CategoryEntity* PersistenceController::makeCategory(const QString& name, const QString& colorHex)
{
    CategoryEntity* category = m_viewContext->insertCategory();
    const QDateTime now = m_deps.clock.now();
    category->setId(QUuid::createUuid());
    category->setName(name);
    category->setColorHex(colorHex);
    category->setCreatedAt(now);
    category->setUpdatedAt(now);
    const qsizetype count = m_viewContext->count(CategoryEntity::fetchRequest());
    category->setSortOrder(count <= std::numeric_limits<qint32>::max() ? static_cast<qint32>(count) : 0);
    return category;
}

void PersistenceController::save()
{
    if (!m_viewContext->hasChanges())
        return;
    if (auto error = m_viewContext->save()) {
        m_unsavedError = error;
        setSyncError(std::move(error));
        return;
    }
    // The edits a failed save left behind are stored now: its error has nothing more to say.
    if (m_unsavedError) {
        const bool shown = m_syncError == m_unsavedError;
        m_unsavedError.reset();
        if (shown)
            setSyncError(std::nullopt);
    }
}

void PersistenceController::trashCategory(CategoryEntity* category)
{
    if (!category)
        return;
    const QDateTime now = m_deps.clock.now();
    for (SnippetEntity* snippet : category->activeSnippets())
        snippet->setTrashedAt(now);
    category->setTrashedAt(now);
    save();
}

void PersistenceController::trashSnippets(const std::vector<SnippetEntity*>& snippets)
{
    const QDateTime now = m_deps.clock.now();
    for (SnippetEntity* snippet : snippets)
        if (snippet)
            snippet->setTrashedAt(now);
    save();
}

void PersistenceController::restoreSnippet(SnippetEntity* snippet)
{
    if (!snippet)
        return;
    snippet->setTrashedAt(std::nullopt);
    if (CategoryEntity* category = snippet->category(); category && category->trashedAt())
        category->setTrashedAt(std::nullopt);
    save();
}

void PersistenceController::restoreCategory(CategoryEntity* category)
{
    if (!category)
        return;
    category->setTrashedAt(std::nullopt);
    for (SnippetEntity* snippet : category->sortedSnippets())
        if (snippet->trashedAt())
            snippet->setTrashedAt(std::nullopt);
    save();
}

void PersistenceController::deleteCategoryPermanently(CategoryEntity* category)
{
    if (!category)
        return;
    // A live snippet can sit in a trashed category only after a restore attached it there; it is
    // the user's live data and is kept, without a category.
    for (SnippetEntity* snippet : category->sortedSnippets()) {
        if (snippet->trashedAt())
            m_viewContext->deleteObject(snippet);
        else
            snippet->setCategory(nullptr);
    }
    m_viewContext->deleteObject(category);
    save();
}

void PersistenceController::refreshAllObjects()
{
    m_viewContext->refreshAllObjects();
}

void PersistenceController::synchronizeNow()
{
    if (m_mirror)
        m_mirror->synchronizeNow();
}

void PersistenceController::close()
{
    m_mirror.reset();
    m_viewContext->close();
}

QString PersistenceController::setAsideTag(const QDateTime& when)
{
    return QStringLiteral("set-aside-") + when.toLocalTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
}

PersistenceController::FreshStart PersistenceController::startWithEmptyLibrary()
{
    FreshStart result;
    if (!openFailure())
        return result;
    StoreOpenFailure failure;
    const std::optional<QString> keptAs = SqliteStore::setAside(m_deps.storePath, setAsideTag(m_deps.clock.now()), failure);
    if (!keptAs) {
        result.failure = failure;
        return result;
    }
    result.keptAs = *keptAs;
    if (!m_viewContext->open(m_deps.storePath, *m_model)) {
        result.failure = openFailure();
        qCWarning(lcPersistence) << "no new store could be opened after setting the old one aside";
        // What is wrong now is the new file, not the old one.
        m_unsavedError = m_viewContext->loadError();
        setSyncError(m_unsavedError);
        return result;
    }
    result.started = true;
    qCDebug(lcPersistence) << "started with an empty library; the old file is" << result.keptAs;

    // The failure to load has nothing more to say; a later save's own failure would.
    const bool shown = m_syncError && m_syncError == m_unsavedError;
    m_unsavedError.reset();
    if (shown)
        setSyncError(std::nullopt);
    attachMirror();
    emit storeAvailabilityChanged();
    // What was made while nothing could be stored goes into the new store now.
    save();
    return result;
}

void PersistenceController::remoteStoreChanged()
{
    ViewContext* context = m_viewContext;
    context->perform([context] { context->refreshAllObjects(); });
}

void PersistenceController::cloudKitEventChanged(const QVariantMap& userInfo)
{
    handleCloudKitEvent(userInfo);
}

void PersistenceController::handleCloudKitEvent(const QVariantMap& userInfo)
{
    const auto it = userInfo.constFind(CloudEvent::userInfoKey);
    if (it == userInfo.constEnd() || it->metaType() != QMetaType::fromType<CloudEvent>())
        return;
    const CloudEvent event = it->value<CloudEvent>();

    QString type;
    switch (event.type) {
    case CloudEvent::setup: type = QStringLiteral("setup"); break;
    case CloudEvent::import: type = QStringLiteral("import"); break;
    case CloudEvent::exportType: type = QStringLiteral("export"); break;
    default: type = QStringLiteral("unknown"); break;
    }
    QString line = QStringLiteral("[Sync] %1 %2").arg(type, event.endDate ? QStringLiteral("finished") : QStringLiteral("started"));
    if (event.error)
        line += QStringLiteral(" — ERROR: ") + event.error->description();
    m_deps.writeLogLine(line);

    QMetaObject::invokeMethod(this, [this, event] { applyCloudKitEvent(event); }, Qt::QueuedConnection);
}

void PersistenceController::applyCloudKitEvent(const CloudEvent& event)
{
    if (event.type == CloudEvent::setup || event.type == CloudEvent::import || event.type == CloudEvent::exportType)
        setIsSyncing(!event.endDate.has_value());

    if (!event.error) {
        if (event.endDate) {
            // Unsaved edits are not well because the folder is: a failed save stays shown until a
            // save succeeds.
            setSyncError(m_unsavedError);
            setLastSyncDate(event.endDate);
        }
        return;
    }
    const StoreError& error = *event.error;
    if (error.isCloudError() && error.code() == static_cast<int>(CloudErrorCode::partialFailure)) {
        for (const auto& [itemID, itemError] : error.partialErrorsByItemID()) {
            if (itemError.isCloudError() && isReportedItemCode(itemError.code())) {
                setSyncError(error);
                return;
            }
        }
        return;
    }
    setSyncError(error);
}

void PersistenceController::enableICloudSyncAndRelaunch()
{
    m_deps.defaults.setBool(StoreKeys::iCloudSyncEnabled.key, true);
    m_deps.defaults.synchronize();
    emit aboutToRelaunch();
    m_deps.defaults.synchronize();
    if (!startRelaunch(m_deps.launcher, m_deps.applicationPath))
        qCWarning(lcPersistence) << "the relaunch could not be started";
    m_deps.scheduler.after(std::chrono::milliseconds(100), this, [this] { m_deps.terminate(); });
}

void PersistenceController::setTerminateAction(std::function<void()> terminate)
{
    if (terminate)
        m_deps.terminate = std::move(terminate);
}

} // namespace quillmark
