#include "Store/StoreKeys.h"
#include "Store/SyncFolderMirror.h"

#include "Foundation/Clock.h"
#include "Foundation/Logging.h"
#include "Foundation/SnippetLimits.h"
#include "Foundation/UserDefaults.h"
#include "Store/CloudEvent.h"
#include "Store/MirrorState.h"
#include "Store/PersistenceController.h"
#include "Store/SqliteStore.h"
#include "Store/StoreRowIndex.h"
#include "Store/SyncCompactor.h"
#include "Store/SyncFileCodec.h"
#include "Store/SyncFolderKeyValueStore.h"
#include "Store/SyncFolderSetting.h"
#include "Store/SyncFolderWatcher.h"
#include "Store/SyncImporter.h"
#include "Store/SyncMerger.h"
#include "Store/ViewContext.h"
#include "Store/WriteOnceFile.h"


#include <QFileInfo>
#include <QPointer>

#include <sqlite3.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <set>
#include <utility>

QUILLMARK_LOGGING_CATEGORY(lcSyncMirror, "quillmark.store.syncmirror")

namespace quillmark {

namespace {

QUuid idOf(const ManagedObject* object)
{
    if (object->entity() == EntityKind::Snippet)
        return static_cast<const SnippetEntity*>(object)->id().value_or(QUuid());
    return static_cast<const CategoryEntity*>(object)->id().value_or(QUuid());
}

bool runSql(sqlite3* db, const char* sql, QString& error)
{
    char* message = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &message) != SQLITE_OK) {
        error = QString::fromUtf8(message ? message : sqlite3_errmsg(db));
        sqlite3_free(message);
        return false;
    }
    return true;
}

} // namespace

SyncFolderMirror::SyncFolderMirror(Dependencies dependencies, QObject* parent)
    : StoreMirror(parent),
      m_deps(std::move(dependencies)),
      m_device(m_deps.device),
      m_storePath(m_deps.context.storePath()),
      m_folderSetting(SyncFolderSetting::resolved(m_deps.defaults)),
      m_mainSide(std::make_unique<QObject>())
{
    // What a save changed is read here, on the main thread, where its objects live; the mirror
    // takes only their identifiers.
    connect(&m_deps.context, &ViewContext::didSave, m_mainSide.get(), [this](const ObjectChanges& changes) {
        SyncExporter::Changed changed;
        for (const auto* list : {&changes.inserted, &changes.updated, &changes.deleted}) {
            for (const ManagedObject* object : *list) {
                const QUuid id = idOf(object);
                if (!id.isNull())
                    (object->entity() == EntityKind::Snippet ? changed.snippets : changed.categories).insert(id);
            }
        }
        QMetaObject::invokeMethod(this, [this, changed] { noteChanged(changed); });
    });
    connect(&m_deps.defaults, &UserDefaults::valueChanged, m_mainSide.get(), [this](const QString& key) {
        if (key == StoreKeys::iCloudSyncEnabled.key) {
            const bool on = m_deps.defaults.boolForKey(key);
            QMetaObject::invokeMethod(this, [this, on] { syncSwitched(on); });
        } else if (key == StoreKeys::syncFolderPath.key) {
            const QString folder = SyncFolderSetting::resolved(m_deps.defaults);
            QMetaObject::invokeMethod(this, [this, folder] { folderSwitched(folder); });
        }
    });
}

SyncFolderMirror::~SyncFolderMirror()
{
    stop();
}

QString SyncFolderMirror::folder() const
{
    return m_layout ? m_layout->root() : m_folderSetting;
}

bool SyncFolderMirror::openDatabase(QString& error)
{
    if (m_store)
        return true;
    StoreError storeError;
    auto store = SqliteStore::openSecondConnection(m_storePath, m_deps.model, storeError);
    if (!store) {
        error = storeError.localizedDescription();
        return false;
    }
    auto state = std::make_unique<MirrorState>(store->connection());
    if (!state->load(error))
        return false;
    m_store = std::move(store);
    m_state = std::move(state);
    m_index = std::make_unique<StoreRowIndex>(m_store->connection());
    m_hlc = std::make_unique<HybridLogicalClock>(m_deps.clock, m_device);
    m_hlc->restore(m_state->clock());
    return m_index->rescan(error);
}

void SyncFolderMirror::post(int type, bool finished, std::optional<StoreError> error)
{
    CloudEvent event;
    event.type = type;
    if (finished)
        event.endDate = m_deps.clock.now();
    event.error = std::move(error);
    emit eventChanged({{CloudEvent::userInfoKey, QVariant::fromValue(event)}});
}

