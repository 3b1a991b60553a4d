#include "Store/StoreKeys.h"
#include "Store/SyncFolderKeyValueStore.h"

#include "Foundation/Logging.h"
#include "Store/PersistenceController.h"
#include "Store/SyncFileCodec.h"
#include "Store/SyncFileVersion.h"
#include "Store/SyncFolderLayout.h"
#include "Store/SyncFolderSetting.h"
#include "Store/SyncFolderWatcher.h"
#include "Store/WriteOnceFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSemaphore>
#include <QStandardPaths>

#include <algorithm>
#include <cmath>
#include <cstring>

QUILLMARK_LOGGING_CATEGORY(lcSyncKeyValues, "quillmark.store.synckeyvalues")

namespace quillmark {

namespace {

// Entries of the clocks file: "clock/<key>" → "millis/counter/device"; "ownSequence"; "unwritten"
// while this device's file lags behind its values.
const QString clockPrefix = QStringLiteral("clock/");
const QString ownSequenceKey = QStringLiteral("ownSequence");
const QString unwrittenKey = QStringLiteral("unwritten");
// "name hash" lines, the hash in hexadecimal: the files of this device's own folder it wrote.
const QString ownFilesKey = QStringLiteral("ownFiles");
QString fileNameOf(const QString& path)
{
    return path.section(QLatin1Char('/'), -1);
}

// The hash of the file's bytes; empty when it cannot be read.
QByteArray hashOfFile(const QString& path)
{
    QByteArray bytes;
    QString error;
    return WriteOnceFile::read(path, SyncFolderKeyValueStore::maxFileBytes, bytes, error) ? SyncFileVersion::hashOf(bytes) : QByteArray();
}

bool sameValue(const QVariant& a, const QVariant& b)
{
    return a.isValid() == b.isValid() && (!a.isValid() || (a.typeId() == b.typeId() && a == b));
}

} // namespace

QString SyncFolderKeyValueStore::standardClocksFilePath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/Quillmark/kvstore-clocks.json");
}

SyncFolderKeyValueStore::SyncFolderKeyValueStore(Dependencies dependencies, QObject* parent)
    : KeyValueStore(parent),
      m_deps(std::move(dependencies)),
      m_values(m_deps.valuesFilePath),
      m_clocks(m_deps.clocksFilePath),
      m_hlc(m_deps.clock, m_deps.device)
{
    for (const QString& key : m_clocks.keys())
        if (key.startsWith(clockPrefix))
            m_hlc.restore(clockOf(key.mid(clockPrefix.size())));
    connect(&m_deps.defaults, &UserDefaults::valueChanged, this, &SyncFolderKeyValueStore::preferenceChanged);
    m_folderSide = std::make_unique<QObject>();
    if (m_deps.folderThread) {
        m_folderThread = std::make_unique<QThread>();
        m_folderThread->setObjectName(QStringLiteral("shared settings folder"));
        m_folderSide->moveToThread(m_folderThread.get());
        m_folderThread->start();
    }
}

SyncFolderKeyValueStore::~SyncFolderKeyValueStore()
{
    stopFollowing();
    if (m_folderThread) {
        m_folderThread->quit();
        m_folderThread->wait();
    }
    // The folder thread has ended (or never was): its watcher and layout go here.
    m_folderSide.reset();
    m_watcher = nullptr;
    m_layout.reset();
}

void SyncFolderKeyValueStore::onFolder(std::function<void()> work)
{
    QMetaObject::invokeMethod(m_folderSide.get(), std::move(work));
}

void SyncFolderKeyValueStore::onMain(std::function<void()> work)
{
    QMetaObject::invokeMethod(this, std::move(work));
}

SyncFolderLayout& SyncFolderKeyValueStore::layoutFor(const QString& root, const QString& device)
{
    if (!m_layout || m_layout->root() != QDir::cleanPath(root) || m_layout->ownDevice() != device) {
        m_layout = std::make_unique<SyncFolderLayout>(root, device);
        m_folderWritten = 0;
        m_folderOwnFiles.reset();
        if (m_watcher)
            m_watcher->watch(*m_layout);
    }
    return *m_layout;
}

