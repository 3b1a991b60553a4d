#include "Store/StoreKeys.h"
#include "Store/SyncFolderKeyValueStore.h"

#include "Foundation/Logging.h"
#include "Store/PersistenceController.h"
#include "Store/SyncFileCodec.h"
#include "Store/SyncFolderLayout.h"
#include "Store/SyncFolderSetting.h"
#include "Store/SyncFolderWatcher.h"
#include "Store/WriteOnceFile.h"

#include <QFile>
#include <QStandardPaths>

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
}

SyncFolderKeyValueStore::~SyncFolderKeyValueStore()
{
    stopFollowing();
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
    m_clocks.setBool(unwrittenKey, true);
    m_clocks.synchronize();
    if (isSyncOn()) {
        m_writeWork.cancel();
        m_writeWork = m_deps.scheduler.after(writeDelay, this, [this] { writeNow(); });
    }
}

void SyncFolderKeyValueStore::writeNow()
{
    m_writeWork.cancel();
    if (!isSyncOn() || !m_clocks.boolValue(unwrittenKey).value_or(true))
        return;
    if (!m_layout)
        m_layout = std::make_unique<SyncFolderLayout>(SyncFolderSetting::resolved(m_deps.defaults), m_deps.device);
    if (m_layout->rootState() != SyncFolderLayout::RootState::Usable || m_layout->createOwnFolder() != 0)
        return; // tried again with the next change, the next look at the folder or the slow timer

    SyncFileCodec::KeyValues file;
    file.device = m_deps.device;
    for (const QString& entry : m_clocks.keys()) {
        if (!entry.startsWith(clockPrefix))
            continue;
        const QString key = entry.mid(clockPrefix.size());
        file.entries.emplace(key, SyncFileCodec::KeyValueEntry{clockOf(key), m_values.value(key)});
    }
    const auto own = m_layout->ownFiles();
    const qint64 written = m_clocks.integerValue(ownSequenceKey).value_or(0);
    qint64 latest = written;
    if (!own.keyValues.empty())
        latest = std::max(latest, own.keyValues.rbegin()->first);
    qint64 sequence = 0;
    const auto outcome = WriteOnceFile::writeNumbered(
        m_layout->ownFolder(), latest, SyncFolderLayout::maxSequence,
        [](qint64 number) { return SyncFolderLayout::fileName(SyncFolderLayout::FileKind::KeyValues, number); },
        [&](qint64 number) {
            file.sequence = number;
            return SyncFileCodec::encodeKeyValues(file);
        },
        sequence);
    if (!outcome.ok()) {
        qCWarning(lcSyncKeyValues) << "writing the key-value file failed:" << std::strerror(outcome.error);
        return;
    }
    m_clocks.setInteger(ownSequenceKey, sequence);
    m_clocks.setBool(unwrittenKey, false);
    m_clocks.synchronize();
    // Only the newest file says anything; the older ones of this device go. One it never wrote
    // stays: it belongs to another computer using this device's name until the mirror renames it.
    for (const auto& [number, path] : own.keyValues)
        if (number <= written && number < sequence)
            QFile::remove(path);
}

bool SyncFolderKeyValueStore::synchronize()
{
    m_values.synchronize();
    if (!isSyncOn())
        return true;
    if (!m_layout)
        m_layout = std::make_unique<SyncFolderLayout>(SyncFolderSetting::resolved(m_deps.defaults), m_deps.device);
    if (m_layout->rootState() == SyncFolderLayout::RootState::Missing)
        m_layout->createOwnFolder();
    if (m_layout->rootState() != SyncFolderLayout::RootState::Usable)
        return false;
    readOthers(m_initialSyncDone ? ChangeReason::ServerChange : ChangeReason::InitialSync);
    m_initialSyncDone = true;
    writeNow();
    if (!m_watcher) {
        m_watcher = new SyncFolderWatcher(this);
        connect(m_watcher, &SyncFolderWatcher::changed, this, [this] {
            if (m_readWork.isPending())
                return;
            m_readWork = m_deps.scheduler.after(readDelay, this, [this] { readOthers(ChangeReason::ServerChange); });
        });
        m_watcher->watch(*m_layout);
        m_pollWork = m_deps.scheduler.every(pollInterval, this, [this] {
            m_watcher->refresh();
            readOthers(ChangeReason::ServerChange);
            writeNow();
        });
    }
    return true;
}

void SyncFolderKeyValueStore::readOthers(ChangeReason reason)
{
    if (!isSyncOn() || !m_layout || m_layout->rootState() != SyncFolderLayout::RootState::Usable)
        return;
    QStringList changed;
    for (const auto& device : m_layout->otherDevices()) {
        if (device.keyValues.empty())
            continue;
        const auto& [sequence, path] = *device.keyValues.rbegin();
        if (m_readSequences[device.device] >= sequence)
            continue;
        QByteArray bytes;
        QString error;
        std::optional<SyncFileCodec::KeyValues> file;
        if (WriteOnceFile::read(path, 1024 * 1024, bytes, error))
            file = SyncFileCodec::decodeKeyValues(bytes, device.device, sequence, error);
        if (!file) {
            // Looked at again next time: a sync client that writes in place may not be done yet.
            qCWarning(lcSyncKeyValues) << "skipped a damaged key-value file of" << device.device << ":" << error;
            continue;
        }
        m_readSequences[device.device] = sequence;
        for (const auto& [key, entry] : file->entries) {
            // A clock far ahead of ours is not taken on, or that value would win every later write.
            if (!m_hlc.observe(entry.clock))
                continue;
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
    const bool following = m_watcher != nullptr;
    stopFollowing();
    m_deps.device = device;
    m_hlc.setDevice(device);
    m_layout.reset();
    // The new folder starts empty: everything is written there again.
    m_clocks.setInteger(ownSequenceKey, 0);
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
}

void SyncFolderKeyValueStore::stopFollowing()
{
    m_writeWork.cancel();
    m_readWork.cancel();
    m_pollWork.cancel();
    delete m_watcher;
    m_watcher = nullptr;
}

void SyncFolderKeyValueStore::preferenceChanged(const QString& key)
{
    if (key == StoreKeys::iCloudSyncEnabled.key && !isSyncOn()) {
        stopFollowing();
    } else if (key == StoreKeys::syncFolderPath.key) {
        const bool following = m_watcher != nullptr;
        stopFollowing();
        m_layout.reset();
        m_readSequences.clear();
        m_clocks.setBool(unwrittenKey, true);
        if (following)
            synchronize();
    }
}

} // namespace quillmark