StoreError SyncFolderMirror::folderError(CloudErrorCode code, const QString& detail) const
{
    const QString shown = SyncFolderSetting::abbreviated(folder());
    QString text;
    switch (code) {
    case CloudErrorCode::notAuthenticated:
        text = QStringLiteral("The sync folder “%1” cannot be read.").arg(shown);
        break;
    case CloudErrorCode::quotaExceeded:
        text = QStringLiteral("There is no space left on the disk of the sync folder “%1”.").arg(shown);
        break;
    case CloudErrorCode::zoneNotFound:
        text = QStringLiteral("This device’s folder in “%1” was removed; it is written again.").arg(shown);
        break;
    case CloudErrorCode::changeTokenExpired:
        text = QStringLiteral("Another device tidied up its changes before this one had read them; its full copy is read instead.");
        break;
    case CloudErrorCode::partialFailure:
        text = QStringLiteral("Some files in the sync folder “%1” could not be read; the others were applied:").arg(shown);
        break;
    default:
        text = QStringLiteral("The sync folder “%1” could not be used.").arg(shown);
        break;
    }
    if (!detail.isEmpty())
        text += QLatin1Char(' ') + detail;
    return StoreError(StoreError::cloudDomain, static_cast<int>(code), text);
}

StoreError SyncFolderMirror::rootError() const
{
    const QString shown = SyncFolderSetting::abbreviated(folder());
    const int code = static_cast<int>(CloudErrorCode::notAuthenticated);
    if (m_layout && m_layout->rootState() == SyncFolderLayout::RootState::Missing)
        return StoreError(StoreError::cloudDomain, code, QStringLiteral("The sync folder “%1” is missing.").arg(shown));
    return folderError(CloudErrorCode::notAuthenticated);
}

StoreError SyncFolderMirror::writeError(int error) const
{
    const QString reason = QString::fromLocal8Bit(std::strerror(error));
    const QString shown = SyncFolderSetting::abbreviated(folder());
    const int unusable = static_cast<int>(CloudErrorCode::notAuthenticated);
    switch (error) {
    case ENOSPC:
    case EDQUOT:
        return folderError(CloudErrorCode::quotaExceeded);
    case ENOENT:
    case ENOTDIR:
        return StoreError(StoreError::cloudDomain, unusable, QStringLiteral("The sync folder “%1” is missing.").arg(shown));
    case EACCES:
    case EPERM:
    case EROFS:
        return StoreError(StoreError::cloudDomain, unusable,
                          QStringLiteral("The sync folder “%1” cannot be written: %2.").arg(shown, reason));
    case EOVERFLOW:
        return StoreError(StoreError::cloudDomain, static_cast<int>(CloudErrorCode::internalError),
                          QStringLiteral("This device has used up its file numbers in the sync folder “%1”.").arg(shown));
    default:
        return StoreError(StoreError::cloudDomain, static_cast<int>(CloudErrorCode::internalError),
                          QStringLiteral("The sync folder “%1” cannot be written: %2.").arg(shown, reason));
    }
}

SyncFileVersions SyncFolderMirror::ownRecordOfOlderBuild(const SyncFolderLayout::DeviceFiles& own) const
{
    // An older build recorded sizes, an older one still nothing: then every file up to our number
    // is ours. What these call ours is taken as it is now, by its bytes, from here on.
    const qint64 written = std::max(m_state->ownSequence(), m_lastWritten);
    SyncFileVersions record;
    for (const auto* files : {&own.batches, &own.snapshots}) {
        for (const auto& [number, path] : *files) {
            const QString name = path.section(QLatin1Char('/'), -1);
            const auto signature = SyncFileVersion::Signature::of(path);
            const auto& sizes = m_state->ownFileSizes();
            const bool ours = sizes ? (sizes->contains(name) && sizes->at(name) == signature.size) : number <= written;
            QByteArray bytes;
            QString error;
            if (ours && WriteOnceFile::read(path, m_deps.maxFileBytes, bytes, error))
                record[name] = {signature, SyncFileVersion::hashOf(bytes)};
        }
    }
    return record;
}

bool SyncFolderMirror::hasForeignFiles()
{
    const auto own = m_layout->ownFiles();
    const bool adopting = !m_state->ownFiles();
    SyncFileVersions record = adopting ? ownRecordOfOlderBuild(own) : *m_state->ownFiles();
    bool foreign = false;
    bool refreshed = false;
    // Whether the file at `path` holds what this device wrote under `name`, by its bytes: a file
    // of equal size in its place may still be another computer's version of it.
    auto holdsOwn = [&](const QString& name, const QString& path, bool copy) {
        const auto it = record.find(name);
        if (it == record.end())
            return false;
        const auto signature = SyncFileVersion::Signature::of(path);
        if (!copy && signature == it->second.signature)
            return true;
        QByteArray bytes;
        QString error;
        if (!WriteOnceFile::read(path, m_deps.maxFileBytes, bytes, error))
            return true; // gone meanwhile, or it cannot be read: that tells nothing either way
        if (SyncFileVersion::hashOf(bytes) != it->second.hash)
            return false;
        if (!copy) {
            it->second.signature = signature;
            refreshed = true;
        }
        return true;
    };
    for (const auto* files : {&own.batches, &own.snapshots})
        for (const auto& [number, path] : *files)
            foreign = !holdsOwn(path.section(QLatin1Char('/'), -1), path, false) || foreign;
    for (const auto& copy : own.copies) {
        // A conflict copy is made only where two versions of a file met: one of them is not ours.
        if (copy.kind != SyncFolderLayout::FileKind::KeyValues)
            foreign = !holdsOwn(SyncFolderLayout::fileName(copy.kind, copy.sequence), copy.path, true) || foreign;
    }
    if (adopting || refreshed)
        m_state->setOwnFiles(std::move(record));
    return foreign;
}