bool SyncFolderKeyValueStore::isSyncOn() const
{
    return m_deps.defaults.boolForKey(StoreKeys::iCloudSyncEnabled.key);
}

HlcTimestamp SyncFolderKeyValueStore::clockOf(const QString& key) const
{
    const QStringList parts = m_clocks.stringValue(clockPrefix + key).value_or(QString()).split(QLatin1Char('/'));
    if (parts.size() != 3)
        return {};
    return HlcTimestamp{parts[0].toLongLong(), parts[1].toUInt(), parts[2]};
}

void SyncFolderKeyValueStore::setClockOf(const QString& key, const HlcTimestamp& clock)
{
    m_clocks.setString(clockPrefix + key, QStringLiteral("%1/%2/%3").arg(clock.millis).arg(clock.counter).arg(clock.device));
}

QVariant SyncFolderKeyValueStore::value(const QString& key) const
{
    return m_values.value(key);
}

void SyncFolderKeyValueStore::setBool(const QString& key, bool value)
{
    store(key, value);
}

void SyncFolderKeyValueStore::setDouble(const QString& key, double value)
{
    // JSON has no NaN or infinity; such a value could never be read back.
    if (std::isfinite(value))
        store(key, value);
}

void SyncFolderKeyValueStore::setString(const QString& key, const QString& value)
{
    store(key, value);
}

void SyncFolderKeyValueStore::remove(const QString& key)
{
    store(key, QVariant());
}

void SyncFolderKeyValueStore::store(const QString& key, const QVariant& value)
{
    if (sameValue(m_values.value(key), value))
        return;
    if (!value.isValid())
        m_values.remove(key);
    else if (value.typeId() == QMetaType::Bool)
        m_values.setBool(key, value.toBool());
    else if (value.typeId() == QMetaType::Double)
        m_values.setDouble(key, value.toDouble());
    else
        m_values.setString(key, value.toString());
    setClockOf(key, m_hlc.tick());
    ++m_changes;
    m_clocks.setBool(unwrittenKey, true);
    m_clocks.synchronize();
    if (isSyncOn()) {
        m_writeWork.cancel();
        m_writeWork = m_deps.scheduler.after(writeDelay, this, [this] { writeNow(); });
    }
}

std::optional<SyncFolderKeyValueStore::OwnFiles> SyncFolderKeyValueStore::ownFiles() const
{
    const auto kept = m_clocks.stringValue(ownFilesKey);
    if (!kept)
        return std::nullopt;
    OwnFiles files;
    const QStringList lines = kept->split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (const QString& line : lines) {
        const QStringList parts = line.split(QLatin1Char(' '));
        if (parts.size() == 2)
            files[parts[0]] = QByteArray::fromHex(parts[1].toLatin1());
    }
    return files;
}

void SyncFolderKeyValueStore::setOwnFiles(const std::optional<OwnFiles>& files)
{
    if (!files) {
        m_clocks.remove(ownFilesKey);
        return;
    }
    QString lines;
    for (const auto& [name, hash] : *files)
        lines += name + QLatin1Char(' ') + QString::fromLatin1(hash.toHex()) + QLatin1Char('\n');
    m_clocks.setString(ownFilesKey, lines);
}

SyncFolderKeyValueStore::OwnFiles SyncFolderKeyValueStore::ownRecordFor(const SyncFolderLayout& layout,
                                                                        const std::optional<OwnFiles>& kept, qint64 written)
{
    if (m_folderOwnFiles)
        return *m_folderOwnFiles;
    if (kept)
        return *kept;
    // Kept from before the record: every file up to our number is ours.
    OwnFiles record;
    for (const auto& [number, path] : layout.ownFiles().keyValues)
        if (number <= written)
            record[fileNameOf(path)] = hashOfFile(path);
    return record;
}