void SyncFolderMirror::noteWritten(const QString& name, const QByteArray& bytes)
{
    SyncFileVersions record = m_state->ownFiles().value_or(SyncFileVersions());
    record[name] = {SyncFileVersion::Signature::of(m_layout->ownFolder() + QLatin1Char('/') + name), SyncFileVersion::hashOf(bytes)};
    m_state->setOwnFiles(std::move(record));
}

void SyncFolderMirror::forgetRemovedFiles()
{
    if (!m_state->ownFiles())
        return;
    SyncFileVersions record;
    for (const auto& [name, version] : *m_state->ownFiles())
        if (QFileInfo::exists(m_layout->ownFolder() + QLatin1Char('/') + name))
            record.emplace(name, version);
    if (record != *m_state->ownFiles())
        m_state->setOwnFiles(std::move(record));
}

void SyncFolderMirror::renewDeviceName(const QString& device)
{
    // Asked by the shared settings, which found a file they never wrote in the folder of this
    // name; a name given up meanwhile needs nothing more.
    if (!m_running || device != m_device)
        return;
    QString error;
    if (!renewDevice(error)) {
        qCWarning(lcSyncMirror) << error;
        return;
    }
    scheduleExport();
    scheduleImport();
}

bool SyncFolderMirror::renewDevice(QString& error)
{
    const QString old = m_device;
    const QString renewed = m_deps.renewDevice ? m_deps.renewDevice() : SyncFolderLayout::newDeviceName();
    if (!SyncFolderLayout::isDeviceName(renewed) || renewed == old) {
        error = QStringLiteral("Another computer uses this device’s name in the sync folder, and no new name could be stored.");
        return false;
    }
    qCInfo(lcSyncMirror) << "another computer writes as" << old << "- this one is" << renewed << "from now on";
    m_device = renewed;
    m_hlc->setDevice(renewed);
    m_layout = std::make_unique<SyncFolderLayout>(m_layout->root(), renewed);
    if (m_watcher)
        m_watcher->watch(*m_layout);
    // The old folder is the other computer's now: read from its start, like any device's. What
    // this device wrote there it holds already; every other version in it is read.
    m_state->setCursor(old, 0);
    m_state->setReadFiles(old, m_state->ownFiles().value_or(SyncFileVersions()));
    m_state->setOwnSequence(0);
    m_state->setOwnFiles(SyncFileVersions());
    m_lastWritten = 0;
    m_needSnapshot = true;
    if (!m_renewal)
        m_renewal = Renewal{};
    m_renewal->oldNames.insert(old);
    m_renewal->importedSince = false;
    if (!commitState(error))
        qCWarning(lcSyncMirror) << "recording the new device name failed:" << error;
    emit deviceRenewed();
    return true;
}

void SyncFolderMirror::noteRenewalProgress(bool imported)
{
    if (!m_renewal)
        return;
    if (imported)
        m_renewal->importedSince = true;
    // Nothing was lost once all this device holds is under its new name and every version the old
    // name's folder holds has been read whole.
    const bool oldFoldersRead = std::none_of(m_damaged.begin(), m_damaged.end(), [this](const auto& entry) {
        return m_renewal->oldNames.contains(entry.second.file.name.section(QLatin1Char('/'), 0, 0));
    });
    if (m_renewal->importedSince && !m_needSnapshot && m_state->ownSequence() > 0 && oldFoldersRead) {
        m_renewal.reset();
        emit deviceRenewalCompleted();
    }
}

std::optional<StoreError> SyncFolderMirror::damageError() const
{
    QStringList unread;
    for (const auto& [path, damage] : m_damaged)
        if (damage.settled)
            unread << QStringLiteral("%1 (%2)").arg(damage.file.name, damage.file.reason);
    const auto limitedFiles = m_state->limitedFiles();
    QStringList limited;
    for (const auto& file : limitedFiles)
        limited << file.device + QLatin1Char('/') + file.name + QStringLiteral(": ")
                + SnippetLimits::adjustments(file.snippetsLeftOut, file.bodiesShortened).join(QStringLiteral(", "));
    if (unread.isEmpty() && limited.isEmpty())
        return std::nullopt;
    QString text = unread.isEmpty() ? QString() : folderError(CloudErrorCode::partialFailure, unread.join(QStringLiteral("; ")) + QLatin1Char('.')).localizedDescription();
    if (!limited.isEmpty())
        text += QStringLiteral("%1Some snippets in the sync folder “%2” were more than a snippet can carry: %3.")
                    .arg(text.isEmpty() ? QString() : QStringLiteral(" "), SyncFolderSetting::abbreviated(folder()), limited.join(QStringLiteral("; ")));
    StoreError partial(StoreError::cloudDomain, static_cast<int>(CloudErrorCode::partialFailure), text);
    // Told with the code of a damaged file, so that the page shows it as it shows those.
    for (const auto& file : limitedFiles) {
        const QString name = file.device + QLatin1Char('/') + file.name;
        partial.addItemError(name, StoreError(StoreError::cloudDomain, static_cast<int>(CloudErrorCode::notAuthenticated),
                                              QStringLiteral("Snippets in the file “%1” were more than a snippet can carry: %2.")
                                                  .arg(name, SnippetLimits::adjustments(file.snippetsLeftOut, file.bodiesShortened)
                                                                 .join(QStringLiteral(", ")))));
    }
    for (const auto& [path, damage] : m_damaged) {
        // Told as "cannot be read", the code of a folder this device cannot use: a file that
        // stays damaged needs someone's attention as much.
        if (damage.settled)
            partial.addItemError(damage.file.name,
                                 StoreError(StoreError::cloudDomain, static_cast<int>(CloudErrorCode::notAuthenticated),
                                            QStringLiteral("The file “%1” cannot be read: %2.").arg(damage.file.name, damage.file.reason)));
    }
    return partial;
}

void SyncFolderMirror::scheduleRetry()
{
    if (!m_running || m_retryWork.isPending())
        return;
    auto delay = retryDelay * (1 << std::min(m_retryAttempt, 5));
    delay = std::min(delay, retryLimit);
    ++m_retryAttempt;
    m_retryWork = m_deps.scheduler.after(delay, this, [this] {
        refreshWatches();
        importNow(); // which sends what is waiting once the folder can be read
    });
}

void SyncFolderMirror::scheduleExport()
{
    if (!m_running)
        return;
    m_exportWork.cancel();
    m_exportWork = m_deps.scheduler.after(exportDelay, this, [this] { exportNow(); });
}

void SyncFolderMirror::synchronizeNow()
{
    if (!m_running)
        return;
    m_retryWork.cancel();
    m_retryAttempt = 0;
    refreshWatches();
    importNow();
    if (!m_exportFailed && (m_needSnapshot || m_exportEverything || !m_pending.isEmpty()))
        exportNow();
}

SyncFolderMirror::FolderCheck SyncFolderMirror::checkFolder(bool mayCreateRoot)
{
    const auto root = m_layout->rootState();
    if (root == SyncFolderLayout::RootState::Unreadable)
        return FolderCheck::Unusable;
    if (root == SyncFolderLayout::RootState::Missing && !mayCreateRoot)
        return FolderCheck::Unusable;
    const bool existed = m_layout->ownFolderExists();
    if (!existed && m_layout->createOwnFolder() != 0)
        return FolderCheck::Unusable;
    // Our folder was there once (we wrote into it) and is gone, or holds nothing of ours any more:
    // someone removed it.
    return wroteHere() && (!existed || ownFilesGone()) ? FolderCheck::OwnFolderGone : FolderCheck::Ready;
}

bool SyncFolderMirror::wroteHere() const
{
    return !m_needSnapshot && m_state->ownSequence() > 0 && m_state->folder() == m_layout->root();
}

bool SyncFolderMirror::ownFilesGone() const
{
    if (!m_layout->ownFolderExists())
        return true;
    // The folder may be there again, made by another writer into it (the shared settings, a
    // file-sync service) with none of the files this device wrote.
    const auto& record = m_state->ownFiles();
    if (!record || record->empty())
        return false;
    const QString own = m_layout->ownFolder() + QLatin1Char('/');
    return std::none_of(record->begin(), record->end(), [&](const auto& file) { return QFileInfo::exists(own + file.first); });
}

void SyncFolderMirror::noteOwnFolderGone()
{
    // Whoever reads this device's files from now on (a computer that joins later, above all)
    // finds nothing of it there: all of it is written again.
    m_needSnapshot = true;
    m_ownFolderGone = true;
}

bool SyncFolderMirror::commitState(QString& error)
{
    sqlite3* db = m_store->connection();
    if (!runSql(db, "BEGIN IMMEDIATE", error))
        return false;
    if (!m_state->save(error) || !runSql(db, "COMMIT", error)) {
        QString ignored;
        runSql(db, "ROLLBACK", ignored);
        return false;
    }
    return true;
}

void SyncFolderMirror::reloadState()
{
    QString error;
    if (!m_state->load(error) || !m_index->rescan(error))
        qCWarning(lcSyncMirror) << "reloading the mirror's state failed:" << error;
    m_hlc->restore(m_state->clock());
}