bool SyncFolderKeyValueStore::holdsForeignFiles(const SyncFolderLayout& layout, const OwnFiles& record) const
{
    const auto own = layout.ownFiles();
    // By its bytes: another computer's file of the same number may well have the same size.
    auto holdsOwn = [&](const QString& name, const QString& path) {
        const auto it = record.find(name);
        if (it == record.end())
            return false;
        // One that is gone meanwhile, or cannot be read, tells nothing either way.
        const QByteArray hash = hashOfFile(path);
        return hash.isEmpty() || it->second == hash;
    };
    for (const auto& [number, path] : own.keyValues)
        if (!holdsOwn(fileNameOf(path), path))
            return true;
    // A conflict copy is made only where two versions of one file met: one of them is not ours.
    for (const auto& copy : own.copies)
        if (copy.kind == SyncFolderLayout::FileKind::KeyValues && !holdsOwn(SyncFolderLayout::fileName(copy.kind, copy.sequence), copy.path))
            return true;
    return false;
}

void SyncFolderKeyValueStore::tellAnotherComputer(const QString& device)
{
    // Always a turn later: whoever is told gives this store a new name, which must not happen
    // under the folder work that found the file.
    QMetaObject::invokeMethod(
        this,
        [this, device] {
            if (device != m_deps.device || device == m_anotherComputerTold)
                return;
            m_anotherComputerTold = device;
            qCWarning(lcSyncKeyValues) << "another computer writes shared settings as" << device;
            if (m_deps.anotherComputerFound)
                m_deps.anotherComputerFound(device);
        },
        Qt::QueuedConnection);
}

void SyncFolderKeyValueStore::writeNow()
{
    m_writeWork.cancel();
    if (!isSyncOn() || !m_clocks.boolValue(unwrittenKey).value_or(true))
        return;

    SyncFileCodec::KeyValues file;
    file.device = m_deps.device;
    for (const QString& entry : m_clocks.keys()) {
        if (!entry.startsWith(clockPrefix))
            continue;
        const QString key = entry.mid(clockPrefix.size());
        file.entries.emplace(key, SyncFileCodec::KeyValueEntry{clockOf(key), m_values.value(key)});
    }
    qint64 written = m_clocks.integerValue(ownSequenceKey).value_or(0);
    const QString root = SyncFolderSetting::resolved(m_deps.defaults);
    const quint64 changes = m_changes;
    const std::optional<OwnFiles> kept = ownFiles();
    onFolder([this, file, written, root, changes, kept]() mutable {
        SyncFolderLayout& layout = layoutFor(root, file.device);
        if (layout.rootState() != SyncFolderLayout::RootState::Usable || layout.createOwnFolder() != 0)
            return; // tried again with the next change, the next look at the folder or the slow timer
        OwnFiles record = ownRecordFor(layout, kept, written);
        if (holdsForeignFiles(layout, record)) {
            // Written again under the new name this device is given.
            tellAnotherComputer(file.device);
            return;
        }
        // Numbered from this device's own writes only: what else the folder holds was never ours.
        written = std::max(written, m_folderWritten);
        qint64 sequence = 0;
        QByteArray bytes;
        const auto outcome = WriteOnceFile::writeNumbered(
            layout.ownFolder(), written, SyncFolderLayout::maxSequence,
            [](qint64 number) { return SyncFolderLayout::fileName(SyncFolderLayout::FileKind::KeyValues, number); },
            [&](qint64 number) {
                file.sequence = number;
                return bytes = SyncFileCodec::encodeKeyValues(file);
            },
            sequence);
        if (!outcome.ok()) {
            qCWarning(lcSyncKeyValues) << "writing the key-value file failed:" << std::strerror(outcome.error);
            return;
        }
        // Only the newest file says anything; the older ones of this device go.
        const QString name = SyncFolderLayout::fileName(SyncFolderLayout::FileKind::KeyValues, sequence);
        for (auto it = record.begin(); it != record.end();) {
            const QString path = layout.ownFolder() + QLatin1Char('/') + it->first;
            it = it->first != name && (QFile::remove(path) || !QFileInfo::exists(path)) ? record.erase(it) : std::next(it);
        }
        record[name] = SyncFileVersion::hashOf(bytes);
        m_folderOwnFiles = record;
        m_folderWritten = sequence;
        const QString device = file.device;
        onMain([this, sequence, device, changes, record] {
            if (device != m_deps.device)
                return; // written under a name given up meanwhile
            setOwnFiles(record);
            m_clocks.setInteger(ownSequenceKey, std::max(sequence, m_clocks.integerValue(ownSequenceKey).value_or(0)));
            // A change made while the file was on its way is still to be written.
            if (changes == m_changes)
                m_clocks.setBool(unwrittenKey, false);
            m_clocks.synchronize();
        });
    });
}

bool SyncFolderKeyValueStore::synchronize()
{
    m_values.synchronize();
    if (!isSyncOn())
        return true;
    const QString root = SyncFolderSetting::resolved(m_deps.defaults);
    const QString device = m_deps.device;
    onFolder([this, root, device] {
        SyncFolderLayout& layout = layoutFor(root, device);
        if (layout.rootState() == SyncFolderLayout::RootState::Missing)
            layout.createOwnFolder();
    });
    readOthers(m_initialSyncDone ? ChangeReason::ServerChange : ChangeReason::InitialSync);
    m_initialSyncDone = true;
    writeNow();
    follow();
    // Whether the folder can be used shows in what arrives from it; the caller does not wait.
    return true;
}

void SyncFolderKeyValueStore::follow()
{
    if (m_following)
        return;
    m_following = true;
    const QString root = SyncFolderSetting::resolved(m_deps.defaults);
    const QString device = m_deps.device;
    onFolder([this, root, device] {
        if (m_watcher)
            return;
        m_watcher = new SyncFolderWatcher(m_folderSide.get());
        connect(m_watcher, &SyncFolderWatcher::changed, m_folderSide.get(), [this] {
            onMain([this] {
                if (!m_following || m_readWork.isPending())
                    return;
                m_readWork = m_deps.scheduler.after(readDelay, this, [this] { readOthers(ChangeReason::ServerChange); });
            });
        });
        m_watcher->watch(layoutFor(root, device));
    });
    m_pollWork = m_deps.scheduler.every(pollInterval, this, [this] {
        onFolder([this] {
            if (m_watcher)
                m_watcher->refresh();
        });
        readOthers(ChangeReason::ServerChange);
        writeNow();
    });
}

void SyncFolderKeyValueStore::readOthers(ChangeReason reason)
{
    if (!isSyncOn())
        return;
    const QString root = SyncFolderSetting::resolved(m_deps.defaults);
    const QString device = m_deps.device;
    const std::map<QString, qint64> known = m_readSequences;
    const std::optional<OwnFiles> kept = ownFiles();
    const qint64 written = m_clocks.integerValue(ownSequenceKey).value_or(0);
    onFolder([this, root, device, known, reason, kept, written] {
        SyncFolderLayout& layout = layoutFor(root, device);
        if (layout.rootState() != SyncFolderLayout::RootState::Usable)
            return;
        // Found at the first look, not at the next change of a setting.
        const OwnFiles record = ownRecordFor(layout, kept, std::max(written, m_folderWritten));
        if (layout.ownFolderExists() && holdsForeignFiles(layout, record))
            tellAnotherComputer(device);
        // This device's file gone with its folder (removed by hand, or by a file-sync service
        // passing on a removal made elsewhere): the values are written again, or a computer that
        // joins later would never have them.
        const QString own = layout.ownFolder() + QLatin1Char('/');
        if (!record.empty() && std::none_of(record.begin(), record.end(), [&](const auto& file) { return QFileInfo::exists(own + file.first); })) {
            onMain([this, device] {
                if (device != m_deps.device || !isSyncOn())
                    return;
                m_clocks.setBool(unwrittenKey, true);
                m_clocks.synchronize();
                writeNow();
            });
        }
        std::vector<Read> reads;
        for (const auto& other : layout.otherDevices()) {
            if (other.keyValues.empty())
                continue;
            const auto& [sequence, path] = *other.keyValues.rbegin();
            const auto seen = known.find(other.device);
            if (seen != known.end() && seen->second >= sequence)
                continue;
            Read read{other.device, sequence, std::nullopt, QString()};
            QByteArray bytes;
            if (WriteOnceFile::read(path, maxFileBytes, bytes, read.error))
                read.file = SyncFileCodec::decodeKeyValues(bytes, other.device, sequence, read.error);
            reads.push_back(std::move(read));
        }
        onMain([this, reads = std::move(reads), reason] { applyReads(reads, reason); });
    });
}