void SyncFolderMirror::start()
{
    if (m_running)
        return;
    m_running = true;
    m_firstLook = true;
    post(CloudEvent::setup, false);
    QString error;
    if (!openDatabase(error)) {
        m_running = false;
        post(CloudEvent::setup, true,
             StoreError(StoreError::cloudDomain, static_cast<int>(CloudErrorCode::internalError),
                        QStringLiteral("The sync mirror cannot read the snippet library: %1").arg(error)));
        return;
    }
    m_layout = std::make_unique<SyncFolderLayout>(m_folderSetting, m_device);
    if (m_state->folder() != m_layout->root()) {
        // Another folder: its devices are read from the start, and ours is written whole.
        m_state->clearCursors();
        m_state->clearReadFiles();
        m_state->setOwnFiles(std::nullopt);
        m_needSnapshot = !m_state->records(EntityKind::Snippet).isEmpty() || !m_state->records(EntityKind::Category).isEmpty();
        m_state->setFolder(m_layout->root());
        if (!commitState(error))
            qCWarning(lcSyncMirror) << "recording the sync folder failed:" << error;
    }
    const FolderCheck check = checkFolder(true);
    post(CloudEvent::setup, true, check == FolderCheck::Unusable ? std::optional<StoreError>(rootError()) : std::nullopt);
    if (check == FolderCheck::OwnFolderGone)
        noteOwnFolderGone();
    if (check == FolderCheck::Unusable)
        m_lastImportFailure = static_cast<int>(CloudErrorCode::notAuthenticated);
    m_exportEverything = true;
    // Watched before the first look, so that a damaged file found there is followed as it heals.
    refreshWatches();
    importNow();
    exportNow();
    m_pollWork = m_deps.scheduler.every(pollInterval, this, [this] {
        refreshWatches();
        importNow();
        if (m_exportEverything || m_needSnapshot || !m_pending.isEmpty())
            exportNow();
    });
}

void SyncFolderMirror::stop()
{
    m_running = false;
    m_exportWork.cancel();
    m_importWork.cancel();
    m_pollWork.cancel();
    m_retryWork.cancel();
    delete m_watcher;
    m_watcher = nullptr;
}

void SyncFolderMirror::syncSwitched(bool on)
{
    if (on)
        start();
    else
        stop();
}

void SyncFolderMirror::folderSwitched(const QString& folder)
{
    m_folderSetting = folder;
    if (!m_running)
        return;
    stop();
    m_damaged.clear();
    m_readSettings.clear();
    start();
}

void SyncFolderMirror::noteChanged(const SyncExporter::Changed& changed)
{
    if (!m_running)
        return;
    m_pending.snippets.unite(changed.snippets);
    m_pending.categories.unite(changed.categories);
    scheduleExport();
}

std::optional<StoreError> SyncFolderMirror::writeRecords(SyncFolderLayout::FileKind kind, qint64 number,
                                                          const std::vector<SyncRecord>& records, qint64& first, qint64& sequence)
{
    // No file is written that the other devices would refuse: what does not fit into the first
    // goes on in batches after it. A snapshot with batches after it still tells a reader
    // everything, as each reader of a snapshot goes on to the batches after it.
    const auto fileKind = kind == SyncFolderLayout::FileKind::Snapshot ? SyncFileCodec::Kind::Snapshot : SyncFileCodec::Kind::Batch;
    const auto counts = SyncFileCodec::split(fileKind, m_device, records, m_deps.maxFileBytes);
    if (!counts)
        return StoreError(StoreError::cloudDomain, static_cast<int>(CloudErrorCode::internalError),
                          QStringLiteral("A snippet is too large for the sync folder: alone it makes a file of more than %1 MB, "
                                         "which the other computers would not read. Nothing more is sent until it is smaller.")
                              .arg(m_deps.maxFileBytes / (1024 * 1024)));
    size_t begin = 0;
    for (size_t part = 0; part < counts->size(); ++part) {
        const auto partKind = part == 0 ? kind : SyncFolderLayout::FileKind::Batch;
        const auto partCodec = part == 0 ? fileKind : SyncFileCodec::Kind::Batch;
        const std::span<const SyncRecord> content(records.data() + begin, (*counts)[part]);
        begin += (*counts)[part];
        QByteArray bytes;
        WriteOnceFile::Outcome outcome;
        if (part == 0 && number > 0) {
            sequence = number;
            outcome = WriteOnceFile::write(m_layout->ownFolder(), SyncFolderLayout::fileName(partKind, number),
                                           bytes = SyncFileCodec::encode(partCodec, m_device, number, content));
        } else {
            // Numbered from this device's own writes only: what else the folder holds was never ours.
            const qint64 latest = std::max(m_state->ownSequence(), m_lastWritten);
            outcome = WriteOnceFile::writeNumbered(
                m_layout->ownFolder(), latest, SyncFolderLayout::maxSequence,
                [partKind](qint64 n) { return SyncFolderLayout::fileName(partKind, n); },
                [&](qint64 n) { return bytes = SyncFileCodec::encode(partCodec, m_device, n, content); }, sequence);
        }
        if (!outcome.ok())
            return writeError(outcome.error);
        noteWritten(SyncFolderLayout::fileName(partKind, sequence), bytes);
        m_lastWritten = std::max(m_lastWritten, sequence);
        if (part == 0)
            first = sequence;
    }
    return std::nullopt;
}

void SyncFolderMirror::compactIfDue(qint64 sequence)
{
    const auto own = m_layout->ownFiles();
    if (!SyncCompactor::isDue(own))
        return;
    QString error;
    const auto records = SyncExporter(*m_store, *m_state, *m_index, *m_hlc).snapshot(error);
    if (!records)
        return;
    qint64 first = 0;
    qint64 last = 0;
    if (const auto failure = writeRecords(SyncFolderLayout::FileKind::Snapshot, sequence, *records, first, last)) {
        qCWarning(lcSyncMirror) << "compaction failed:" << failure->localizedDescription();
        return;
    }
    m_state->setOwnSequence(last);
    SyncCompactor::removeCovered(own, sequence);
}

void SyncFolderMirror::exportNow()
{
    if (!m_running)
        return;
    m_exportWork.cancel();
    SyncExporter exporter(*m_store, *m_state, *m_index, *m_hlc);
    QString error;
    auto records = exporter.changes(m_exportEverything ? nullptr : &m_pending, error);
    auto fail = [&](const StoreError& failure) {
        post(CloudEvent::exportType, true, failure);
        m_exportFailed = true;
        scheduleRetry();
    };
    if (!records) {
        post(CloudEvent::exportType, false);
        fail(StoreError(StoreError::cloudDomain, static_cast<int>(CloudErrorCode::internalError),
                        QStringLiteral("The sync mirror cannot read the snippet library: %1").arg(error)));
        return;
    }
    if (records->empty() && !m_needSnapshot) {
        m_pending = {};
        m_exportEverything = false;
        m_exportFailed = false;
        return;
    }

    post(CloudEvent::exportType, false);
    const FolderCheck check = checkFolder(false);
    if (check == FolderCheck::Unusable) {
        fail(m_layout->rootState() == SyncFolderLayout::RootState::Usable ? writeError(m_layout->createOwnFolder()) : rootError());
        return;
    }
    if (check == FolderCheck::OwnFolderGone)
        noteOwnFolderGone();
    if (std::exchange(m_ownFolderGone, false)) {
        post(CloudEvent::exportType, true, folderError(CloudErrorCode::zoneNotFound));
        post(CloudEvent::exportType, false);
    }
    if (hasForeignFiles()) {
        if (!renewDevice(error)) {
            fail(StoreError(StoreError::cloudDomain, static_cast<int>(CloudErrorCode::internalError), error));
            return;
        }
        if (const int made = m_layout->createOwnFolder()) {
            fail(writeError(made));
            return;
        }
        scheduleImport();
    }

    const bool asSnapshot = m_needSnapshot;
    std::optional<std::vector<SyncRecord>> snapshot;
    if (asSnapshot) {
        exporter.adopt(*records);
        // The snapshot says all of it again; one copy of a whole library is enough.
        std::vector<SyncRecord>().swap(*records);
        snapshot = exporter.snapshot(error);
        if (!snapshot) {
            reloadState();
            fail(StoreError(StoreError::cloudDomain, static_cast<int>(CloudErrorCode::internalError), error));
            return;
        }
    }
    const std::vector<SyncRecord>& content = asSnapshot ? *snapshot : *records;
    qint64 first = 0;
    qint64 sequence = 0;
    if (auto failure = writeRecords(asSnapshot ? SyncFolderLayout::FileKind::Snapshot : SyncFolderLayout::FileKind::Batch, 0,
                                    content, first, sequence)) {
        if (asSnapshot)
            reloadState();
        // A name taken under our hands is another computer writing as this one: the next try
        // finds its file and moves to a name of its own.
        fail(*failure);
        return;
    }
    if (!asSnapshot)
        exporter.adopt(*records);
    m_state->setOwnSequence(sequence);
    // What follows a snapshot too large for one file is not covered by it.
    if (asSnapshot)
        SyncCompactor::removeCovered(m_layout->ownFiles(), first);
    else
        compactIfDue(sequence);
    forgetRemovedFiles();
    if (!commitState(error)) {
        // The file is out; what it says is exported again with the next export, which is harmless.
        qCWarning(lcSyncMirror) << "recording the export failed:" << error;
        reloadState();
    }
    m_pending = {};
    m_exportEverything = false;
    m_needSnapshot = false;
    m_exportFailed = false;
    if (!m_lastImportFailure)
        m_retryAttempt = 0;
    post(CloudEvent::exportType, true);
    // A good export says nothing of the files still held back: they are told again, or the page
    // would show everything in sync while they wait.
    if (auto held = damageError()) {
        post(CloudEvent::import, false);
        post(CloudEvent::import, true, std::move(held));
    }
    noteRenewalProgress(false);
}