void SyncFolderKeyValueStore::applyReads(const std::vector<Read>& reads, ChangeReason reason)
{
    if (!isSyncOn())
        return;
    QStringList changed;
    for (const Read& read : reads) {
        const auto seen = m_readSequences.find(read.device);
        if (seen != m_readSequences.end() && seen->second >= read.sequence)
            continue; // an earlier look brought it already
        if (!read.file) {
            // Looked at again next time: a sync client that writes in place may not be done yet.
            qCWarning(lcSyncKeyValues) << "skipped a damaged key-value file of" << read.device << ":" << read.error;
            continue;
        }
        // A clock far ahead of ours is not taken on, or that value would win every later write:
        // the file is held back whole, as a batch of snippets is, and looked at again next time
        // (the snippet mirror tells it on the sync page).
        if (std::any_of(read.file->entries.begin(), read.file->entries.end(),
                        [this](const auto& entry) { return m_hlc.isTooFarAhead(entry.second.clock); })) {
            qCWarning(lcSyncKeyValues) << "held back the key-value file of" << read.device << ": written with a clock far ahead";
            continue;
        }
        m_readSequences[read.device] = read.sequence;
        for (const auto& [key, entry] : read.file->entries) {
            m_hlc.observe(entry.clock);
            const HlcTimestamp local = clockOf(key);
            if (!local.isNull() && !(local < entry.clock))
                continue;
            setClockOf(key, entry.clock);
            if (sameValue(m_values.value(key), entry.value))
                continue;
            if (!entry.value.isValid())
                m_values.remove(key);
            else if (entry.value.typeId() == QMetaType::Bool)
                m_values.setBool(key, entry.value.toBool());
            else if (entry.value.typeId() == QMetaType::Double)
                m_values.setDouble(key, entry.value.toDouble());
            else
                m_values.setString(key, entry.value.toString());
            if (!changed.contains(key))
                changed << key;
        }
    }
    m_clocks.synchronize();
    if (!changed.isEmpty())
        emit didChangeExternally(reason, changed);
}

void SyncFolderKeyValueStore::setDevice(const QString& device)
{
    if (device == m_deps.device)
        return;
    const bool following = m_following;
    stopFollowing();
    m_deps.device = device;
    m_hlc.setDevice(device);
    // The new folder starts empty: everything is written there again.
    m_clocks.setInteger(ownSequenceKey, 0);
    setOwnFiles(OwnFiles());
    m_clocks.setBool(unwrittenKey, true);
    m_clocks.synchronize();
    if (following)
        synchronize();
}

void SyncFolderKeyValueStore::flushAndStop()
{
    m_values.synchronize();
    writeNow();
    m_clocks.synchronize();
    stopFollowing();
    if (m_folderThread && m_folderThread->isRunning()) {
        // The last file goes out before the process ends; a share that hangs is not waited for
        // beyond a few seconds.
        auto done = std::make_shared<QSemaphore>();
        onFolder([done] { done->release(); });
        if (done->tryAcquire(1, 5000)) {
            // What the last write has to record here is recorded before the process ends, or the
            // next start would take that file for another computer's.
            QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
            m_clocks.synchronize();
        }
    }
}

void SyncFolderKeyValueStore::stopFollowing()
{
    m_following = false;
    m_writeWork.cancel();
    m_readWork.cancel();
    m_pollWork.cancel();
    onFolder([this] {
        delete m_watcher;
        m_watcher = nullptr;
    });
}

void SyncFolderKeyValueStore::preferenceChanged(const QString& key)
{
    if (key == StoreKeys::iCloudSyncEnabled.key && !isSyncOn()) {
        stopFollowing();
    } else if (key == StoreKeys::syncFolderPath.key) {
        const bool following = m_following;
        stopFollowing();
        m_readSequences.clear();
        m_clocks.setBool(unwrittenKey, true);
        // Files in another folder are told apart by their numbers, as before the record was kept.
        setOwnFiles(std::nullopt);
        if (following)
            synchronize();
    }
}

} // namespace quillmark