void SyncFolderMirror::importNow()
{
    if (!m_running)
        return;
    m_importWork.cancel();
    const int unusable = static_cast<int>(CloudErrorCode::notAuthenticated);
    if (m_layout->rootState() != SyncFolderLayout::RootState::Usable) {
        // Told once, not at every look: the state lasts until the folder is back.
        if (m_lastImportFailure != unusable) {
            post(CloudEvent::import, false);
            post(CloudEvent::import, true, rootError());
            m_lastImportFailure = unusable;
        }
        scheduleRetry();
        return;
    }
    // Our own folder went away (removed by hand, or by a file-sync service passing on a removal
    // made elsewhere) while nothing was saved: written again now, though nothing waits to be sent.
    if (wroteHere() && ownFilesGone()) {
        noteOwnFolderGone();
        scheduleExport();
    }
    // Another computer writing as this one is found out at once, not at the next save, so that
    // each reads the other's changes from then on.
    if (m_layout->ownFolderExists() && hasForeignFiles()) {
        QString error;
        if (renewDevice(error))
            scheduleExport();
        else
            qCWarning(lcSyncMirror) << error;
    }

    // A damaged file that is gone is neither waited for nor told any more, nor one whose snippets
    // were not all taken.
    bool damageGone = false;
    for (auto it = m_damaged.begin(); it != m_damaged.end();) {
        const bool gone = !SyncImporter::FileSignature::of(it->first).exists();
        damageGone = damageGone || (gone && it->second.settled);
        it = gone ? m_damaged.erase(it) : std::next(it);
    }
    for (const auto& file : m_state->limitedFiles()) {
        if (!QFileInfo::exists(m_layout->root() + QLatin1Char('/') + file.device + QLatin1Char('/') + file.name)) {
            m_state->forgetReadFile(file.device, file.name);
            damageGone = true;
        }
    }
    if (damageGone) {
        QString error;
        if (!commitState(error))
            qCWarning(lcSyncMirror) << "recording the files gone failed:" << error;
    }
    const QDateTime now = m_deps.clock.now();
    damageGone = lookAtSettingsFiles(now) || damageGone;
    // A damaged file that stayed as it was since it was read is not being written any more.
    bool settledNow = false;
    for (auto& [path, damage] : m_damaged) {
        if (!damage.settled && damage.seen.msecsTo(now) >= damageSettleTime.count()
            && SyncImporter::FileSignature::of(path) == damage.file.signature) {
            damage.settled = true;
            settledNow = true;
        }
    }

    SyncImporter::Damaged known;
    for (const auto& [path, damage] : m_damaged)
        known.emplace(path, damage.file);
    const qint64 clockLimit = now.toMSecsSinceEpoch() + HybridLogicalClock::maxAhead.count();
    const SyncImporter importer(*m_layout, *m_state, known, clockLimit, m_deps.maxFileBytes);
    // What was held back or left out before is told again after a start, for as long as it lasts.
    const bool firstLook = std::exchange(m_firstLook, false);
    if (!importer.hasNewFiles()) {
        if (m_lastImportFailure == unusable || settledNow || damageGone || (firstLook && damageError())) {
            post(CloudEvent::import, false);
            const auto outcome = damageError();
            post(CloudEvent::import, true, outcome);
        }
        m_lastImportFailure.reset();
        watchDamagedFiles();
        noteRenewalProgress(true);
        if (m_exportFailed)
            exportNow();
        if (std::any_of(m_damaged.begin(), m_damaged.end(), [](const auto& entry) { return !entry.second.settled; }))
            scheduleRetry();
        return;
    }
    post(CloudEvent::import, false);
    SyncImporter::Result result = importer.read();
    if (!result.expiredDevices.isEmpty()) {
        post(CloudEvent::import, true, folderError(CloudErrorCode::changeTokenExpired));
        post(CloudEvent::import, false);
    }

    std::vector<const SyncRecord*> records;
    for (const SyncBatch& batch : result.batches)
        for (const SyncRecord& record : batch.records)
            records.push_back(&record);

    QString error;
    sqlite3* db = m_store->connection();
    std::optional<StoreChanges> changes;
    QSet<QUuid> keptEdits;
    if (runSql(db, "BEGIN IMMEDIATE", error)) {
        SyncMerger merger(*m_store, *m_state, *m_index, *m_hlc);
        changes = merger.apply(records, error);
        // What was read is in the store now: let it go before the view context takes its copy.
        records = {};
        result.batches = {};
        if (changes) {
            keptEdits = merger.keptEdits();
            for (const auto& [device, sequence] : result.cursors)
                m_state->setCursor(device, sequence);
            for (const auto& [device, versions] : result.versions)
                m_state->setReadFiles(device, versions);
        }
        if (!changes || !m_state->save(error) || !runSql(db, "COMMIT", error)) {
            QString ignored;
            runSql(db, "ROLLBACK", ignored);
            changes.reset();
        }
    }
    if (!changes) {
        reloadState();
        const auto failure = StoreError(StoreError::cloudDomain, static_cast<int>(CloudErrorCode::internalError),
                                        QStringLiteral("Changes from the sync folder could not be stored: %1").arg(error));
        post(CloudEvent::import, true, failure);
        m_lastImportFailure = failure.code();
        scheduleRetry();
        return;
    }
    if (!keptEdits.isEmpty()) {
        qCInfo(lcSyncMirror) << keptEdits.size() << "snippets deleted elsewhere after an edit here are kept as new ones";
        m_pending.snippets.unite(keptEdits);
        scheduleExport();
    }
    for (const QString& path : result.readFiles)
        m_damaged.erase(path);
    for (const auto& [path, file] : result.damagedFiles)
        m_damaged[path] = Damage{file, now, false};
    watchDamagedFiles();
    noteRenewalProgress(true);

    if (!changes->insertedOrUpdated.empty() || !changes->deleted.empty()) {
        // The view context lives on the main thread; this runs there, in order with the mirror's
        // other work handed over, and at once when the mirror runs on the main thread itself.
        QMetaObject::invokeMethod(m_mainSide.get(), [this, merged = *changes] {
            m_deps.context.mergeChangesFromStore(merged);
            emit remoteChange();
        });
    }

    const std::optional<StoreError> outcome = damageError();
    m_lastImportFailure = outcome ? std::optional<int>(outcome->code()) : std::nullopt;
    post(CloudEvent::import, true, outcome);
    if (std::any_of(m_damaged.begin(), m_damaged.end(), [](const auto& entry) { return !entry.second.settled; }))
        scheduleRetry();
    else if (!outcome && !m_exportFailed)
        m_retryAttempt = 0;
    if (m_exportFailed)
        exportNow();
}

bool SyncFolderMirror::lookAtSettingsFiles(const QDateTime& now)
{
    // The shared settings read each other device's newest key-value file and show nothing of it
    // themselves: one they cannot read is told here, with the rest of what is held back.
    std::set<QString> newest;
    bool settledGone = false;
    // As the shared settings judge it: they hold back a file with a clock this far ahead, and take
    // it once this computer's clock has come near enough, with no change to the file.
    const qint64 clockLimit = now.toMSecsSinceEpoch() + HybridLogicalClock::maxAhead.count();
    const QString farAhead = QStringLiteral("it was written with a clock far ahead of this computer’s");
    for (const auto& files : m_layout->otherDevices()) {
        if (files.keyValues.empty())
            continue;
        const auto& [sequence, path] = *files.keyValues.rbegin();
        newest.insert(path);
        const auto signature = SyncFileVersion::Signature::of(path);
        const auto damaged = m_damaged.find(path);
        const auto read = m_readSettings.find(path);
        const bool unchanged = damaged != m_damaged.end() && damaged->second.file.signature == signature;
        if (unchanged ? damaged->second.file.reason != farAhead : read != m_readSettings.end() && read->second == signature)
            continue;
        QByteArray bytes;
        QString error;
        std::optional<SyncFileCodec::KeyValues> file;
        if (WriteOnceFile::read(path, SyncFolderKeyValueStore::maxFileBytes, bytes, error))
            file = SyncFileCodec::decodeKeyValues(bytes, files.device, sequence, error);
        if (file && std::any_of(file->entries.begin(), file->entries.end(),
                                [&](const auto& entry) { return entry.second.clock.millis > clockLimit; })) {
            file.reset();
            error = farAhead;
        }
        if (file) {
            m_readSettings[path] = signature;
            if (damaged != m_damaged.end()) {
                settledGone = settledGone || damaged->second.settled;
                m_damaged.erase(damaged);
            }
        } else if (!unchanged) {
            m_readSettings.erase(path);
            m_damaged[path] = Damage{{files.device + QLatin1Char('/') + path.section(QLatin1Char('/'), -1), error, signature}, now, false};
        }
    }
    // An older one is not read any more, so neither waited for nor told.
    std::erase_if(m_readSettings, [&](const auto& entry) { return !newest.contains(entry.first); });
    for (auto it = m_damaged.begin(); it != m_damaged.end();) {
        const auto parsed = SyncFolderLayout::parseFileName(it->first.section(QLatin1Char('/'), -1));
        const bool superseded = parsed && parsed->kind == SyncFolderLayout::FileKind::KeyValues && !newest.contains(it->first);
        settledGone = settledGone || (superseded && it->second.settled);
        it = superseded ? m_damaged.erase(it) : std::next(it);
    }
    return settledGone;
}

void SyncFolderMirror::scheduleImport()
{
    if (!m_running || m_importWork.isPending())
        return;
    m_importWork = m_deps.scheduler.after(importDelay, this, [this] { importNow(); });
}

void SyncFolderMirror::refreshWatches()
{
    if (!m_running)
        return;
    if (!m_watcher) {
        m_watcher = new SyncFolderWatcher(this);
        connect(m_watcher, &SyncFolderWatcher::changed, this, &SyncFolderMirror::scheduleImport);
        m_watcher->watch(*m_layout);
        watchDamagedFiles();
    } else {
        m_watcher->refresh();
    }
}

void SyncFolderMirror::watchDamagedFiles()
{
    if (!m_watcher)
        return;
    // A file written in place changes without its folder changing.
    QStringList damagedPaths;
    for (const auto& entry : m_damaged)
        damagedPaths << entry.first;
    m_watcher->setFiles(damagedPaths);
}

} // namespace quillmark
